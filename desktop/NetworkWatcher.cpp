#include "NetworkWatcher.h"

#include <QDBusConnection>
#include <QNetworkInformation>

namespace {

// The dial server is on the local network: reaching that is enough.
bool reachable(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected &&
           reachability != QNetworkInformation::Reachability::Unknown;
}

} // namespace

TNetworkWatcher::TNetworkWatcher(QObject* parent) : QObject(parent) {}

void TNetworkWatcher::Start()
{
    if (m_started)
        return;
    m_started = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* information = QNetworkInformation::instance();
        m_online = reachable(information->reachability());
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    SetReachable(reachable(reachability));
                });
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected())
        system.connect(QStringLiteral("org.freedesktop.login1"),
                       QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
}

void TNetworkWatcher::SetReachable(bool online)
{
    if (online && !m_online)
        emit NetworkBack();
    m_online = online;
}

void TNetworkWatcher::PrepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit NetworkBack();
}
