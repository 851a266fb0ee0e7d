#pragma once

#include "Conversation.h"
#include "LinkRequest.h"
#include "Reconnect.h"
#include "Session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TActivityLog;
class TClientSocket;

// Asks the user for the password while the "USER:" reply's handler waits, without waiting
// itself: the answer comes back through LinkClient::answerPassword. A link without one takes
// every prompt as cancelled.
class ILinkPrompt
{
public:
    virtual ~ILinkPrompt() = default;
    virtual void RequestPassword(const QString& user, const QString& server) = 0;
    // The question is no longer asked (the connection went): an open prompt closes.
    virtual void WithdrawPasswordRequest() = 0;
};

// What the link talks on instead of its socket: a stand-in for tests and fuzzing. The caller
// delivers the socket's events itself (Socket1Connect, HandleReceived, Socket1Disconnect),
// Close's disconnect included.
class ILinkTransport : public IConversationLink
{
public:
    // A connection attempt starts.
    virtual void Open() = 0;
    virtual void Close() = 0;
    // During the disconnect: the peer closed.
    virtual bool ClosedByPeer() const = 0;
};

// The link to the dial server as one object: the socket, the conversation with its command
// queue, and the session (login, link state, dial requests). Views watch its properties and
// signals and drive it through its slots; none of them relays for another.
//
// Every entry from the event loop (the socket's events, the timers, the slots) is guarded: a
// failure that leaves it ends it and is reported as errorShown with the failure's text, and
// the link carries on. Nothing is thrown out of this object.
class LinkClient final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ServerState serverState READ serverState NOTIFY serverStateChanged)
    Q_PROPERTY(QString server READ server NOTIFY serverChanged)
    Q_PROPERTY(LinkState linkState READ linkState NOTIFY linkStateChanged)
    Q_PROPERTY(QString connection READ connection NOTIFY connectionChanged)
    Q_PROPERTY(QString connectText READ connectText NOTIFY connectTextChanged)
    Q_PROPERTY(QString speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(int onlineSeconds READ onlineSeconds NOTIFY onlineTimeChanged)
    Q_PROPERTY(QString onlineTime READ onlineTime NOTIFY onlineTimeChanged)
    Q_PROPERTY(QStringList connections READ connections NOTIFY connectionsChanged)
    Q_PROPERTY(int selectedConnection READ selectedConnection WRITE setSelectedConnection NOTIFY
                   selectedConnectionChanged)
    Q_PROPERTY(int defaultConnection READ defaultConnection WRITE setDefaultConnection NOTIFY
                   defaultConnectionChanged)
    Q_PROPERTY(bool dialLocked READ dialLocked WRITE setDialLocked NOTIFY dialLockedChanged)
    Q_PROPERTY(bool hangUpLocked READ hangUpLocked WRITE setHangUpLocked NOTIFY hangUpLockedChanged)
    Q_PROPERTY(bool dialing READ dialing NOTIFY dialingChanged)
    Q_PROPERTY(QString dialConnection READ dialConnection NOTIFY dialingChanged)
    Q_PROPERTY(int dialAttempt READ dialAttempt NOTIFY dialingChanged)
    Q_PROPERTY(int dialTotal READ dialTotal NOTIFY dialingChanged)
    Q_PROPERTY(bool dialFailed READ dialFailed NOTIFY dialingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)

public:
    enum class ServerState
    {
        NotConnected,
        Connecting,
        Connected,
    };
    Q_ENUM(ServerState)
    // Unknown: no "STAT" answered on this connection yet.
    enum class LinkState
    {
        Unknown,
        Up,
        Down,
    };
    Q_ENUM(LinkState)

    // The link's state as every view reads it: one value, built once per change.
    struct Snapshot
    {
        ServerState Server = ServerState::NotConnected;
        QString Destination; // "host:port" of the last attempt
        LinkState Link = LinkState::Unknown;
        QString Connection;      // while up
        QString Speed;           // while up
        int OnlineSeconds = -1;  // -1 while not known
        QStringList Connections; // the server's list
        bool DialLocked = false;
        bool HangUpLocked = false;
        bool Dialing = false;
        QString DialConnection;
        int DialAttempt = 0;
        int DialTotal = 0;
        bool DialFailed = false;   // the attempt failed; the next waits for the user to read why
        bool Reconnecting = false; // a reconnect waits for its time
        int ReconnectIn = 0;       // seconds, while reconnecting
        // The month's budget of the connection up (or the default one) and its use, in
        // seconds; BudgetSeconds -1: none is set.
        qint64 BudgetSeconds = -1;
        qint64 BudgetUsedSeconds = 0;

        // "up", "down", "not connected", "connecting", "logging in", "dialing",
        // "reconnecting": the state in one word, as scripts read it (never translated).
        QString StateWord() const;
        bool operator==(const Snapshot&) const = default;
    };

    // The user's options that the replies read; a view updates them when a control changes.
    struct Options
    {
        bool UseAuthentication = false;
        bool SavePassword = false;
        bool AutoDial = false;
        bool RestoreForDials = false;
        bool DisconnectOnKills = false;
        std::string User;
        std::string Password; // the password held: typed, saved or last prompted
        std::string VersionText;
        int RedialTotal = 0; // attempts in all for one dial
        // Where connectToServer() goes: the server text and the port as typed.
        std::string Server;
        std::string PortText;
    };

    explicit LinkClient(QObject* parent = nullptr);
    ~LinkClient() override;
    LinkClient(const LinkClient&) = delete;
    LinkClient& operator=(const LinkClient&) = delete;

    // The link is polled this often while it is logged in.
    static constexpr int kPollIntervalMs = 2000;

    // Seams set by the owner: the log that the traffic goes to (none: not logged) and the
    // password prompt.
    void setLog(TActivityLog* log) { m_log = log; }
    void setPrompt(ILinkPrompt* prompt) { m_prompt = prompt; }
    // The reconnect after a drop, whose wait the snapshot tells and which a request ends.
    void setReconnect(TReconnect* reconnect);
    TReconnect* reconnect() const { return m_reconnect.data(); }
    // Talks on `transport` instead of the socket; none: the socket.
    void setTransport(ILinkTransport* transport)
    {
        m_transport = transport ? transport : m_socketTransport.get();
    }
    // The poll timer ("Timer1"), for a caller that drives time itself.
    QTimer* pollTimer() const { return m_poll; }

    const Options& options() const { return m_options; }
    void setOptions(const Options& options) { m_options = options; }
    // The password held; the prompt's answer replaces it.
    void setPassword(const std::string& password) { m_options.Password = password; }

    ServerState serverState() const { return m_serverState; }
    QString server() const { return m_server; }
    LinkState linkState() const { return m_linkState; }
    QString connection() const;
    // "CONNECTED via ...", "NOT CONNECTED!", or nothing while no link state is known.
    QString connectText() const;
    QString speed() const;
    // The time online; -1 when not known.
    int onlineSeconds() const { return m_onlineSeconds; }
    QString onlineTime() const;
    QStringList connections() const;
    const TStringList& connectionBytes() const { return m_connections; }
    int selectedConnection() const { return m_selected; }
    // The selected connection's bytes; empty for none.
    std::string selectedBytes() const;
    int defaultConnection() const { return m_defaultConn; }
    bool dialLocked() const { return m_dialLocked; }
    bool hangUpLocked() const { return m_hangUpLocked; }
    bool dialing() const { return m_dial.has_value(); }
    QString dialConnection() const;
    int dialAttempt() const { return m_dial ? m_dial->Attempt : 0; }
    int dialTotal() const { return m_dial ? m_dial->Total : 0; }
    // The attempt failed; the next waits until the user has read the error.
    bool dialFailed() const { return m_dial && m_dial->Failed; }
    // Everything a view shows, in one value.
    Snapshot snapshot() const;
    // Who began the last dial that ended (window, tray, command line, bus, automatic).
    TOrigin lastDialOrigin() const { return m_lastDialOrigin; }
    // The budget figures that the snapshot carries; set by the usage history's view.
    void setBudget(qint64 budgetSeconds, qint64 usedSeconds);
    // The link waits for the user: a box to be read, or the password.
    bool waitsForUser() const { return m_wait.has_value(); }

    // The one rule of what may be done now, for every door: nothing when the request may go
    // ahead, otherwise why it is refused. The buttons and menus take their state from it too.
    std::optional<TRequestResult> Refusal(TRequestKind kind, const QString& name = {}) const;
    // Carries out a request: refused at once, or run, its result told through the request.
    // A request that arrives while a box waits ends that wait: no request queues behind a box.
    void Submit(TLinkRequest* request);
    // The status panel's text.
    QString status() const;
    QString statusLine() const;

    // The engine, for readers of its state.
    const TConversation& Conversation() const { return m_conversation; }
    // For a caller that drives time itself (the engine's timers) or hands over reads.
    TConversation& Conversation() { return m_conversation; }
    const TLinkSession& Session() const { return m_session; }
    TLinkSession& Session() { return m_session; }
    TClientSocket* Socket() const { return Socket1; }
    bool IsOpen() const;

    // The socket's events, run as the socket runs them; for a caller that stands in for it.
    void Socket1Connect();
    void Socket1Read();
    void Socket1Disconnect();
    void Socket1Error(int& errorCode);
    // The read handling for the bytes of one read: cut into lines, echoed, logged, handled.
    void HandleReceived(std::string_view bytes);
    // The poll timer's tick.
    void Timer1Timer();

    // The connection closes to exit: the disconnect runs inside this call. False when no
    // connection was open. A password typed for this run is forgotten.
    bool CloseToExit();
    // The owner goes: nothing more is reported, an attempt is given up, the state is as at start.
    void Shutdown();

public slots:
    // To the server and port of the options; a port text that is no number is refused with an
    // error box. `origin` says who asked, and so whether boxes are shown for the login.
    void connectToServer(TOrigin origin = TOrigin::Window);
    // The options' server and port become these, and the attempt starts.
    void connectToServer(const QString& host, int port);
    // The user's Disconnect: a password typed for this run is forgotten with the connection.
    void disconnectFromServer();
    // Empty: the selected connection. Through the one rule, as a request of `origin`.
    void dial(const QString& name = {}, TOrigin origin = TOrigin::Window);
    void hangUp(TOrigin origin = TOrigin::Window);
    // A box shown with a nonzero wait has been closed: the link goes on.
    void answerBox(quint64 wait);
    // The password prompt's answer; nothing: cancelled.
    void answerPassword(const std::optional<std::string>& password);
    void setDialLocked(bool locked);
    void setHangUpLocked(bool locked);
    void refresh();
    // The Debug page's Send: an empty line sends the command in flight once more.
    void sendCommand(const QByteArray& line);
    void requestVersion();
    void requestClients();
    void requestHistory();
    void requestLicense();
    // Empty: the selected connection.
    void requestConnectionInfo(const QString& name = {});
    void setSelectedConnection(int index);
    void setDefaultConnection(int index);

signals:
    void serverStateChanged(LinkClient::ServerState state);
    void serverChanged(const QString& server);
    void linkStateChanged(LinkClient::LinkState state);
    void connectionChanged(const QString& connection);
    void connectTextChanged(const QString& text);
    void speedChanged(const QString& speed);
    void onlineTimeChanged();
    void connectionsChanged(const QStringList& connections);
    void selectedConnectionChanged(int index);
    void defaultConnectionChanged(int index);
    void dialLockedChanged(bool locked);
    void hangUpLockedChanged(bool locked);
    void dialingChanged();
    void statusChanged(const QString& text);
    // The snapshot has changed; emitted once for the changes that come together.
    void snapshotChanged(const LinkClient::Snapshot& snapshot);
    // Every read that is echoed ends here, with its last line, also when it repeats the last.
    void statusLineChanged(const QString& line);

    // The socket's own events, after the link has handled them: a view shows the connected or
    // the disconnected state (a failed host lookup also ends with disconnected).
    void connected();
    void disconnected();

    // The Debug page's text: one or more lines; echoCleared empties the page.
    void echo(const QString& text);
    void echoCleared();
    // A line written to the activity log (emitted only while something listens).
    void logLine(const QString& line);
    // A box of the given kind is asked for; a view shows it without waiting. With a nonzero
    // `wait` the link holds what follows until the view calls answerBox(wait); a box whose
    // wait has ended (the connection went) is only a notice, and answering it does nothing.
    void errorShown(const QString& text, quint64 wait);
    void informationShown(const QString& text, quint64 wait);
    void viewerText(const QString& caption, const QString& text);
    // Worth a desktop notification: a link change, a dial given up.
    void notice(const QString& text);
    // The lock report of "LINFO": a lock button reported down disables its command.
    void locksReported();
    // The enabled server commands follow from the state now; `connected` as their rule takes it.
    void commandStatesChanged(bool connected);
    // The server refused the user name and password; told before the box that says so.
    void loginRefused();
    // A pending dial wants the window back from the notification area.
    void restoreRequested();
    // An attempt failed before a connection was made.
    void connectFailed(const QString& error);
    // The connection went without being asked to: the peer closed it or it failed. Not for
    // a Disconnect, the close at exit or the close after a hang-up.
    void connectionLost();
    // A dial ended: up through the connection it dialed, or not, with the text why.
    void dialFinished(bool up, const QString& text);

private:
    class Engine;
    friend class Engine;
    // The session is the link's own part: it sets the state that its handlers decide.
    friend class TLinkSession;

    // The user, or the request behind the command, is told `text`. For the user a box opens and
    // the conversation holds until it is answered; `then` runs once it is (at once for a request).
    void Tell(bool error, const std::string& text, TLinkRequest* request,
              std::function<void()> then = {});
    // A box that waits for nothing.
    void ShowError(const std::string& text);
    // The login needs the password: asked of the request or the user, the login held meanwhile.
    void AskPassword(TLinkRequest* request);
    // The user's wait is over: `resume` runs what follows, otherwise it is dropped (the
    // connection went).
    void EndWait(bool resume);
    void ShowViewer(const TViewerText& shown);
    void AddConnections(const TStringList& names, int selected);
    void ShowLocks(const TLockReport& locks);
    void ShowLinkUp(const std::string& connection, const std::string& speed);
    // No link: no connection, time or speed.
    void ShowLinkDown();
    void ShowLinkState(const std::string& state);
    void ShowOnlineTime(const std::string& text);
    // Starts the poll unless it runs already.
    void StartPoll();
    void StopPoll();
    void CloseConnection();
    void Notice(const std::string& text);
    // The dial under way ends; its request learns how.
    void FinishDial(TRequestResult result);
    // Requests waiting for the login or the connection end with `result`.
    void FinishConnectRequests(const TRequestResult& result);
    void FinishHangUpRequests(const TRequestResult& result);
    void FinishAllRequests(const TRequestResult& result);
    // The first report of the link after a login, or the link seen down or up: requests that
    // waited for it go on.
    void LinkReported(bool up, const std::string& connection);
    // Starts the dial of the request or the window, the one rule already passed.
    void StartDial(const QString& name, TLinkRequest* request, TOrigin origin);
    // For the session's handlers: the standing request's dial, the dial's end, the requests
    // behind the command in flight.
    void StartStandingDial();
    bool DialCancelled() const { return m_dialRun && m_dialRun->Cancelled; }
    void DialGaveUp(const TStringList& errors);
    void DialAnswered();
    TLinkRequest* DialRequest() const { return m_dialRun ? m_dialRun->Request.data() : nullptr; }
    TLinkRequest* HangUpRequest() const;
    void HangUpRefused(const std::string& error);
    // The login: a password typed for this run that a reconnect may use again; the refusal.
    bool PasswordAtHand() const;
    void LoginWasRefused();
    std::string RefusedLoginText() const;
    void WipeTypedPassword();
    // The snapshot is to be announced when the event loop turns.
    void Changed();
    void AnnounceSnapshot();

    // Runs an entry from the event loop; a failure leaving it is reported, never thrown on.
    void Guard(const std::function<void()>& handler);
    void ReportFailure(const std::string& text);

    // The attempt itself: may fail with an exception, which the callers report.
    // Gives the reason when the attempt cannot start (a port that is no number).
    std::optional<std::string> StartAttempt(TOrigin origin);
    // A lock button's click: the property at once, then the command.
    void SetLock(bool& lock, void (LinkClient::*changed)(bool), std::string_view what, bool locked);

    void Log(const std::string& message);
    void SetStatus(const std::string& text);
    void SetServerState(ServerState state);
    void SetLinkState(LinkState state);
    void SetConnectText(const std::string& text);
    void SetSpeed(const std::string& speed);
    void SetConnection(const std::string& connection);
    void SetOnlineTime(const std::string& text, int seconds);
    void SetDialing(const std::optional<TDialProgress>& dial);
    void ClearConnections();

    TClientSocket* Socket1 = nullptr;
    std::unique_ptr<Engine> m_engine;
    TConversation& m_conversation;
    TLinkSession& m_session;
    QTimer* m_poll;
    TActivityLog* m_log = nullptr;
    ILinkPrompt* m_prompt = nullptr;
    std::unique_ptr<ILinkTransport> m_socketTransport;
    // The socket's transport or a stand-in; never null.
    ILinkTransport* m_transport = nullptr;
    Options m_options;

    ServerState m_serverState = ServerState::NotConnected;
    QString m_server;
    LinkState m_linkState = LinkState::Unknown;
    std::string m_connection;
    std::string m_connectText;
    std::string m_speed;
    std::string m_onlineTime;
    int m_onlineSeconds = -1;
    TStringList m_connections;
    int m_selected = -1;
    int m_defaultConn = -1;
    bool m_dialLocked = false;
    bool m_hangUpLocked = false;
    std::optional<TDialProgress> m_dial;
    std::string m_status;
    std::string m_statusLine;
    bool m_shutDown = false;
    bool m_lost = false; // the socket lost its connection

    QPointer<TReconnect> m_reconnect;
    TOrigin m_attemptOrigin = TOrigin::Window;
    // The user's answer that the link waits for; one at a time.
    struct TUserWait
    {
        quint64 Id = 0;
        bool Password = false;
        QPointer<TLinkRequest> Request; // asked of a request rather than the user
        std::function<void()> Then;
    };
    std::optional<TUserWait> m_wait;
    quint64 m_lastWait = 0;
    // A password typed for this run, used again by a reconnect's login.
    bool m_typedForRun = false;
    // The dial under way, from its request (or the window's click) to the link seen up through
    // it, or its last attempt.
    struct TDialRun
    {
        QPointer<TLinkRequest> Request;
        TOrigin Origin = TOrigin::Window;
        QString Name;             // empty: the selection
        std::string Connection;   // what the DIAL named
        bool AwaitsLogin = false; // waits for the first report of the link
        bool AwaitsLink = false;  // succeeded: waits for the link to be seen up
        bool Cancelled = false;   // a hang-up came: no more attempts
    };
    std::optional<TDialRun> m_dialRun;
    QList<QPointer<TLinkRequest>> m_connectRequests;
    QList<QPointer<TLinkRequest>> m_hangUpRequests;
    QPointer<TLinkRequest> m_loginRequest; // the request whose connect runs the login
    Snapshot m_announced;
    bool m_announcePending = false;
    TOrigin m_lastDialOrigin = TOrigin::Window;
    qint64 m_budgetSeconds = -1;
    qint64 m_budgetUsedSeconds = 0;
};

using TLinkSnapshot = LinkClient::Snapshot;
