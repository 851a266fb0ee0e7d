/*
 * Turns requests from the single-instance socket into calls on the link, and the link's signals
 * back into printed lines and an exit code. Serve picks a handler by command text: a status is
 * answered at once, a watch keeps replying, and the others end with 0 or 1. Handlers that wait for
 * an outcome subscribe to the link's signals first and act afterwards, so a signal raised before
 * the call returns is not missed. Those subscriptions use the request as their context object, so
 * Qt drops them when the request is destroyed. Connecting, disconnecting and dialing first stop a
 * waiting reconnect.
 */
#include "LinkCommands.h"

#include "LinkClient.h"
#include "Reconnect.h"
#include "common/StatusBar.h"
#include "platform/SingleInstance.h"

#include <QTimer>

namespace {

// The server's state is decided before the link's, since dialing and up or down are looked at only
// on a connected server. A waiting retry changes the text only while not connected.
QString linkText(const LinkClient& link, const TReconnect* reconnect)
{
    switch (link.serverState()) {
    case LinkClient::ServerState::NotConnected:
        return reconnect && reconnect->Waiting() ? QStringLiteral("reconnecting")
                                                 : QStringLiteral("not connected");
    case LinkClient::ServerState::Connecting:
        return QStringLiteral("connecting");
    case LinkClient::ServerState::Connected:
        break;
    }
    // Dialing outranks the link's own state: a link that is still down during a dial reads
    // "dialing", not "down".
    if (link.dialing())
        return QStringLiteral("dialing");
    switch (link.linkState()) {
    case LinkClient::LinkState::Up:
        return QStringLiteral("up");
    case LinkClient::LinkState::Down:
        return QStringLiteral("down");
    case LinkClient::LinkState::Unknown:
        break;
    }
    // Reached when the server is connected but the link's state is still Unknown; to a reader that
    // is still part of connecting.
    return QStringLiteral("connecting");
}

// The hours are not wrapped into days and the width of 2 is a minimum: 3725 gives "01:02:05" and
// 360000 gives "100:00:00". A negative count means not known and gives a null string.
QString onlineText(int seconds)
{
    if (seconds < 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString closedText()
{
    return QStringLiteral("The connection to the dial server has closed.");
}

} // namespace

QJsonObject LinkStatus(const LinkClient& link, const TReconnect* reconnect)
{
    // The connection's name, speed and times are blanked unless the server is connected, so values
    // the link may still hold from before are not reported as current. The server and the locks
    // are reported in any state.
    const bool connected = link.serverState() == LinkClient::ServerState::Connected;
    QJsonObject status{
        {QStringLiteral("server"), link.server()},
        {QStringLiteral("link"), linkText(link, reconnect)},
        {QStringLiteral("connection"), connected ? link.connection() : QString()},
        {QStringLiteral("speed"), connected ? link.speed() : QString()},
        {QStringLiteral("online"), connected ? onlineText(link.onlineSeconds()) : QString()},
        {QStringLiteral("onlineSeconds"), connected ? link.onlineSeconds() : -1},
        {QStringLiteral("locks"), QJsonObject{{QStringLiteral("dial"), link.dialLocked()},
                                              {QStringLiteral("hangUp"), link.hangUpLocked()}}},
    };
    // The key is present only during a wait, so its absence differs from 0, which SecondsLeft also
    // returns while the probe of the server is running.
    if (reconnect && reconnect->Waiting())
        status.insert(QStringLiteral("reconnectIn"), reconnect->SecondsLeft());
    AddStatusBarFields(status);
    return status;
}

// The link and the reconnect are kept by reference and pointer, not owned, so both must outlive
// this object; the reconnect may be null. The two box connections are stored so that
// TakeBoxAnnouncements can cut exactly these.
TLinkCommands::TLinkCommands(LinkClient& link, TSingleInstance& instance, TReconnect* reconnect,
                             QObject* parent)
    : QObject(parent), m_link(link), m_reconnect(reconnect)
{
    connect(&instance, &TSingleInstance::Requested, this, &TLinkCommands::Serve);
    m_errors = connect(&link, &LinkClient::errorShown, this,
                       [this](const QString& text) { AnnounceBox(true, text); });
    m_information = connect(&link, &LinkClient::informationShown, this,
                            [this](const QString& text) { AnnounceBox(false, text); });
}

// After this call only outside calls of AnnounceBox feed the running requests. If the link's
// signals stayed connected as well, a box announced by its view would be printed twice.
void TLinkCommands::TakeBoxAnnouncements()
{
    disconnect(m_errors);
    disconnect(m_information);
}

// The one place that emits BoxAnnounced, whether the text comes from the link or from a view. With
// no request subscribed the text goes nowhere.
void TLinkCommands::AnnounceBox(bool error, const QString& text)
{
    emit BoxAnnounced(error, text);
}

// Commands are compared exactly and case-sensitively. Each handler takes over ending its request;
// anything unknown ends here with 1.
void TLinkCommands::Serve(TInstanceRequest* request)
{
    const QString command = request->Command();
    if (command == QLatin1String("status")) {
        request->Reply({{QStringLiteral("status"), LinkStatus(m_link, m_reconnect)}});
        request->Finish(0);
    } else if (command == QLatin1String("watch")) {
        // Not finished here or in Watch: the subscription lasts as long as the request does.
        Watch(request);
    } else if (command == QLatin1String("connect")) {
        Connect(request);
    } else if (command == QLatin1String("disconnect")) {
        Disconnect(request);
    } else if (command == QLatin1String("dial")) {
        // A missing name, or one that is not a JSON string, becomes an empty string, which Dial
        // passes on as a dial without a name.
        Dial(request, request->Body().value(QLatin1String("name")).toString());
    } else if (command == QLatin1String("hang-up")) {
        HangUp(request);
    } else {
        request->PrintError(QStringLiteral("The running Ostrel does not know this request."));
        request->Finish(1);
    }
}

// The zero timer lets the current signal delivery return to the event loop before Finish runs. It
// has the request as context, so it does not fire on a request destroyed in between.
void TLinkCommands::FinishWhenConnectFails(TInstanceRequest* request)
{
    // The failure's box is told right after; the request ends once it is printed.
    connect(&m_link, &LinkClient::connectFailed, request,
            [request] { QTimer::singleShot(0, request, [request] { request->Finish(1); }); });
}

// Call this before connecting another slot to BoxAnnounced that finishes the request: Qt runs
// slots in the order they were connected, so the text is then printed first.
void TLinkCommands::PrintBoxes(TInstanceRequest* request)
{
    connect(this, &TLinkCommands::BoxAnnounced, request,
            [request](bool error, const QString& text) {
                if (error)
                    request->PrintError(text);
                else
                    request->Print(text);
            });
}

// Sends the status once at the start and then whenever it differs from the last one sent. The
// timer is a child of the request, and every subscription goes with one or the other.
void TLinkCommands::Watch(TInstanceRequest* request)
{
    // Changes that come together (a "STAT" reply sets several) make one line.
    auto* pending = new QTimer(request);
    pending->setSingleShot(true);
    pending->setInterval(0);
    // Shared because the lambda is copied into the connection: the copy and the direct call below
    // must compare against the same object. It starts empty, so the first status always differs
    // and is sent.
    auto last = std::make_shared<QJsonObject>();
    auto send = [this, request, last] {
        const QJsonObject status = LinkStatus(m_link, m_reconnect);
        // A signal does not prove a visible difference; a value that changed and changed back
        // within one pass sends nothing.
        if (status == *last)
            return;
        *last = status;
        request->Reply({{QStringLiteral("status"), status}});
    };
    connect(pending, &QTimer::timeout, request, send);
    // Starting a running timer restarts it, so several signals before the next event loop pass
    // lead to one timeout.
    auto changed = [pending] { pending->start(); };
    connect(&m_link, &LinkClient::serverStateChanged, pending, changed);
    connect(&m_link, &LinkClient::serverChanged, pending, changed);
    connect(&m_link, &LinkClient::linkStateChanged, pending, changed);
    connect(&m_link, &LinkClient::connectionChanged, pending, changed);
    connect(&m_link, &LinkClient::speedChanged, pending, changed);
    connect(&m_link, &LinkClient::onlineTimeChanged, pending, changed);
    connect(&m_link, &LinkClient::dialLockedChanged, pending, changed);
    connect(&m_link, &LinkClient::hangUpLockedChanged, pending, changed);
    connect(&m_link, &LinkClient::dialingChanged, pending, changed);
    // No signal here ticks the wait itself, so "reconnectIn" is the value at the last change and
    // the reader counts down from it.
    if (m_reconnect)
        connect(m_reconnect, &TReconnect::Changed, pending, changed);
    send();
}

// Ends with 0 once the link's state is known. It also joins an attempt that is already running, or
// a login not yet through, instead of starting a second one.
void TLinkCommands::Connect(TInstanceRequest* request)
{
    if (m_reconnect)
        m_reconnect->Stop();
    // Being connected is not enough: while the link is Unknown the login has not shown it yet, so
    // the request waits below.
    if (m_link.serverState() == LinkClient::ServerState::Connected &&
        m_link.linkState() != LinkClient::LinkState::Unknown) {
        request->Finish(0);
        return;
    }
    PrintBoxes(request);
    // Done once the login has shown the link's state.
    connect(&m_link, &LinkClient::linkStateChanged, request, [request](LinkClient::LinkState s) {
        if (s != LinkClient::LinkState::Unknown)
            request->Finish(0);
    });
    FinishWhenConnectFails(request);
    connect(&m_link, &LinkClient::disconnected, request, [request] {
        request->PrintError(closedText());
        request->Finish(1);
    });
    // In the other states an attempt or login is under way and the signals above will end the
    // request.
    if (m_link.serverState() == LinkClient::ServerState::NotConnected) {
        m_link.connectToServer();
        // Refused before an attempt began (a port that is no number): the box was the answer.
        if (m_link.serverState() == LinkClient::ServerState::NotConnected)
            request->Finish(1);
    }
}

// Answers from the state right after the call instead of waiting for a signal: a server connection
// still there at that point gives 1.
void TLinkCommands::Disconnect(TInstanceRequest* request)
{
    // Done before the check for Connecting, so even a request refused there ends the automatic
    // retries.
    if (m_reconnect)
        m_reconnect->Stop();
    PrintBoxes(request);
    if (m_link.serverState() == LinkClient::ServerState::Connecting) {
        // As the button: raising it during an attempt leaves the attempt alone.
        request->PrintError(QStringLiteral("Ostrel is still connecting; nothing was closed."));
        request->Finish(1);
        return;
    }
    m_link.disconnectFromServer();
    request->Finish(m_link.serverState() == LinkClient::ServerState::NotConnected ? 0 : 1);
}

// Three paths: no name goes straight to the link, a name on a connected link is checked and dialed
// now, and a name without a known link waits for the login first. The lock is checked before
// anything is stopped or subscribed.
void TLinkCommands::Dial(TInstanceRequest* request, const QString& name)
{
    if (m_link.dialLocked()) {
        // The Dial button is disabled while dials are locked.
        request->PrintError(QStringLiteral("Dials are locked."));
        request->Finish(1);
        return;
    }
    if (m_reconnect)
        m_reconnect->Stop();
    PrintBoxes(request);
    // The last attempt's error lines come with the end; their boxes follow it.
    connect(&m_link, &LinkClient::dialFinished, request,
            [request](bool up, const QStringList& errors) {
                for (const QString& error : errors)
                    request->PrintError(error);
                request->Finish(up ? 0 : 1);
            });
    FinishWhenConnectFails(request);
    connect(&m_link, &LinkClient::disconnected, request, [request] {
        request->PrintError(closedText());
        request->Finish(1);
    });
    // The same test as in Connect: the login must have shown the link before the list of
    // connections is relied on.
    const bool connected = m_link.serverState() == LinkClient::ServerState::Connected &&
                           m_link.linkState() != LinkClient::LinkState::Unknown;
    if (name.isEmpty() || connected) {
        // Not connected: the dial connects first and dials once the link is seen down.
        if (!name.isEmpty() && !m_link.connections().contains(name)) {
            request->PrintError(QStringLiteral("No connection named ") + name);
            request->Finish(1);
            return;
        }
        m_link.dial(name);
        return;
    }
    // A name needs the list: connect, and dial once the login has shown the link.
    connect(&m_link, &LinkClient::linkStateChanged, request,
            [this, request, name](LinkClient::LinkState state) {
                // The link's state changes again during the dial, for example from Down to Up, and
                // each change comes here. The property, false until set, keeps the request to one
                // dial, and a request no longer open starts none.
                if (state == LinkClient::LinkState::Unknown || !request->Open() ||
                    request->property("dialed").toBool())
                    return;
                // Set before dialing, so a state change raised from within dial() does not dial
                // again.
                request->setProperty("dialed", true);
                if (!m_link.connections().contains(name)) {
                    request->PrintError(QStringLiteral("No connection named ") + name);
                    request->Finish(1);
                    return;
                }
                m_link.dial(name);
            });
    // If an attempt is already running, its login triggers the slot above. Still not connected
    // after the call means no attempt began, so no signal would end the request.
    if (m_link.serverState() == LinkClient::ServerState::NotConnected) {
        m_link.connectToServer();
        if (m_link.serverState() == LinkClient::ServerState::NotConnected)
            request->Finish(1);
    }
}

// Unlike Dial, this does not connect first, and it leaves a reconnect alone. Success is the link
// seen Down, not merely the command sent.
void TLinkCommands::HangUp(TInstanceRequest* request)
{
    if (m_link.serverState() != LinkClient::ServerState::Connected) {
        request->PrintError(QStringLiteral("Ostrel is not connected to the dial server."));
        request->Finish(1);
        return;
    }
    if (m_link.hangUpLocked()) {
        request->PrintError(QStringLiteral("Hang-ups are locked."));
        request->Finish(1);
        return;
    }
    // Connected before the slot below, so an error's text is printed before that slot finishes the
    // request.
    PrintBoxes(request);
    // A refused hang-up is reported in a box, and the link stays as it was.
    connect(this, &TLinkCommands::BoxAnnounced, request, [request](bool error) {
        if (error)
            request->Finish(1);
    });
    connect(&m_link, &LinkClient::linkStateChanged, request, [request](LinkClient::LinkState s) {
        if (s == LinkClient::LinkState::Down)
            request->Finish(0);
    });
    // With Disconnect on Kills the link is seen down and the connection closes.
    connect(&m_link, &LinkClient::disconnected, request, [this, request] {
        // A closed connection counts as success only if the link was last seen Down; a connection
        // lost before that gives 1.
        request->Finish(m_link.linkState() == LinkClient::LinkState::Down ? 0 : 1);
    });
    // Nothing to hang up: no change to Down would follow, so the request is ended here without
    // sending anything.
    if (m_link.linkState() == LinkClient::LinkState::Down) {
        request->Finish(0);
        return;
    }
    m_link.hangUp();
}
