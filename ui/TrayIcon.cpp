#include "TrayIcon.h"

#include "Application.h"
#include "common/Errors.h"
#include "common/Text.h"

#include <QApplication>
#include <QMenu>

TTrayIcon::TTrayIcon(QObject* owner, INotifyShell& shell, TApplication& application)
    : QObject(owner), m_shell(shell), m_application(application), m_icon(application.Icon),
      m_window(std::make_unique<TMessageWindow>())
{
    m_notifyData.cbSize = kNotifyIconDataSize;
    m_window->WndProc = [this](TMessage& message) { TrayWndProc(message); };
    m_notifyData.hWnd = m_window.get();
    m_notifyData.hIcon = m_icon;
    m_notifyData.szTip = application.Title.substr(0, kMaxTipLength);
    m_notifyData.uFlags = NIF_MESSAGE | NIF_ICON;
    if (!application.Title.empty())
        m_notifyData.uFlags |= NIF_TIP;
    m_notifyData.uCallbackMessage = WM_TRAYNOTIFY;
    if (!m_shell.Shell_NotifyIcon(NotifyIconMessage::NIM_ADD, m_notifyData))
        throw EOutOfResources(FromQ(
            QCoreApplication::translate("TTrayIcon", "Cannot create shell notification icon")));
    connect(&m_application, &TApplication::OnMinimize, this, &TTrayIcon::AppMinimizeHook);
    connect(&m_application, &TApplication::OnRestore, this, &TTrayIcon::AppRestoreHook);
}

TTrayIcon::~TTrayIcon()
{
    // The hooks go first so that no minimise or restore reaches a component being destroyed.
    m_application.disconnect(this);
    RemoveNotifyIcon();
    m_shell.ExportMenu(nullptr);
    m_window->WndProc = nullptr;
}

void TTrayIcon::SetPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
    m_shell.ExportMenu(menu);
}

void TTrayIcon::ApplyHint(const std::string& value)
{
    if (value == m_hint)
        return;
    m_hint = value;
    m_notifyData.szTip = value.substr(0, kMaxTipLength);
    // A zero byte ends the tip, as it would end the record's text.
    if (const auto zero = m_notifyData.szTip.find('\0'); zero != std::string::npos)
        m_notifyData.szTip.resize(zero);
    if (!value.empty())
        m_notifyData.uFlags |= NIF_TIP;
    else
        m_notifyData.uFlags &= ~NIF_TIP;
    UpdateNotifyIcon();
}

void TTrayIcon::ApplyIcon(const QIcon& value)
{
    if (&value == &m_icon)
        return;
    m_icon = value;
    m_notifyData.hIcon = m_icon;
    UpdateNotifyIcon();
}

void TTrayIcon::UpdateNotifyIcon()
{
    m_shell.Shell_NotifyIcon(NotifyIconMessage::NIM_MODIFY, m_notifyData);
}

void TTrayIcon::RemoveNotifyIcon()
{
    m_shell.Shell_NotifyIcon(NotifyIconMessage::NIM_DELETE, m_notifyData);
}

TShiftState TTrayIcon::CurrentShiftState() const
{
    const Qt::KeyboardModifiers keys = m_shell.KeyboardModifiers();
    TShiftState shift = 0;
    if (keys & Qt::ShiftModifier)
        shift |= ssShift;
    if (keys & Qt::ControlModifier)
        shift |= ssCtrl;
    if (keys & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

void TTrayIcon::TrayWndProc(TMessage& message)
{
    message.Result = 0;
    switch (message.Msg) {
    case WM_QUERYENDSESSION:
        message.Result = 1;
        return;
    case WM_ENDSESSION:
        if (message.WParam != 0)
            RemoveNotifyIcon();
        return;
    case WM_TRAYNOTIFY:
        break;
    default:
        return;
    }

    const auto mouseMessage = static_cast<uint32_t>(message.LParam);
    if (mouseMessage == WM_LBUTTONDBLCLK || mouseMessage == WM_RBUTTONDBLCLK ||
        mouseMessage == WM_MBUTTONDBLCLK) {
        emit OnDblClick();
        return;
    }
    const QPoint cursor = m_shell.CursorPos();
    const TShiftState shift = CurrentShiftState();
    switch (mouseMessage) {
    case WM_MOUSEMOVE:
        emit OnMouseMove(shift, cursor.x(), cursor.y());
        break;
    case WM_LBUTTONDOWN:
        emit OnMouseDown(TMouseButton::mbLeft, shift | ssLeft, cursor.x(), cursor.y());
        m_leftPressed = true;
        break;
    case WM_LBUTTONUP:
        if (m_leftPressed) {
            m_leftPressed = false;
            emit OnClick();
        }
        emit OnMouseUp(TMouseButton::mbLeft, shift | ssLeft, cursor.x(), cursor.y());
        break;
    case WM_RBUTTONDOWN:
        emit OnMouseDown(TMouseButton::mbRight, shift | ssRight, cursor.x(), cursor.y());
        PopupAtCursor();
        break;
    case WM_RBUTTONUP:
        emit OnMouseUp(TMouseButton::mbRight, shift | ssRight, cursor.x(), cursor.y());
        break;
    case WM_MBUTTONDOWN:
        emit OnMouseDown(TMouseButton::mbMiddle, shift | ssMiddle, cursor.x(), cursor.y());
        break;
    case WM_MBUTTONUP:
        emit OnMouseUp(TMouseButton::mbMiddle, shift | ssMiddle, cursor.x(), cursor.y());
        break;
    default:
        break;
    }
}

void TTrayIcon::PopupAtCursor()
{
    // Not while a box is open either: the menu's Exit would end the program under the box.
    if (!m_popupMenu || m_application.IsTaskbarWindowVisible() || QApplication::activeModalWidget())
        return;
    // Not exec(): the menu's own commands may free this component.
    m_popupMenu->popup(m_shell.CursorPos());
}

void TTrayIcon::MinimizeToTray()
{
    // Only hide where the icon is a way back; otherwise the window stays on the taskbar.
    if (m_shell.IsTrayAvailable())
        m_application.HideTaskbarWindow();
    else
        m_application.MinimizeToTaskbar();
    emit OnMinimize();
}

void TTrayIcon::RestoreFromTray()
{
    m_application.RestoreTaskbarWindow();
    emit OnRestore();
}
