#include "LinkClient.h"

#include "Limits.h"
#include "common/Errors.h"
#include "common/Text.h"
#include "platform/ActivityLog.h"
#include "platform/ClientSocket.h"
#include "platform/Memory.h"

#include <QMetaMethod>

// The conversation's counterpart: the socket (or stand-in) it sends on, and the link that shows
// what it reads and runs the handlers of its replies. It holds the conversation and the session.
class LinkClient::Engine final : public IConversationLink, public IConversationView
{
public:
    explicit Engine(LinkClient& link)
        : m_link(link), Conversation(*this, *this), Session(Conversation, link)
    {}

    // IConversationLink
    bool IsOpen() const override { return m_link.IsOpen(); }
    void Send(const std::string& bytes) override { m_link.m_transport->Send(bytes); }

    // IConversationView
    void Echo(const std::string& text) override { emit m_link.echo(ToQ(text)); }
    void Log(const std::string& message) override { m_link.Log(message); }
    void LogLines(std::string_view prefix, std::span<const std::string> texts) override
    {
        if (m_link.m_log)
            m_link.m_log->WriteLines(prefix, texts);
        if (m_link.isSignalConnected(QMetaMethod::fromSignal(&LinkClient::logLine))) {
            for (const std::string& text : texts)
                emit m_link.logLine(ToQ(std::string(prefix) + text));
        }
    }
    void ShowStatus(const std::string& line) override
    {
        m_link.SetStatus(line);
        m_link.m_statusLine = m_link.m_status;
        emit m_link.statusLineChanged(ToQ(m_link.m_statusLine));
    }
    void RunReplyHandler(TReplyHandler handler) override { Session.RunReplyHandler(handler); }

private:
    LinkClient& m_link;

public:
    TConversation Conversation;
    TLinkSession Session;
};

namespace {

// The link's own transport: its socket, whose events reach the link through its signals.
class SocketTransport final : public ILinkTransport
{
public:
    explicit SocketTransport(TClientSocket& socket) : m_socket(socket) {}

    bool IsOpen() const override { return m_socket.Active(); }
    void Send(const std::string& bytes) override { m_socket.SendText(bytes); }
    void Open() override { m_socket.Open(); }
    void Close() override { m_socket.Close(); }
    bool ClosedByPeer() const override { return m_socket.ClosedByPeer(); }

private:
    TClientSocket& m_socket;
};

// Text for a property: bytes shown as the widgets show them.
QString shown(const std::string& bytes)
{
    return ToQ(bytes);
}

// A server's text kept for a property: no view shows more of it, and a flood's line is not
// kept for the rest of the run.
std::string bounded(std::string_view text)
{
    return std::string(text.substr(0, kMaxShownLine));
}

} // namespace

LinkClient::LinkClient(QObject* parent)
    : QObject(parent), Socket1(new TClientSocket(this)), m_engine(std::make_unique<Engine>(*this)),
      m_conversation(m_engine->Conversation), m_session(m_engine->Session), m_poll(&m_ownPoll),
      m_socketTransport(std::make_unique<SocketTransport>(*Socket1)),
      m_transport(m_socketTransport.get())
{
    Socket1->setObjectName(QStringLiteral("Socket1"));
    connect(Socket1, &TClientSocket::Connected, this,
            [this] { Guard([this] { Socket1Connect(); }); });
    connect(Socket1, &TClientSocket::Disconnected, this,
            [this] { Guard([this] { Socket1Disconnect(); }); });
    connect(Socket1, &TClientSocket::Read, this, [this] { Guard([this] { Socket1Read(); }); });
    connect(Socket1, &TClientSocket::Error, this,
            [this](int& errorCode) { Guard([this, &errorCode] { Socket1Error(errorCode); }); });
    connect(Socket1, &TClientSocket::Failure, this,
            [this](const QString& text) { ReportFailure(FromQ(text)); });
    Socket1->ReaderBusy = [this] { return m_conversation.ReadPending(); };
    connect(&m_conversation, &TConversation::ReadsDone, Socket1, &TClientSocket::ReaderReady);
    m_conversation.EventGuard = [this](const std::function<void()>& event) { Guard(event); };

    m_ownPoll.setObjectName(QStringLiteral("Timer1"));
    m_ownPoll.setInterval(2000);
    setPollTimer(nullptr);
}

