/*
 * Joins the socket, the conversation and the login session to the signals, requests and properties
 * that a user interface or script works with. Bytes read from the socket go to the conversation,
 * which echoes and logs them and has the session handle each finished reply; the session's
 * findings come back through the Show and Set methods. Connects, dials and hang-ups are kept as
 * pending requests until a link report, an error or the disconnect finishes them. At most one user
 * wait holds the conversation at a time. State changes also gather into one queued snapshot.
 */
#include "LinkClient.h"

#include "Limits.h"
#include "Reconnect.h"
#include "Replies.h"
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
    // The conversation gets the engine as both its link and its view while the engine is still
    // being built, so both interfaces must be usable through m_link alone.
    explicit Engine(LinkClient& link)
        : m_link(link), Conversation(*this, *this), Session(Conversation, link)
    {}

    // IConversationLink
    bool IsOpen() const override { return m_link.IsOpen(); }
    // The transport is looked up through the pointer at each send, so the engine keeps no copy
    // that could differ from the link's current one.
    void Send(const std::string& bytes) override { m_link.m_transport->Send(bytes); }

    // IConversationView
    void Echo(const std::string& text) override { emit m_link.echo(ToQ(text)); }
    void Log(const std::string& message) override { m_link.Log(message); }
    void LogLines(std::string_view prefix, std::span<const std::string> texts) override
    {
        // The log takes the whole slice in one call, while the signal needs one emission per line.
        // Without a receiver the loop is skipped, which saves joining and converting each line of
        // a long read.
        if (m_link.m_log)
            m_link.m_log->WriteLines(prefix, texts);
        if (m_link.isSignalConnected(QMetaMethod::fromSignal(&LinkClient::logLine))) {
            for (const std::string& text : texts)
                emit m_link.logLine(ToQ(std::string(prefix) + text));
        }
    }
    void ShowStatus(const std::string& line) override
    {
        // SetStatus cuts the text first, so the copy taken next is bounded too. The two then part:
        // m_status is also overwritten by messages such as "Connecting to", while m_statusLine
        // keeps the last line read.
        m_link.SetStatus(line);
        m_link.m_statusLine = m_link.m_status;
        emit m_link.statusLineChanged(ToQ(m_link.m_statusLine));
    }
    void RunReplyHandler(TReplyHandler handler) override { Session.RunReplyHandler(handler); }

private:
    LinkClient& m_link;

public:
    // Declared before Session, which is built with a reference to it. Members are destroyed in
    // reverse order, so the session goes before the conversation it uses.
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
    // A text shorter than the bound passes whole, since substr stops at the end. A line of 20000
    // bytes is kept as its first 16384.
    return std::string(text.substr(0, kMaxShownLine));
}

} // namespace

// The conversation lives inside the engine and m_conversation refers to it, so the engine has to
// stay for as long as the link uses either. The link starts out on its own socket's transport.
LinkClient::LinkClient(QObject* parent)
    : QObject(parent), Socket1(new TClientSocket(this)), m_engine(std::make_unique<Engine>(*this)),
      m_conversation(m_engine->Conversation), m_session(m_engine->Session),
      m_poll(new QTimer(this)), m_socketTransport(std::make_unique<SocketTransport>(*Socket1)),
      m_transport(m_socketTransport.get())
{
    Socket1->setObjectName(QStringLiteral("Socket1"));
    // The socket's events run under Guard, so that an exception from a handler becomes an error
    // report instead of leaving through Qt's event dispatch.
    connect(Socket1, &TClientSocket::Connected, this,
            [this] { Guard([this] { Socket1Connect(); }); });
    connect(Socket1, &TClientSocket::Disconnected, this,
            [this] { Guard([this] { Socket1Disconnect(); }); });
    connect(Socket1, &TClientSocket::Read, this, [this] { Guard([this] { Socket1Read(); }); });
    connect(Socket1, &TClientSocket::Error, this,
            [this](int& errorCode) { Guard([this, &errorCode] { Socket1Error(errorCode); }); });
    connect(Socket1, &TClientSocket::Failure, this,
            [this](const QString& text) { ReportFailure(FromQ(text)); });
    // Only noted here; Socket1Disconnect reads and clears the mark when it decides between a lost
    // and an ordinary end of the connection.
    connect(Socket1, &TClientSocket::ConnectionLost, this, [this] { m_lost = true; });
    // These two lines are the flow control between socket and conversation: the socket can ask
    // whether earlier reads are still being handled, and ReadsDone tells it when they are through.
    Socket1->ReaderBusy = [this] { return m_conversation.ReadPending(); };
    connect(&m_conversation, &TConversation::ReadsDone, Socket1, &TClientSocket::ReaderReady);
    m_conversation.EventGuard = [this](const std::function<void()>& event) { Guard(event); };

    m_poll->setObjectName(QStringLiteral("Timer1"));
    // The interval is set but the timer stays idle until StartPoll is called.
    m_poll->setInterval(kPollIntervalMs);
    connect(m_poll, &QTimer::timeout, this, &LinkClient::Timer1Timer);
}

