#include "TrayIcon.h"

#include "Application.h"
#include "common/Errors.h"
#include "common/Text.h"

#include <QCoreApplication>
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
    m_application.OnMinimize = [this] { MinimizeToTray(); };
    m_application.OnRestore = [this] { RestoreFromTray(); };
}

TTrayIcon::~TTrayIcon()
{
    // The hooks go first so that no minimise or restore reaches a destroyed component.
    m_application.OnMinimize = nullptr;
    m_application.OnRestore = nullptr;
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
        FireDblClick();
        return;
    }
    const QPoint cursor = m_shell.CursorPos();
    const TShiftState shift = CurrentShiftState();
    switch (mouseMessage) {
    case WM_MOUSEMOVE:
        FireMouseMove(shift, cursor.x(), cursor.y());
        break;
    case WM_LBUTTONDOWN:
        FireMouseDown(TMouseButton::mbLeft, shift | ssLeft, cursor.x(), cursor.y());
        m_leftPressed = true;
        break;
    case WM_LBUTTONUP:
        if (m_leftPressed) {
            m_leftPressed = false;
            FireClick();
        }
        FireMouseUp(TMouseButton::mbLeft, shift | ssLeft, cursor.x(), cursor.y());
        break;
    case WM_RBUTTONDOWN:
        FireMouseDown(TMouseButton::mbRight, shift | ssRight, cursor.x(), cursor.y());
        PopupAtCursor();
        break;
    case WM_RBUTTONUP:
        FireMouseUp(TMouseButton::mbRight, shift | ssRight, cursor.x(), cursor.y());
        break;
    case WM_MBUTTONDOWN:
        FireMouseDown(TMouseButton::mbMiddle, shift | ssMiddle, cursor.x(), cursor.y());
        break;
    case WM_MBUTTONUP:
        FireMouseUp(TMouseButton::mbMiddle, shift | ssMiddle, cursor.x(), cursor.y());
        break;
    default:
        break;
    }
}

void TTrayIcon::PopupAtCursor()
{
    if (!m_popupMenu || m_application.IsTaskbarWindowVisible())
        return;
    // Not exec(): the menu's own commands may free this component.
    m_popupMenu->popup(m_shell.CursorPos());
}

void TTrayIcon::FireClick()
{
    if (OnClick)
        OnClick(this);
}

void TTrayIcon::FireDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TTrayIcon::FireMouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TTrayIcon::FireMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TTrayIcon::FireMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TTrayIcon::MinimizeToTray()
{
    // Only hide where the icon is a way back; otherwise the window stays on the taskbar.
    if (m_shell.IsTrayAvailable())
        m_application.HideTaskbarWindow();
    else
        m_application.MinimizeToTaskbar();
    if (OnMinimize)
        OnMinimize(this);
}

void TTrayIcon::RestoreFromTray()
{
    m_application.RestoreTaskbarWindow();
    if (OnRestore)
        OnRestore(this);
}