LinkClient::~LinkClient()
{
    Shutdown();
}

void LinkClient::setPollTimer(QTimer* timer)
{
    if (m_poll)
        Poll().disconnect(this);
    m_poll = timer ? timer : &m_ownPoll;
    connect(m_poll, &QTimer::timeout, this, &LinkClient::poll);
}

void LinkClient::Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        ReportFailure(ErrorReportText(failure.what()));
    } catch (...) {
        ReportFailure("Unknown failure");
    }
}

void LinkClient::ReportFailure(const std::string& text)
{
    if (m_shutDown)
        return;
    // A box shown here may be the one that fails again (a log that cannot be written): what
    // the report's receivers throw ends with them.
    try {
        emit errorShown(ToQ(text));
    } catch (...) {
    }
}

bool LinkClient::IsOpen() const
{
    return m_transport->IsOpen();
}

QString LinkClient::connection() const
{
    return shown(m_connection);
}

QString LinkClient::connectText() const
{
    return shown(m_connectText);
}

QString LinkClient::speed() const
{
    return shown(m_speed);
}

QString LinkClient::onlineTime() const
{
    return shown(m_onlineTime);
}

QStringList LinkClient::connections() const
{
    QStringList names;
    names.reserve(qsizetype(m_connections.size()));
    for (const std::string& name : m_connections)
        names << shown(name);
    return names;
}

std::string LinkClient::selectedBytes() const
{
    return m_selected >= 0 && size_t(m_selected) < m_connections.size()
               ? m_connections[size_t(m_selected)]
               : std::string();
}

QString LinkClient::dialConnection() const
{
    return m_dial ? shown(m_dial->Connection) : QString();
}

QString LinkClient::status() const
{
    return shown(m_status);
}

QString LinkClient::statusLine() const
{
    return shown(m_statusLine);
}

void LinkClient::Log(const std::string& message)
{
    if (m_log)
        m_log->Write(message);
    if (isSignalConnected(QMetaMethod::fromSignal(&LinkClient::logLine)))
        emit logLine(ToQ(message));
}

void LinkClient::SetStatus(const std::string& text)
{
    m_status = bounded(text);
    emit statusChanged(shown(m_status));
}

void LinkClient::SetServerState(ServerState state)
{
    if (state == m_serverState)
        return;
    m_serverState = state;
    emit serverStateChanged(state);
}

void LinkClient::SetLinkState(LinkState state)
{
    if (state == m_linkState)
        return;
    m_linkState = state;
    emit linkStateChanged(state);
}

void LinkClient::SetConnectText(const std::string& text)
{
    if (bounded(text) == m_connectText)
        return;
    m_connectText = bounded(text);
    emit connectTextChanged(shown(m_connectText));
}

void LinkClient::SetSpeed(const std::string& speed)
{
    if (bounded(speed) == m_speed)
        return;
    m_speed = bounded(speed);
    emit speedChanged(shown(m_speed));
}

void LinkClient::SetConnection(const std::string& connection)
{
    if (bounded(connection) == m_connection)
        return;
    m_connection = bounded(connection);
    emit connectionChanged(shown(m_connection));
}

void LinkClient::SetOnlineTime(const std::string& text, int seconds)
{
    if (text == m_onlineTime && seconds == m_onlineSeconds)
        return;
    m_onlineTime = text;
    m_onlineSeconds = seconds;
    emit onlineTimeChanged();
}

void LinkClient::SetDialing(const std::optional<TDialProgress>& dial)
{
    if (!dial && !m_dial)
        return;
    m_dial = dial;
    emit dialingChanged();
}

void LinkClient::ClearConnections()
{
    if (!m_connections.empty()) {
        m_connections.clear();
        emit connectionsChanged({});
    }
    if (m_selected != -1) {
        m_selected = -1;
        emit selectedConnectionChanged(-1);
    }
}

void LinkClient::setSelectedConnection(int index)
{
    if (index < -1 || index >= int(m_connections.size()))
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedConnectionChanged(index);
}

void LinkClient::setDefaultConnection(int index)
{
    if (index == m_defaultConn)
        return;
    m_defaultConn = index;
    emit defaultConnectionChanged(index);
}