LinkClient::~LinkClient()
{
    // Runs while the members still exist, so the socket, timer and conversation are quiet before
    // they are destroyed.
    Shutdown();
}

// Calls may nest, for example a public method called from a signal receiver. The innermost Guard
// catches the failure, and the outer handler then goes on as if the inner call had returned.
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
        // The 0 stands where a wait's id would be: nothing is held for this box, so nothing has to
        // be answered.
        emit errorShown(ToQ(text), 0);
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
    // The range is checked because the index can be -1 for no selection, and because receivers of
    // connectionsChanged can run before the index has been reset. Either case gives an empty name.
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
    // Checked first so that a message nobody listens for is not converted.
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
    // The new state is stored before the signals go out, so a receiver that asks for it sees the
    // new value. A repeated state is dropped above and emits nothing.
    m_serverState = state;
    Changed();
    emit serverStateChanged(state);
}

void LinkClient::SetLinkState(LinkState state)
{
    if (state == m_linkState)
        return;
    m_linkState = state;
    Changed();
    emit linkStateChanged(state);
}

void LinkClient::SetConnectText(const std::string& text)
{
    // The cut form is compared, since that is what is stored. Comparing the full text would report
    // a change every time the same overlong text came in.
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
    Changed();
    emit speedChanged(shown(m_speed));
}

void LinkClient::SetConnection(const std::string& connection)
{
    if (bounded(connection) == m_connection)
        return;
    m_connection = bounded(connection);
    Changed();
    emit connectionChanged(shown(m_connection));
}

void LinkClient::SetOnlineTime(const std::string& text, int seconds)
{
    if (text == m_onlineTime && seconds == m_onlineSeconds)
        return;
    m_onlineTime = text;
    m_onlineSeconds = seconds;
    Changed();
    emit onlineTimeChanged();
}

void LinkClient::SetDialing(const std::optional<TDialProgress>& dial)
{
    // Only "none" after "none" is dropped. Progress that is given again is announced even if it is
    // the same.
    if (!dial && !m_dial)
        return;
    m_dial = dial;
    Changed();
    emit dialingChanged();
}

