#pragma once

#include "TrayBackend.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

// The notification area through QSystemTrayIcon.
class QtTrayBackend final : public ITrayBackend
{
    Q_OBJECT
public:
    explicit QtTrayBackend(QObject* parent = nullptr);
    ~QtTrayBackend() override;
    QtTrayBackend(const QtTrayBackend&) = delete;
    QtTrayBackend& operator=(const QtTrayBackend&) = delete;

    bool Add(const QIcon& icon, const QString& toolTip) override;
    void Remove() override;
    void SetIcon(const QIcon& icon) override;
    void SetToolTip(const QString& toolTip) override;
    void SetMenu(QMenu* menu) override;
    bool IsTrayAvailable() const override;
    bool IsStatusNotifierItem() const override { return m_statusNotifier; }
    QPoint CursorPos() const override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    // The icon is a StatusNotifierItem: its host opens the exported menu and sends a primary
    // activation, never a double-click. Decided when the icon is added, as Qt decides it then.
    bool m_statusNotifier = false;
};