std::optional<std::string> LinkClient::PromptPassword()
{
    if (!m_prompt)
        return std::nullopt;
    std::optional<std::string> typed = m_prompt->PromptPassword();
    if (typed)
        m_options.Password = *typed;
    return typed;
}

void LinkClient::ShowError(const std::string& text)
{
    // An error box shows one server line, and far less of it than this.
    emit errorShown(ToQ(std::string_view(text).substr(0, kMaxShownLine)));
}

void LinkClient::ShowInformation(const std::string& text)
{
    emit informationShown(ToQ(text));
}

void LinkClient::ShowViewer(const TViewerText& shown)
{
    emit viewerText(ToQ(shown.Caption), ToQ(shown.Text));
}

void LinkClient::AddConnections(const TStringList& names, int selected)
{
    if (!names.empty()) {
        m_connections.insert(m_connections.end(), names.begin(), names.end());
        emit connectionsChanged(connections());
    }
    m_selected = -2; // reported even when the index is the same
    setSelectedConnection(selected);
}

void LinkClient::ShowLocks(const TLockReport& locks)
{
    if (locks.KillLocked && !m_hangUpLocked) {
        m_hangUpLocked = true;
        emit hangUpLockedChanged(true);
    }
    if (locks.DialLocked && !m_dialLocked) {
        m_dialLocked = true;
        emit dialLockedChanged(true);
    }
    emit locksReported();
}

void LinkClient::ShowLinkUp(const std::string& connection, const std::string& speed)
{
    // The last item of that name, if any, is selected.
    for (size_t i = m_connections.size(); i-- > 0;) {
        if (m_connections[i] == connection) {
            setSelectedConnection(int(i));
            break;
        }
    }
    SetConnection(connection);
    SetSpeed(speed);
}

void LinkClient::ShowLinkDown()
{
    SetConnection({});
    SetOnlineTime({}, -1);
    SetSpeed({});
}

void LinkClient::ShowLinkState(const std::string& state)
{
    SetLinkState(state == "UP" ? LinkState::Up : LinkState::Down);
}

void LinkClient::ShowOnlineTime(const std::string& text)
{
    const int32_t online = static_cast<int32_t>(static_cast<uint32_t>(m_session.LinkSeconds()) -
                                                static_cast<uint32_t>(m_session.LinkTimeBase()));
    SetOnlineTime(text, text.empty() ? -1 : online);
}

void LinkClient::StartPoll()
{
    if (!Poll().isActive())
        Poll().start();
}

void LinkClient::StopPoll()
{
    Poll().stop();
}

void LinkClient::CloseConnection()
{
    m_transport->Close();
}

void LinkClient::Notice(const std::string& text)
{
    emit notice(ToQ(std::string_view(text).substr(0, kMaxShownLine)));
}

void LinkClient::DialFinished(bool up, const TStringList& errors)
{
    // A server's error lines may be long: copied only for someone who listens.
    if (!isSignalConnected(QMetaMethod::fromSignal(&LinkClient::dialFinished)))
        return;
    QStringList shownErrors;
    for (const std::string& error : errors)
        shownErrors << ToQ(std::string_view(error).substr(0, kMaxShownLine));
    emit dialFinished(up, shownErrors);
}

void LinkClient::ConnectToServer()
{
    int32_t port = 0;
    const std::string portText = m_options.PortText;
    if (!TryStrToInt(portText, port)) {
        emit errorShown(QStringLiteral("Invalid Port! Please enter a port NUMBER."));
        return;
    }
    const std::string server = m_options.Server;
    // The socket refuses a new destination while connected; the failure ends this call.
    Socket1->SetPort(port);
    if (IsDottedQuad(server))
        Socket1->SetAddress(server);
    else
        Socket1->SetHost(server);
    // Connected there already: the conversation goes on as it is.
    if (IsOpen())
        return;
    Log("Trying to connect to: " + server + " on port " + portText);
    SetStatus("Connecting to " + server);
    m_session.BeginAttempt();
    SetLinkState(LinkState::Unknown);
    m_server = shown(server + ":" + portText);
    emit serverChanged(m_server);
    SetServerState(ServerState::Connecting);
    m_transport->Open();
}

void LinkClient::connectToServer()
{
    Guard([this] { ConnectToServer(); });
}

void LinkClient::connectToServer(const QString& host, int port)
{
    m_options.Server = FromQ(host);
    m_options.PortText = std::to_string(port);
    connectToServer();
}