void LinkClient::ClearConnections()
{
    // Changed only queues the snapshot, so calling it ahead of the change still announces the list
    // as it is afterwards.
    Changed();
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
    // With three names, 0 to 2 are kept and 3 or -5 become -1. The stored index therefore never
    // points past the list at the time it is set.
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

void LinkClient::ShowError(const std::string& text)
{
    // An error box shows a few server lines, and far less of each than this.
    emit errorShown(ToQ(std::string_view(text).substr(0, (kMaxBoxedErrors + 1) * kMaxShownLine)),
                    0);
}

// Shows a text and runs `then` once it has been read. With a scripted request, or with no receiver
// for the signal, `then` runs at once and the conversation is not held; otherwise both wait for
// answerBox. A call made from a reply's handler thus delays the next command until the user has
// answered.
void LinkClient::Tell(bool error, const std::string& text, TLinkRequest* request,
                      std::function<void()> then)
{
    const QString shown =
        error ? ToQ(std::string_view(text).substr(0, (kMaxBoxedErrors + 1) * kMaxShownLine))
              : ToQ(text);
    // Nobody at a screen behind a script: the text is its answer, and nothing waits.
    if (request && IsScripted(request->Origin)) {
        request->Tell(shown, error);
        if (then)
            then();
        return;
    }
    const QMetaMethod signal = error ? QMetaMethod::fromSignal(&LinkClient::errorShown)
                                     : QMetaMethod::fromSignal(&LinkClient::informationShown);
    // A link that no view shows has nobody to wait for.
    if (!isSignalConnected(signal)) {
        if (then)
            then();
        return;
    }
    // An earlier wait is completed first, including its Release, so that the Hold below belongs to
    // the new box alone.
    EndWait(true);
    m_conversation.Hold();
    m_wait = TUserWait{++m_lastWait, false, {}, std::move(then)};
    // The wait is in place before the signal goes out, so a receiver may answer from inside it.
    // That answer empties m_wait, which is why the id is copied beforehand.
    const quint64 id = m_wait->Id;
    Changed();
    if (error)
        emit errorShown(shown, id);
    else
        emit informationShown(shown, id);
}

void LinkClient::answerBox(quint64 wait)
{
    // The id must match, so a late answer to an older box cannot end a newer wait. Password waits
    // are left to answerPassword.
    Guard([this, wait] {
        if (m_wait && !m_wait->Password && m_wait->Id == wait)
            EndWait(true);
    });
}

// With `resume` the held work continues and the conversation is released. Without it, Then is
// dropped and no Release follows; on a disconnect, ConnectionClosed ends the hold.
void LinkClient::EndWait(bool resume)
{
    if (!m_wait)
        return;
    // The wait is moved out and cleared before anything runs, so a nested call made by Then does
    // not find the same wait and run it twice.
    TUserWait wait = std::move(*m_wait);
    m_wait.reset();
    Changed();
    if (!resume) {
        // The question is gone with its connection: the prompt closes unanswered.
        if (wait.Password && !wait.Request && m_prompt)
            m_prompt->WithdrawPasswordRequest();
        return;
    }
    try {
        if (wait.Then)
            wait.Then();
    } catch (...) {
        // Released on failure as well, or the finished command would stay at the head of the queue
        // and nothing more would be sent. The exception then goes on to the caller's Guard.
        m_conversation.Release();
        throw;
    }
    m_conversation.Release();
}

// Holds the conversation until a password arrives or is declined. An interactive script is asked
// through its request, another script is finished with PasswordNeeded, and a user is asked through
// the prompt.
void LinkClient::AskPassword(TLinkRequest* request)
{
    const QString user = ToQ(m_options.User);
    const QString server = m_server;
    EndWait(true);
    m_conversation.Hold();
    m_wait = TUserWait{++m_lastWait, true, request, {}};
    Changed();
    if (request && IsScripted(request->Origin)) {
        if (request->Interactive) {
            // The wait stays in place after this return; answerPassword ends it, as it does for
            // the prompt.
            emit request->passwordWanted(user, server);
            return;
        }
        request->Finish({TOutcome::PasswordNeeded,
                         tr("The dial server needs the password for %1, and it is not saved. Save "
                            "it on the Config page, or run the command in a terminal to type it.")
                             .arg(user)});
        // Nobody can answer: the attempt ends rather than logging in without it.
        m_wait.reset();
        m_conversation.Release();
        // Queued, so the close starts from the event loop rather than in the middle of the code
        // that asked for the password. With the link as context, Qt drops the call if the link is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Guard([this] { CloseConnection(); }); }, Qt::QueuedConnection);
        return;
    }
    if (!m_prompt) {
        // No prompt counts as a declined one, so the hold just taken is released on the same path
        // as a user's cancel.
        answerPassword(std::nullopt);
        return;
    }
    m_prompt->RequestPassword(user, server);
}

void LinkClient::answerPassword(const std::optional<std::string>& password)
{
    Guard([this, &password] {
        if (!m_wait || !m_wait->Password)
            return;
        // Cleared before the session is told, so a second answer finds no wait and does nothing.
        m_wait.reset();
        Changed();
        if (password) {
            // The typed password goes into the options for the session to use, and the mark lets
            // WipeTypedPassword remove it again unless it is to be saved.
            m_options.Password = *password;
            m_typedForRun = true;
        }
        try {
            // The argument says whether the prompt was declined: an empty optional gives true. An
            // empty string that was typed is still an answer and gives false.
            m_session.PasswordAnswered(!password);
        } catch (...) {
            m_conversation.Release();
            throw;
        }
        m_conversation.Release();
    });
}

bool LinkClient::PasswordAtHand() const
{
    // A typed password is reused without asking only by an automatic reconnect; a connect that the
    // user starts does not count as having one.
    return m_typedForRun && m_attemptOrigin == TOrigin::Reconnect;
}

void LinkClient::WipeTypedPassword()
{
    if (m_typedForRun && !m_options.SavePassword) {
        // Done before clear(), which sets the length to zero but need not touch the bytes in the
        // buffer.
        WipeText(m_options.Password);
        m_options.Password.clear();
    }
    m_typedForRun = false;
}

std::string LinkClient::RefusedLoginText() const
{
    return "Problem Authenticating your username/passwd!\n\nCheck the user name and password on "
           "the Config page, then press Connect.";
}

// Dropping the mark makes PasswordAtHand false, so a reconnect no longer counts on the refused
// password. A dial is ended only if it was still waiting for the login.
void LinkClient::LoginWasRefused()
{
    // A password that was refused is not tried again.
    m_typedForRun = false;
    emit loginRefused();
    const TRequestResult refused{TOutcome::LoginRefused,
                                 tr("The dial server refused the user name and password.")};
    FinishConnectRequests(refused);
    if (m_dialRun && m_dialRun->AwaitsLogin)
        FinishDial(refused);
}

void LinkClient::ShowViewer(const TViewerText& shown)
{
    emit viewerText(ToQ(shown.Caption), ToQ(shown.Text));
}

// Names are appended, so a list may come in several parts; ClearConnections starts a new one. The
// -2 works because setSelectedConnection turns everything below -1 into -1 and so never finds it
// equal: even "none" after "none" emits its signal.
void LinkClient::AddConnections(const TStringList& names, int selected)
{
    if (!names.empty()) {
        Changed();
        m_connections.insert(m_connections.end(), names.begin(), names.end());
        emit connectionsChanged(connections());
    }
    m_selected = -2; // reported even when the index is the same
    setSelectedConnection(selected);
}

// A report can set a lock here but not lift one; that happens through SetLock. locksReported is
// sent even when neither flag changed.
void LinkClient::ShowLocks(const TLockReport& locks)
{
    Changed();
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
        // The loop compares i with 0 before lowering it, so three names are tried as 2, 1, 0 and
        // an empty list is not entered. If no name matches, the selection stays as it was.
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
    // The comparison is exact: "UP" is up, and any other text, including "up" or an empty one,
    // counts as down.
    SetLinkState(state == "UP" ? LinkState::Up : LinkState::Down);
}

void LinkClient::ShowOnlineTime(const std::string& text)
{
    // Subtracting as unsigned keeps an overflow defined. A count of 160 with a base of 100 gives
    // 60; a count of 5 with a base of 10 wraps and converts back to -5.
    const int32_t online = static_cast<int32_t>(static_cast<uint32_t>(m_session.LinkSeconds()) -
                                                static_cast<uint32_t>(m_session.LinkTimeBase()));
    // An empty text means no online time is known, which is passed on as -1 seconds whatever the
    // difference was.
    SetOnlineTime(text, text.empty() ? -1 : online);
}

void LinkClient::StartPoll()
{
    // Starting a running QTimer would begin its interval again, so repeated calls could keep
    // putting off the next poll.
    if (!m_poll->isActive())
        m_poll->start();
}

void LinkClient::StopPoll()
{
    m_poll->stop();
}

void LinkClient::CloseConnection()
{
    // The link's own state is left alone here; Socket1Disconnect resets it when the socket reports
    // the end.
    m_transport->Close();
}

void LinkClient::Notice(const std::string& text)
{
    emit notice(ToQ(std::string_view(text).substr(0, kMaxShownLine)));
}

// Returns the reason when the attempt cannot start. An empty result means it has started or a
// connection was already open, not that the login is done. Exceptions from the socket are left to
// the caller's Guard.
std::optional<std::string> LinkClient::StartAttempt(TOrigin origin)
{
    int32_t port = 0;
    const std::string portText = m_options.PortText;
    if (!TryStrToInt(portText, port))
        return "Invalid Port! Please enter a port NUMBER.";
    const std::string server = m_options.Server;
    // The socket refuses a new destination while connected; the failure ends this call.
    Socket1->SetPort(port);
    if (IsDottedQuad(server))
        Socket1->SetAddress(server);
    else
        Socket1->SetHost(server);
    // Connected there already: the conversation goes on as it is.
    if (IsOpen())
        return std::nullopt;
    // A new attempt ends whatever the last one waited for.
    EndWait(false);
    m_attemptOrigin = origin;
    Log("Trying to connect to: " + server + " on port " + portText);
    SetStatus("Connecting to " + server);
    // Puts the connect marker in flight before the socket is opened, so commands queued earlier do
    // not reach the new connection.
    m_session.BeginAttempt();
    SetLinkState(LinkState::Unknown);
    m_server = shown(server + ":" + portText);
    emit serverChanged(m_server);
    SetServerState(ServerState::Connecting);
    // Comes last because Socket1Error and Socket1Disconnect tell a failed attempt from a closed
    // connection by the Connecting state, which has to be set before either can run.
    m_transport->Open();
    return std::nullopt;
}

void LinkClient::connectToServer(TOrigin origin)
{
    Guard([this, origin] {
        if (const std::optional<std::string> refused = StartAttempt(origin))
            ShowError(*refused);
    });
}

void LinkClient::connectToServer(const QString& host, int port)
{
    m_options.Server = FromQ(host);
    m_options.PortText = std::to_string(port);
    connectToServer();
}

void LinkClient::disconnectFromServer()
{
    Guard([this] {
        // Reconnecting is stopped first, so the disconnect asked for here is not followed by a
        // waiting attempt.
        if (m_reconnect)
            m_reconnect->Stop();
        WipeTypedPassword();
        EndWait(false);
        CloseConnection();
    });
}

// Says why a request cannot be taken now, or nothing if it can. A dial given before the login
// passes the checks that need the server's list; LinkReported calls this again once they can be
// made.
std::optional<TRequestResult> LinkClient::Refusal(TRequestKind kind, const QString& name) const
{
    // Far enough into the login for a dial: the list is in.
    const bool loggedIn = m_serverState == ServerState::Connected && m_session.Listed();
    switch (kind) {
    case TRequestKind::Connect:
    case TRequestKind::Disconnect:
        return std::nullopt;
    case TRequestKind::Dial: {
        if (m_dialLocked)
            return TRequestResult{TOutcome::Locked, tr("Dials are locked.")};
        // A run may exist without progress, while it waits for the login, so both are looked at.
        // The progress names the connection if there is any; otherwise the run's own name is used,
        // which may be empty.
        if (m_dialRun || m_dial) {
            const QString dialed = m_dial ? dialConnection() : m_dialRun->Name;
            return TRequestResult{
                TOutcome::Busy, dialed.isEmpty() ? tr("Ostrel is already dialing.")
                                                 : tr("Ostrel is already dialing %1.").arg(dialed)};
        }
        if (loggedIn && m_linkState == LinkState::Up)
            return TRequestResult{TOutcome::AlreadyUp,
                                  tr("The link is already up via %1.").arg(connection())};
        const std::string bytes = FromQ(name);
        // With the limit of 4096, a name of 4091 bytes passes and one of 4092 is refused. A line
        // break would end the command line early and turn the rest of the name into another one.
        if (bytes.size() + 5 > kMaxCommandLine || bytes.find_first_of("\r\n") != std::string::npos)
            return TRequestResult{TOutcome::InvalidName,
                                  tr("A connection name with a line break, or this long, cannot "
                                     "be sent to the dial server.")};
        // An empty name stands for the selected connection and is not looked up.
        if (!name.isEmpty() && loggedIn && !connections().contains(name))
            return TRequestResult{TOutcome::NoSuchConnection,
                                  tr("The dial server lists no connection named %1.").arg(name)};
        return std::nullopt;
    }
    case TRequestKind::HangUp:
        if (m_serverState != ServerState::Connected)
            return TRequestResult{TOutcome::NotConnected,
                                  tr("Ostrel is not connected to the dial server.")};
        if (m_hangUpLocked)
            return TRequestResult{TOutcome::Locked, tr("Hang-ups are locked.")};
        return std::nullopt;
    }
    return std::nullopt;
}

// Takes a request over and finishes it now or keeps it until a reply or the connection's end
// settles it. A request that is refused is finished before any state of a dial or connect changes.
void LinkClient::Submit(TLinkRequest* request)
{
    Guard([this, request] {
        // The user's box stays on screen as a notice; what it held goes on now.
        if (m_wait && !m_wait->Password)
            EndWait(true);
        // A hang-up concerns the link, not the server connection, so it leaves a waiting reconnect
        // alone.
        if (m_reconnect && request->Kind != TRequestKind::HangUp)
            m_reconnect->Stop();
        if (std::optional<TRequestResult> refused = Refusal(request->Kind, request->Name)) {
            request->Finish(*refused);
            return;
        }
        switch (request->Kind) {
        case TRequestKind::Connect:
            // The server connection alone is not enough: until the link's state is known the
            // request waits, and LinkReported finishes it.
            if (m_serverState == ServerState::Connected && m_linkState != LinkState::Unknown) {
                request->Finish({});
                return;
            }
            // Listed before the attempt starts, so a refusal or an early socket error finds it
            // there. If an attempt is already under way, the request simply joins it.
            m_connectRequests << request;
            if (m_serverState == ServerState::NotConnected) {
                m_loginRequest = request;
                if (const std::optional<std::string> refused = StartAttempt(request->Origin))
                    FinishConnectRequests({TOutcome::Failed, ToQ(*refused)});
            }
            return;
        case TRequestKind::Disconnect:
            WipeTypedPassword();
            EndWait(false);
            CloseConnection();
            request->Finish({});
            return;
        case TRequestKind::Dial:
            StartDial(request->Name, request, request->Origin);
            return;
        case TRequestKind::HangUp:
            if (m_linkState == LinkState::Down && !m_dialRun && !m_dial) {
                request->Finish({TOutcome::Done, tr("The link is already down.")});
                return;
            }
            // Listed before the command is sent. LinkReported finishes it when the link is seen
            // down, HangUpRefused when the server declines.
            m_hangUpRequests << request;
            if (m_dialRun && !m_dialRun->Cancelled) {
                // The dial's redials end; the hang-up follows the reply to the one in flight.
                m_dialRun->Cancelled = true;
                if (m_dialRun->Request)
                    m_dialRun->Request->Finish(
                        {TOutcome::Failed, tr("The dial was ended by a hang-up.")});
                // Nothing has been sent for a dial that still waits for the login, so no reply
                // would come to clear it. A cancelled dial already sent stays until DialAnswered
                // or FinishDial removes it.
                if (m_dialRun->AwaitsLogin)
                    m_dialRun.reset();
            }
            m_conversation.SendCommand("KILL");
            return;
        }
    });
}

// Logged in, the dial goes out now. Otherwise the run is kept with AwaitsLogin set, an attempt is
// started unless one is under way, and LinkReported calls this method again after the link's first
// report.
void LinkClient::StartDial(const QString& name, TLinkRequest* request, TOrigin origin)
{
    TDialRun run;
    run.Request = request;
    run.Origin = origin;
    run.Name = name;
    // Far enough into the login for a dial: the list is in.
    const bool loggedIn = m_serverState == ServerState::Connected && m_session.Listed();
    if (loggedIn) {
        // The last entry of that name is taken, the same choice ShowLinkUp makes when names occur
        // twice.
        if (!name.isEmpty())
            setSelectedConnection(int(connections().lastIndexOf(name)));
        // Read after the selection, because LinkReported later compares these bytes with the
        // connection that came up.
        run.Connection = selectedBytes();
        m_dialRun = run;
        m_session.Dial();
        Changed();
        return;
    }
    // Not logged in yet: the dial waits for the list and the link's first report.
    run.AwaitsLogin = true;
    m_dialRun = run;
    Changed();
    if (m_serverState == ServerState::NotConnected) {
        // The window's Dial without a connection also leaves the standing request: from now on
        // the link is dialed whenever it is seen down.
        if (!IsScripted(origin) && name.isEmpty())
            m_session.DialWhenDown();
        if (request)
            m_loginRequest = request;
        if (const std::optional<std::string> refused = StartAttempt(origin)) {
            if (request)
                FinishDial({TOutcome::Failed, ToQ(*refused)});
            else {
                m_dialRun.reset();
                ShowError(*refused);
            }
        }
    }
}

void LinkClient::StartStandingDial()
{
    // A dial already begun, by a user or a script, takes precedence over the standing one.
    if (m_dialRun)
        return;
    TDialRun run;
    run.Origin = TOrigin::AutoDial;
    run.Connection = selectedBytes();
    m_dialRun = run;
    m_session.Dial();
}

// Settles what was waiting for the link's state: any report completes the connects, a report of
// "down" completes the hang-ups, and then the dial run moves on or ends.
void LinkClient::LinkReported(bool up, const std::string& connectionBytes)
{
    FinishConnectRequests({});
    if (!up)
        FinishHangUpRequests({TOutcome::Done, tr("The link is down.")});
    if (!m_dialRun)
        return;
    if (m_dialRun->AwaitsLogin) {
        if (up) {
            FinishDial({TOutcome::AlreadyUp,
                        tr("The link is already up via %1.").arg(ToQ(connectionBytes))});
            return;
        }
        // Copied and cleared before the checks, since Refusal answers Busy while a run exists and
        // would refuse this dial because of itself.
        TDialRun run = *m_dialRun;
        m_dialRun.reset();
        if (std::optional<TRequestResult> refused = Refusal(TRequestKind::Dial, run.Name)) {
            if (run.Request)
                run.Request->Finish(*refused);
            else
                ShowError(FromQ(refused->Text));
            return;
        }
        // A dial the standing request made of the same reply is this one.
        if (m_dial)
            return;
        StartDial(run.Name, run.Request, run.Origin);
        return;
    }
    // Until DialAnswered has set the mark, a report may still show the state from before the dial
    // and must not decide its outcome.
    if (!m_dialRun->AwaitsLink)
        return;
    // For a dial of "home", up via "home" is a success; up via "work" and down are both failures,
    // each with its own text.
    if (up && connectionBytes == m_dialRun->Connection)
        FinishDial({TOutcome::Done, tr("The link is up via %1.").arg(ToQ(connectionBytes))});
    else if (up)
        FinishDial({TOutcome::Failed, tr("The link came up via %1.").arg(ToQ(connectionBytes))});
    else
        FinishDial({TOutcome::Failed, tr("The dial server answered, but the link is down.")});
}

void LinkClient::DialAnswered()
{
    // A cancelled run ends here without a result, since its request, if any, was finished when the
    // hang-up came.
    if (m_dialRun && !m_dialRun->Cancelled)
        m_dialRun->AwaitsLink = true;
    else
        m_dialRun.reset();
}

void LinkClient::DialGaveUp(const TStringList& errors)
{
    FinishDial(
        {TOutcome::Failed, errors.empty() ? tr("The dial failed.") : ToQ(ErrorsText(errors))});
}

void LinkClient::FinishDial(TRequestResult result)
{
    if (!m_dialRun)
        return;
    // The run is taken apart and cleared before anyone is told, so a receiver that dials again at
    // once is not refused as Busy. The QPointer is null if the request has been deleted meanwhile.
    const QPointer<TLinkRequest> request = m_dialRun->Request;
    m_lastDialOrigin = m_dialRun->Origin;
    m_dialRun.reset();
    Changed();
    if (request)
        request->Finish(result);
    if (isSignalConnected(QMetaMethod::fromSignal(&LinkClient::dialFinished)))
        emit dialFinished(result.Ok(), result.Text);
}

void LinkClient::FinishConnectRequests(const TRequestResult& result)
{
    // The list is swapped for an empty one first. A receiver that submits another connect then
    // adds to the new list and does not disturb this loop.
    const QList<QPointer<TLinkRequest>> requests = std::exchange(m_connectRequests, {});
    m_loginRequest = nullptr;
    for (const QPointer<TLinkRequest>& request : requests)
        if (request)
            request->Finish(result);
}

TLinkRequest* LinkClient::HangUpRequest() const
{
    // Finished requests are passed over, so the result is the oldest one still open, or null.
    for (const QPointer<TLinkRequest>& request : m_hangUpRequests)
        if (request && !request->IsFinished())
            return request;
    return nullptr;
}

void LinkClient::HangUpRefused(const std::string& error)
{
    FinishHangUpRequests({TOutcome::Failed, ToQ(error)});
}

void LinkClient::FinishHangUpRequests(const TRequestResult& result)
{
    const QList<QPointer<TLinkRequest>> requests = std::exchange(m_hangUpRequests, {});
    for (const QPointer<TLinkRequest>& request : requests)
        if (request)
            request->Finish(result);
}

void LinkClient::FinishAllRequests(const TRequestResult& result)
{
    FinishConnectRequests(result);
    FinishHangUpRequests(result);
    FinishDial(result);
}

void LinkClient::dial(const QString& name, TOrigin origin)
{
    Guard([this, name, origin] {
        if (std::optional<TRequestResult> refused = Refusal(TRequestKind::Dial, name)) {
            ShowError(FromQ(refused->Text));
            return;
        }
        StartDial(name, nullptr, origin);
    });
}

void LinkClient::hangUp(TOrigin)
{
    Guard([this] {
        // The same cancelling as in Submit, but with no request to finish. A run already sent is
        // only marked, so that its reply still finds it.
        if (m_dialRun && !m_dialRun->Cancelled) {
            m_dialRun->Cancelled = true;
            if (m_dialRun->AwaitsLogin)
                m_dialRun.reset();
        }
        m_conversation.SendCommand("KILL");
    });
}

// The flag changes at once, without waiting for the server's reply. The command is sent even if
// the flag already had this value, so the server is told again.
void LinkClient::SetLock(bool& lock, void (LinkClient::*changed)(bool), std::string_view what,
                         bool locked)
{
    Guard([&] {
        if (locked != lock) {
            lock = locked;
            emit(this->*changed)(locked);
        }
        m_conversation.SendCommand(LockCommand(what, locked));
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
    Guard([this] { m_conversation.SendCommand("STAT"); });
}

void LinkClient::sendCommand(const QByteArray& line)
{
    Guard([this, line] { m_conversation.SendCommand(line.toStdString()); });
}

void LinkClient::requestVersion()
{
    Guard([this] { m_conversation.SendCommand("VERSION"); });
}

void LinkClient::requestClients()
{
    Guard([this] { m_conversation.SendCommand("WHO"); });
}

void LinkClient::requestHistory()
{
    Guard([this] { m_conversation.SendCommand("HISTORY"); });
}

void LinkClient::requestLicense()
{
    Guard([this] { m_conversation.SendCommand("LICENSE"); });
}

void LinkClient::requestConnectionInfo(const QString& name)
{
    Guard([this, name] {
        m_conversation.SendCommand("CINFO:" + (name.isEmpty() ? selectedBytes() : FromQ(name)));
    });
}

void LinkClient::Timer1Timer()
{
    Guard([this] { m_session.Poll(); });
}

// Sends nothing itself: the connect marker is still in flight and the login begins with the
// server's greeting. The state is set before connected() so that receivers see it.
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

// Hands over the last text, resets what was shown, and only then tells receivers and finishes
// requests. The order matters, because a receiver may look at the state or start a new attempt.
void LinkClient::Socket1Disconnect()
{
    // Both signs are read before the mark is cleared, so it cannot colour the next disconnect.
    const bool lost = m_lost || m_transport->ClosedByPeer();
    m_lost = false;
    // The peer's last words come before its leaving.
    if (m_transport->ClosedByPeer())
        m_conversation.StreamEnded();
    // A box still open is a notice now; a prompt has nothing left to answer.
    EndWait(false);
    m_poll->stop();
    SetDialing(std::nullopt);
    Log("Socket Disconnected from Host.");
    emit echo(QStringLiteral("SOCKET DISCONNECTED!"));
    SetStatus("SOCKET DISCONNECTED");
    SetConnectText({});
    SetOnlineTime({}, -1);
    SetSpeed({});
    SetConnection({});
    ClearConnections();
    // Read before the state is overwritten. After a Socket1Error during an attempt the state is
    // already NotConnected, so connectFailed is not sent a second time.
    const bool attempting = m_serverState == ServerState::Connecting;
    SetServerState(ServerState::NotConnected);
    emit commandStatesChanged(false);
    emit disconnected();
    if (m_log)
        m_log->Close();
    m_conversation.ConnectionClosed();
    ReleaseFreedMemory();
    // Requests that Socket1Error has already finished are no longer listed; the ones still open
    // get their result here.
    FinishAllRequests({attempting ? TOutcome::Failed : TOutcome::Closed,
                       attempting ? tr("The dial server could not be reached.")
                                  : tr("The connection to the dial server has closed.")});
    // A host that could not be looked up, or no host at all.
    if (attempting)
        emit connectFailed(QStringLiteral("The server could not be reached"));
    else if (lost)
        emit connectionLost();
}

void LinkClient::Socket1Error(int& errorCode)
{
    const bool attempting = m_serverState == ServerState::Connecting;
    // Copied before errorCode is passed on, so connectFailed names the code as it arrived.
    const int code = errorCode;
    if (attempting)
        SetServerState(ServerState::NotConnected);
    const std::string text = m_session.SocketError(errorCode);
    // The error is told at once, and the disconnect that follows is not held by its box.
    Log(text);
    const TRequestResult result{attempting ? TOutcome::Failed : TOutcome::Closed, ToQ(text)};
    // A script's failed attempt is told through its request and raises no box. An error on an
    // established connection is shown whoever started it.
    const bool scripted = attempting && IsScripted(m_attemptOrigin);
    FinishAllRequests(result);
    if (!scripted)
        ShowError(text);
    if (attempting)
        emit connectFailed(QStringLiteral("Winsock error %1").arg(code));
}

// Returns true if a connection is being closed, so the caller can wait for its end, and false if
// there was none.
bool LinkClient::CloseToExit()
{
    WipeTypedPassword();
    EndWait(false);
    if (!IsOpen())
        return false;
    // Marked before the close, so whatever the close sets off already sees IsClosing.
    m_conversation.MarkClosing();
    CloseConnection();
    return true;
}

void LinkClient::Shutdown()
{
    if (m_shutDown)
        return;
    // Set before the rest, since it silences ReportFailure and Changed while things are taken
    // down. A second call, such as the destructor's, returns above.
    m_shutDown = true;
    m_wait.reset();
    Socket1->Abandon();
    m_poll->stop();
    m_conversation.Reset();
}

void LinkClient::setReconnect(TReconnect* reconnect)
{
    m_reconnect = reconnect;
    if (reconnect)
        connect(reconnect, &TReconnect::Changed, this, &LinkClient::Changed);
}

LinkClient::Snapshot LinkClient::snapshot() const
{
    Snapshot now;
    now.Server = m_serverState;
    now.Destination = m_server;
    now.Link = m_linkState;
    const bool connected = m_serverState == ServerState::Connected;
    // Connection, speed and online time are filled in only while connected; otherwise they keep
    // the snapshot's defaults.
    if (connected) {
        now.Connection = connection();
        now.Speed = speed();
        now.OnlineSeconds = m_onlineSeconds;
    }
    now.Connections = connections();
    now.DialLocked = m_dialLocked;
    now.HangUpLocked = m_hangUpLocked;
    now.Dialing = m_dial.has_value();
    now.DialConnection = dialConnection();
    now.DialAttempt = dialAttempt();
    now.DialTotal = dialTotal();
    now.DialFailed = dialFailed();
    now.Reconnecting = m_reconnect && m_reconnect->Waiting();
    // Reconnecting is true only when m_reconnect is set, so the pointer is not followed when there
    // is none.
    now.ReconnectIn = now.Reconnecting ? m_reconnect->SecondsLeft() : 0;
    now.BudgetSeconds = m_budgetSeconds;
    // A negative budget means there is none, and the used time is then given as 0 so that it
    // causes no announcements.
    now.BudgetUsedSeconds = m_budgetSeconds >= 0 ? m_budgetUsedSeconds : 0;
    return now;
}

void LinkClient::setBudget(qint64 budgetSeconds, qint64 usedSeconds)
{
    if (budgetSeconds == m_budgetSeconds && usedSeconds == m_budgetUsedSeconds)
        return;
    m_budgetSeconds = budgetSeconds;
    m_budgetUsedSeconds = usedSeconds;
    Changed();
}

// The server connection decides first, then a dial, then the link. Connected and dialing with the
// link down gives "dialing"; connected with the link's state unknown gives "logging in".
QString LinkClient::Snapshot::StateWord() const
{
    switch (Server) {
    case ServerState::NotConnected:
        return Reconnecting ? QStringLiteral("reconnecting") : QStringLiteral("not connected");
    case ServerState::Connecting:
        return QStringLiteral("connecting");
    case ServerState::Connected:
        break;
    }
    if (Dialing)
        return QStringLiteral("dialing");
    switch (Link) {
    case LinkState::Up:
        return QStringLiteral("up");
    case LinkState::Down:
        return QStringLiteral("down");
    case LinkState::Unknown:
        break;
    }
    return QStringLiteral("logging in");
}

// Queues one announcement for however many changes come before the event loop turns. ShowLinkUp
// can change both connection and speed, yet receivers get one snapshot with both.
void LinkClient::Changed()
{
    if (m_announcePending || m_shutDown)
        return;
    m_announcePending = true;
    QMetaObject::invokeMethod(this, &LinkClient::AnnounceSnapshot, Qt::QueuedConnection);
}

void LinkClient::AnnounceSnapshot()
{
    // Cleared before the signal, so a change made by a receiver queues an announcement of its own.
    m_announcePending = false;
    if (m_shutDown)
        return;
    Snapshot now = snapshot();
    // Changes that cancelled each out, such as a value set and set back, are not announced.
    if (now == m_announced)
        return;
    m_announced = std::move(now);
    emit snapshotChanged(m_announced);
}

// Done gives an empty name, so a caller can tell success by that. The return after the switch
// covers a value outside the enumeration.
const char* OutcomeName(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Done:
        return "";
    case TOutcome::AlreadyUp:
        return "AlreadyUp";
    case TOutcome::Locked:
        return "Locked";
    case TOutcome::NoSuchConnection:
        return "NoSuchConnection";
    case TOutcome::InvalidName:
        return "InvalidName";
    case TOutcome::Busy:
        return "Busy";
    case TOutcome::NotConnected:
        return "NotConnected";
    case TOutcome::LoginRefused:
        return "LoginRefused";
    case TOutcome::PasswordNeeded:
        return "PasswordNeeded";
    case TOutcome::Failed:
        return "Failed";
    case TOutcome::Closed:
        return "ConnectionClosed";
    }
    return "Failed";
}

void TLinkRequest::Finish(TRequestResult result)
{
    // The first result stands. Several paths may finish the same request, for example a hang-up
    // that ends a dial and the dial's own end later, and the signal must go out once.
    if (m_finished)
        return;
    m_finished = true;
    m_result = std::move(result);
    emit finished(m_result);
}
