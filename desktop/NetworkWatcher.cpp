/*
 * Turns two system-bus signals into NetworkBack, the cue to try a lost connection again. Start
 * subscribes to both and asks once for the present network state; NetworkManagerState passes later
 * changes through Reachable to SetReachable, which emits only on a change from unreachable to
 * reachable. Waking from sleep emits it whatever the network state.
 */
#include "NetworkWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

QString networkManager()
{
    return QStringLiteral("org.freedesktop.NetworkManager");
}

QString networkManagerPath()
{
    return QStringLiteral("/org/freedesktop/NetworkManager");
}

} // namespace

bool TNetworkWatcher::Reachable(uint networkManagerState)
{
    // NetworkManager's NM_STATE_CONNECTED_LOCAL, _SITE and _GLOBAL. The dial server is on the
    // local network: reaching that is enough. Asleep, connecting or disconnected is not.
    return networkManagerState == 50 || networkManagerState == 60 || networkManagerState == 70;
}

TNetworkWatcher::TNetworkWatcher(QObject* parent) : QObject(parent) {}

void TNetworkWatcher::Start()
{
    if (m_started)
        return;
    m_started = true;
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected())
        return;
    // Subscribed before the state is asked for, so a change in between is not missed.
    system.connect(networkManager(), networkManagerPath(), networkManager(),
                   QStringLiteral("StateChanged"), this, SLOT(NetworkManagerState(uint)));
    // The state now, without waiting for it: a change that comes first is newer.
    QDBusMessage get = QDBusMessage::createMethodCall(
        networkManager(), networkManagerPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << networkManager() << QStringLiteral("State");
    auto* pending = new QDBusPendingCallWatcher(system.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        bool number = false;
        // An error or a value that is not a number leaves `number` false, so the starting
        // assumption of being online stays.
        const uint state = reply.isError() ? 0 : reply.value().variant().toUInt(&number);
        // The first state is only a baseline and emits nothing; a signal that came before the
        // reply has set m_stateKnown, and the older reply is ignored.
        if (number && !m_stateKnown) {
            m_stateKnown = true;
            m_online = Reachable(state);
        }
    });
    system.connect(QStringLiteral("org.freedesktop.login1"),
                   QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"),
                   QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
}

void TNetworkWatcher::NetworkManagerState(uint state)
{
    m_stateKnown = true;
    SetReachable(Reachable(state));
}

void TNetworkWatcher::SetReachable(bool online)
{
    // Going from 20 to 70 emits; 70 to 60 does not, as both count as reachable.
    if (online && !m_online)
        emit NetworkBack();
    m_online = online;
}

void TNetworkWatcher::PrepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit NetworkBack();
}