void LinkClient::disconnectFromServer()
{
    Guard([this] { CloseConnection(); });
}

void LinkClient::dial(const QString& name)
{
    Guard([this, name] {
        if (!name.isEmpty()) {
            const QStringList names = connections();
            const qsizetype at = names.lastIndexOf(name);
            if (at < 0) {
                ShowError("No connection named " + FromQ(name));
                return;
            }
            setSelectedConnection(int(at));
        }
        m_session.Dial();
    });
}

void LinkClient::hangUp()
{
    Guard([this] { SendCommand("KILL"); });
}

void LinkClient::SetLock(bool& lock, void (LinkClient::*changed)(bool), std::string_view what,
                         bool locked)
{
    Guard([&] {
        if (locked != lock) {
            lock = locked;
            emit(this->*changed)(locked);
        }
        SendCommand(LockCommand(what, locked));
    });
}

void LinkClient::setDialLocked(bool locked)
{
    SetLock(m_dialLocked, &LinkClient::dialLockedChanged, "DIAL", locked);
}

void LinkClient::setHangUpLocked(bool locked)
{
    SetLock(m_hangUpLocked, &LinkClient::hangUpLockedChanged, "KILL", locked);
}

void LinkClient::refresh()
{
    Guard([this] { SendCommand("STAT"); });
}

void LinkClient::sendCommand(const QByteArray& line)
{
    Guard([this, line] { SendCommand(line.toStdString()); });
}

void LinkClient::requestVersion()
{
    Guard([this] { SendCommand("VERSION"); });
}

void LinkClient::requestClients()
{
    Guard([this] { SendCommand("WHO"); });
}

void LinkClient::requestHistory()
{
    Guard([this] { SendCommand("HISTORY"); });
}

void LinkClient::requestLicense()
{
    Guard([this] { SendCommand("LICENSE"); });
}

void LinkClient::requestConnectionInfo(const QString& name)
{
    Guard(
        [this, name] { SendCommand("CINFO:" + (name.isEmpty() ? selectedBytes() : FromQ(name))); });
}

void LinkClient::poll()
{
    Guard([this] { m_session.Poll(); });
}

void LinkClient::Socket1Connect()
{
    emit echoCleared();
    Log("Socket connected to server.");
    emit echo(QStringLiteral("Socket Connected to server.."));
    SetServerState(ServerState::Connected);
    emit commandStatesChanged(false);
    emit connected();
}

void LinkClient::Socket1Read()
{
    HandleReceived(Socket1->ReceiveText());
}

void LinkClient::HandleReceived(std::string_view bytes)
{
    m_conversation.Received(bytes);
}

void LinkClient::Socket1Disconnect()
{
    // The peer's last words come before its leaving.
    if (m_transport->ClosedByPeer())
        m_conversation.StreamEnded();
    Poll().stop();
    SetDialing(std::nullopt);
    Log("Socket Disconnected from Host.");
    emit echo(QStringLiteral("SOCKET DISCONNECTED!"));
    SetStatus("SOCKET DISCONNECTED");
    SetConnectText({});
    SetOnlineTime({}, -1);
    SetSpeed({});
    SetConnection({});
    ClearConnections();
    const bool attempting = m_serverState == ServerState::Connecting;
    SetServerState(ServerState::NotConnected);
    emit commandStatesChanged(false);
    emit disconnected();
    if (m_log)
        m_log->Close();
    m_conversation.ConnectionClosed();
    ReleaseFreedMemory();
    // A host that could not be looked up, or no host at all.
    if (attempting)
        emit connectFailed(QStringLiteral("The server could not be reached"));
}

void LinkClient::Socket1Error(int& errorCode)
{
    const bool attempting = m_serverState == ServerState::Connecting;
    const int code = errorCode;
    if (attempting)
        SetServerState(ServerState::NotConnected);
    if (attempting)
        emit connectFailed(QStringLiteral("Winsock error %1").arg(code));
    m_session.SocketError(errorCode);
}

bool LinkClient::CloseToExit()
{
    if (!IsOpen())
        return false;
    m_conversation.MarkClosing();
    CloseConnection();
    return true;
}

void LinkClient::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    Socket1->Abandon();
    Poll().stop();
    m_conversation.Reset();
}
