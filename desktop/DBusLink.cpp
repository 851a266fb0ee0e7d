/*
 * Carries the link to and from D-Bus. Outwards, each snapshot is turned into a property map,
 * compared with the last one, and only the differences are sent as PropertiesChanged; the month's
 * usage takes its own way beside that map. Inwards, Connect, Disconnect, Dial and HangUp go
 * through Run, which submits a request and holds the bus reply back until it has finished. Changes
 * are sent only after Register has succeeded.
 */
#include "DBusLink.h"

#include "common/LogText.h"

#include <QDBusMessage>
#include <QDBusMetaType>

namespace {

constexpr const char* kInterface = "org.ostrel.Ostrel";

} // namespace

// QDBusConnection has no default constructor, so the member starts with a connection name that
// nothing has opened. Register puts the real connection in its place, and m_registered guards the
// uses before that.
TDBusLink::TDBusLink(LinkClient& link, QObject* parent)
    : QObject(parent), m_link(link), m_connection(QStringLiteral("ostrel-none"))
{
    // The map type must be known to QtDBus before UsageMonthSeconds can be read or sent.
    qDBusRegisterMetaType<TUsageSecondsMap>();
    connect(&link, &LinkClient::snapshotChanged, this, &TDBusLink::Announce);
    // Told also while unregistered: the bus relays it only once the object is registered.
    connect(&link, &LinkClient::dialFinished, this,
            [this](bool up, const QString& text) { emit DialEnded(up, EscapedText(text)); });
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
    // The object is exported before the name is claimed, so a client that sees the name appear
    // finds the object there. If the name cannot be had, the export is taken back.
    if (!connection.registerObject(QLatin1String(kPath), this,
                                   QDBusConnection::ExportScriptableSlots |
                                       QDBusConnection::ExportScriptableSignals |
                                       QDBusConnection::ExportAllProperties))
        return false;
    if (!connection.registerService(QLatin1String(kService))) {
        connection.unregisterObject(QLatin1String(kPath));
        return false;
    }
    m_connection = connection;
    m_registered = true;
    // The state at registration is the baseline: the first Announce sends only what has changed
    // since then.
    m_last = Properties(m_link.snapshot());
    return true;
}

// The keys go out in PropertiesChanged as they stand, so they must match the Q_PROPERTY names.
// Text is escaped here, which makes the getters that read this map give the same text as the
// signal.
QVariantMap TDBusLink::Properties(const TLinkSnapshot& snapshot)
{
    QStringList names;
    for (const QString& name : snapshot.Connections)
        names << EscapedText(name);
    return {
        {QStringLiteral("Server"), EscapedText(snapshot.Destination)},
        {QStringLiteral("Link"), snapshot.StateWord()},
        {QStringLiteral("Connection"), EscapedText(snapshot.Connection)},
        {QStringLiteral("Speed"), EscapedText(snapshot.Speed)},
        {QStringLiteral("OnlineSeconds"), snapshot.OnlineSeconds},
        {QStringLiteral("Connections"), names},
        {QStringLiteral("DialLocked"), snapshot.DialLocked},
        {QStringLiteral("HangUpLocked"), snapshot.HangUpLocked},
    };
}

QString TDBusLink::Server() const
{
    return Properties(m_link.snapshot()).value(QStringLiteral("Server")).toString();
}

QString TDBusLink::Link() const
{
    return m_link.snapshot().StateWord();
}

QString TDBusLink::Connection() const
{
    return Properties(m_link.snapshot()).value(QStringLiteral("Connection")).toString();
}

QString TDBusLink::Speed() const
{
    return Properties(m_link.snapshot()).value(QStringLiteral("Speed")).toString();
}

int TDBusLink::OnlineSeconds() const
{
    return m_link.snapshot().OnlineSeconds;
}

QStringList TDBusLink::Connections() const
{
    return Properties(m_link.snapshot()).value(QStringLiteral("Connections")).toStringList();
}

bool TDBusLink::DialLocked() const
{
    return m_link.dialLocked();
}

bool TDBusLink::HangUpLocked() const
{
    return m_link.hangUpLocked();
}

void TDBusLink::Announce(const TLinkSnapshot& snapshot)
{
    if (!m_registered)
        return;
    const QVariantMap now = Properties(snapshot);
    QVariantMap changed;
    // When only the time online goes from 59 to 60, the signal holds the single entry
    // OnlineSeconds = 60. With no difference the map stays empty and SendChanged sends nothing.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_last.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_last = now;
    SendChanged(changed);
}

void TDBusLink::SetUsageMonthSeconds(const TUsageSecondsMap& seconds)
{
    if (seconds == m_monthSeconds)
        return;
    // Kept even while unregistered, so that the property has the figures as soon as the object is
    // on the bus.
    m_monthSeconds = seconds;
    if (m_registered)
        SendChanged({{QStringLiteral("UsageMonthSeconds"), QVariant::fromValue(seconds)}});
}

void TDBusLink::SendChanged(const QVariantMap& changed)
{
    if (changed.isEmpty())
        return;
    // QtDBus does not send this signal for exported properties by itself. The last argument lists
    // properties named without a value; it is empty because the new values are sent along.
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QLatin1String(kInterface) << changed << QStringList();
    m_connection.send(signal);
}

QDBusMessage TDBusLink::Reply(const QDBusMessage& call, const TRequestResult& result)
{
    if (result.Ok())
        return call.createReply();
    // The text may carry the server's (a connection's name, its errors) and a box's line
    // breaks: escaped by the one rule, as the properties are.
    return call.createErrorReply(QStringLiteral("org.ostrel.Ostrel.Error.") +
                                     QLatin1String(OutcomeName(result.Outcome)),
                                 EscapedText(result.Text));
}

void TDBusLink::Run(TRequestKind kind, const QString& name)
{
    auto* request = new TLinkRequest(kind, TOrigin::DBus, name, this);
    if (calledFromDBus()) {
        // Without this QtDBus would answer with an empty success as soon as the slot returns. The
        // call and its bus are copied now, since the context gives them only while the slot runs.
        setDelayedReply(true);
        const QDBusMessage call = message();
        const QDBusConnection bus = connection();
        connect(request, &TLinkRequest::finished, this,
                [call, bus, request](const TRequestResult& result) {
                    bus.send(Reply(call, result));
                    request->deleteLater();
                });
    } else {
        connect(request, &TLinkRequest::finished, request, &QObject::deleteLater);
    }
    // Submitted after the connections are made, so that even a request finishing inside Submit is
    // answered and deleted.
    m_link.Submit(request);
}

void TDBusLink::Connect()
{
    Run(TRequestKind::Connect);
}

void TDBusLink::Disconnect()
{
    Run(TRequestKind::Disconnect);
}

void TDBusLink::Dial(const QString& name)
{
    Run(TRequestKind::Dial, name);
}

void TDBusLink::HangUp()
{
    Run(TRequestKind::HangUp);
}

void TDBusLink::Show()
{
    // No request is made here, so a caller on the bus gets QtDBus's own empty reply when the slot
    // returns.
    emit ShowRequested();
}
