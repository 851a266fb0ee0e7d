#include "DBusLink.h"

#include "common/LogText.h"
#include "conversation/LinkClient.h"
#include "conversation/LinkCommands.h"
#include "conversation/Reconnect.h"

#include <QDBusMessage>
#include <QTimer>

namespace {

constexpr const char* kInterface = "org.ostrel.Ostrel";

QString errorName(const char* name)
{
    return QStringLiteral("org.ostrel.Ostrel.Error.") + QLatin1String(name);
}

} // namespace

TDBusLink::TDBusLink(LinkClient& link, TReconnect* reconnect, QObject* parent)
    : QObject(parent), m_link(link), m_reconnect(reconnect),
      m_connection(QStringLiteral("ostrel-none"))
{
    // A change of any property: the ones that came together (a "STAT" reply sets several)
    // are announced in one signal.
    auto changed = [this] {
        if (m_pending || !m_registered)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, &TDBusLink::Announce);
    };
    connect(&link, &LinkClient::serverStateChanged, this, changed);
    connect(&link, &LinkClient::serverChanged, this, changed);
    connect(&link, &LinkClient::linkStateChanged, this, changed);
    connect(&link, &LinkClient::connectionChanged, this, changed);
    connect(&link, &LinkClient::speedChanged, this, changed);
    connect(&link, &LinkClient::onlineTimeChanged, this, changed);
    connect(&link, &LinkClient::connectionsChanged, this, changed);
    connect(&link, &LinkClient::dialLockedChanged, this, changed);
    connect(&link, &LinkClient::hangUpLockedChanged, this, changed);
    connect(&link, &LinkClient::dialingChanged, this, changed);
    if (reconnect)
        connect(reconnect, &TReconnect::Changed, this, changed);
}

TDBusLink::~TDBusLink()
{
    if (m_registered) {
        m_connection.unregisterObject(QLatin1String(kPath));
        m_connection.unregisterService(QLatin1String(kService));
    }
}

bool TDBusLink::Register(QDBusConnection connection)
{
    if (!connection.isConnected())
        return false;
    if (!connection.registerObject(QLatin1String(kPath), this,
                                   QDBusConnection::ExportScriptableSlots |
                                       QDBusConnection::ExportAllProperties))
        return false;
    if (!connection.registerService(QLatin1String(kService))) {
        connection.unregisterObject(QLatin1String(kPath));
        return false;
    }
    m_connection = connection;
    m_registered = true;
    m_last = Snapshot();
    return true;
}

QVariantMap TDBusLink::Snapshot() const
{
    return {
        {QStringLiteral("Server"), Server()},
        {QStringLiteral("Link"), Link()},
        {QStringLiteral("Connection"), Connection()},
        {QStringLiteral("Speed"), Speed()},
        {QStringLiteral("OnlineSeconds"), OnlineSeconds()},
        {QStringLiteral("Connections"), Connections()},
        {QStringLiteral("DialLocked"), DialLocked()},
        {QStringLiteral("HangUpLocked"), HangUpLocked()},
    };
}

void TDBusLink::Announce()
{
    m_pending = false;
    const QVariantMap now = Snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_last.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_last = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QLatin1String(kInterface) << changed << QStringList();
    m_connection.send(signal);
}

QString TDBusLink::Server() const
{
    return EscapedText(m_link.server());
}

QString TDBusLink::Link() const
{
    return EscapedText(LinkStatus(m_link, m_reconnect).value(QLatin1String("link")).toString());
}

QString TDBusLink::Connection() const
{
    return EscapedText(
        LinkStatus(m_link, m_reconnect).value(QLatin1String("connection")).toString());
}

QString TDBusLink::Speed() const
{
    return EscapedText(LinkStatus(m_link, m_reconnect).value(QLatin1String("speed")).toString());
}

int TDBusLink::OnlineSeconds() const
{
    return LinkStatus(m_link, m_reconnect).value(QLatin1String("onlineSeconds")).toInt();
}

QStringList TDBusLink::Connections() const
{
    QStringList names;
    for (const QString& name : m_link.connections())
        names << EscapedText(name);
    return names;
}

bool TDBusLink::DialLocked() const
{
    return m_link.dialLocked();
}

bool TDBusLink::HangUpLocked() const
{
    return m_link.hangUpLocked();
}

void TDBusLink::Connect()
{
    if (m_reconnect)
        m_reconnect->Stop();
    if (m_link.serverState() == LinkClient::ServerState::NotConnected)
        m_link.connectToServer();
}

void TDBusLink::Disconnect()
{
    if (m_reconnect)
        m_reconnect->Stop();
    m_link.disconnectFromServer();
}

void TDBusLink::Dial(const QString& name)
{
    if (m_link.dialLocked()) {
        sendErrorReply(errorName("Locked"), QStringLiteral("Dials are locked."));
        return;
    }
    const bool connected = m_link.serverState() == LinkClient::ServerState::Connected;
    if (!name.isEmpty() && connected && !m_link.connections().contains(name)) {
        sendErrorReply(errorName("NoSuchConnection"),
                       QStringLiteral("No connection named ") + name);
        return;
    }
    if (!name.isEmpty() && !connected) {
        sendErrorReply(errorName("NotConnected"),
                       QStringLiteral("Ostrel is not connected to the dial server."));
        return;
    }
    if (m_reconnect)
        m_reconnect->Stop();
    m_link.dial(name);
}

void TDBusLink::HangUp()
{
    if (m_link.serverState() != LinkClient::ServerState::Connected) {
        sendErrorReply(errorName("NotConnected"),
                       QStringLiteral("Ostrel is not connected to the dial server."));
        return;
    }
    if (m_link.hangUpLocked()) {
        sendErrorReply(errorName("Locked"), QStringLiteral("Hang-ups are locked."));
        return;
    }
    m_link.hangUp();
}

void TDBusLink::Show()
{
    emit ShowRequested();
}
