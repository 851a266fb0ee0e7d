#pragma once

#include "NotifyShell.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

// The notification area through QSystemTrayIcon. Activations are turned into the mouse messages
// of the icon's callback; the end of the desktop session into WM_QUERYENDSESSION and
// WM_ENDSESSION.
class QtNotifyShell final : public QObject, public INotifyShell
{
    Q_OBJECT
public:
    explicit QtNotifyShell(QObject* parent = nullptr);
    ~QtNotifyShell() override;
    QtNotifyShell(const QtNotifyShell&) = delete;
    QtNotifyShell& operator=(const QtNotifyShell&) = delete;

    bool Shell_NotifyIcon(NotifyIconMessage message, const TNotifyIconData& data) override;
    bool IsTrayAvailable() const override;
    QPoint CursorPos() const override;
    Qt::KeyboardModifiers KeyboardModifiers() const override;
    void ExportMenu(QMenu* menu) override;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void deliver(uint32_t mouseMessage);
    void sessionEnding();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    TMessageWindow* m_window = nullptr;
    uint32_t m_callbackMessage = 0;
    QPointer<QMenu> m_menu;
    // The icon is a StatusNotifierItem: its host opens the exported menu and sends a primary
    // activation, never a double-click. Decided when the icon is added, as Qt decides it then.
    bool m_statusNotifier = false;
    // Qt can show the icon here: an X11 desktop, or a notification area that is there now.
    bool m_showable = false;
};
