#include "TrayIcon.h"

#include "Application.h"
#include "common/Errors.h"
#include "common/Text.h"

#include <QApplication>
#include <QMenu>

TTrayIcon::TTrayIcon(QObject* owner, ITrayBackend& tray, TApplication& application)
    : QObject(owner), m_tray(tray), m_application(application), m_icon(application.Icon)
{
    // The tip starts as the application's title; the hint is empty until it is written.
    if (!m_tray.Add(m_icon, TipText(application.Title)))
        throw EOutOfResources(FromQ(
            QCoreApplication::translate("TTrayIcon", "Cannot create shell notification icon")));
    connect(&m_tray, &ITrayBackend::activated, this, &TTrayIcon::Activated);
    connect(&m_application, &TApplication::OnMinimize, this, &TTrayIcon::AppMinimizeHook);
    connect(&m_application, &TApplication::OnRestore, this, &TTrayIcon::AppRestoreHook);
}

TTrayIcon::~TTrayIcon()
{
    // The hooks go first so that no minimise or restore reaches a component being destroyed.
    m_application.disconnect(this);
    m_tray.disconnect(this);
    m_tray.Remove();
    m_tray.SetMenu(nullptr);
}

void TTrayIcon::SetPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
    m_tray.SetMenu(menu);
}

QString TTrayIcon::TipText(const std::string& hint)
{
    // At most the tray's length; a zero byte ends the tip.
    std::string tip = hint.substr(0, kMaxTipLength);
    if (const auto zero = tip.find('\0'); zero != std::string::npos)
        tip.resize(zero);
    return QString::fromUtf8(tip);
}

void TTrayIcon::ApplyHint(const std::string& value)
{
    if (value == m_hint)
        return;
    m_hint = value;
    m_tray.SetToolTip(TipText(m_hint));
}

void TTrayIcon::ApplyIcon(const QIcon& value)
{
    if (&value == &m_icon)
        return;
    m_icon = value;
    m_tray.SetIcon(m_icon);
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        emit OnDblClick();
        break;
    case QSystemTrayIcon::Trigger:
        // A StatusNotifierItem host sends no double-click: its primary activation restores.
        if (m_tray.IsStatusNotifierItem())
            emit OnDblClick();
        break;
    case QSystemTrayIcon::Context:
        PopupAtCursor();
        break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void TTrayIcon::PopupAtCursor()
{
    // Not while a box is open either: the menu's Exit would end the program under the box.
    if (!m_popupMenu || m_application.IsTaskbarWindowVisible() || QApplication::activeModalWidget())
        return;
    // Not exec(): the menu's own commands may free this component.
    m_popupMenu->popup(m_tray.CursorPos());
}

void TTrayIcon::MinimizeToTray()
{
    // Only hide where the icon is a way back; otherwise the window stays on the taskbar.
    if (m_tray.IsTrayAvailable())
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
