#pragma once

#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>

class QDBusPendingCallWatcher;

// Notifications through the desktop's org.freedesktop.Notifications service. Calls never wait:
// without a bus or a service nothing is shown and nothing else happens.
class DBusNotifier final : public QObject, public IDesktopNotifier
{
    Q_OBJECT
public:
    DBusNotifier(const QDBusConnection& connection, const QString& title, const QIcon& icon,
                 QObject* parent = nullptr);
    DBusNotifier(const DBusNotifier&) = delete;
    DBusNotifier& operator=(const DBusNotifier&) = delete;

    void Notify(const QString& body) override;
    // The notification the next one replaces; 0 before any was shown.
    uint LastId() const { return m_lastId; }
    // The server has answered (or failed) the question what it shows.
    bool CapabilitiesKnown() const { return m_capabilitiesKnown; }

private:
    void replied(QDBusPendingCallWatcher* call);

    QDBusConnection m_connection;
    QString m_title;
    QIcon m_icon;
    uint m_lastId = 0;    // the notification the next one replaces
    bool m_markup = true; // until the server says otherwise, text is escaped
    bool m_capabilitiesKnown = false;
};
