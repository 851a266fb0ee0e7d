#pragma once

#include "Conversation.h"
#include "Replies.h"
#include "common/Common.h"

#include <cstdint>
#include <optional>
#include <string>

// What the session reads of the window's controls when a reply or a request needs it.
struct TSessionControls
{
    bool UseAuthentication = false;
    bool SavePassword = false;
    bool AutoDial = false;
    bool RestoreForDials = false;
    bool DisconnectOnKills = false;
    std::string User;
    std::string Password;
    std::string VersionText;
    std::string Selected; // the selected connection; empty for none
    int ConnectionCount = 0;
    int DefaultConn = -1;
    int RedialTotal = 0;
};

// The window as the link session sees it: the controls it reads, and setters that show what
// the session decided. None of them decides anything.
class ISessionView
{
public:
    virtual ~ISessionView() = default;
    virtual TSessionControls Controls() const = 0;
    // The password prompt; nothing when it is cancelled.
    virtual std::optional<std::string> PromptPassword() = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    virtual void ShowViewer(const TViewerText& shown) = 0;
    // The status panel alone, without the tray's tip.
    virtual void ShowStatusPanel(const std::string& text) = 0;
    virtual void AddConnections(const TStringList& names, int selected) = 0;
    virtual void ShowLocks(const TLockReport& locks) = 0;
    virtual void ShowConnectPanel(const std::string& text) = 0;
    // The link is up on `connection` (selected when listed) at `speed`.
    virtual void ShowLinkUp(const std::string& connection, const std::string& speed) = 0;
    // The link is down: no time, no speed.
    virtual void ShowLinkDown() = 0;
    virtual void ShowLinkState(const std::string& state) = 0;
    virtual void ShowOnlineTime(const std::string& text) = 0;
    virtual void UpdateCommandStates(bool connected) = 0;
    virtual void RestoreFromTray() = 0;
    // Starts the poll unless it runs already; stops it.
    virtual void StartPoll() = 0;
    virtual void StopPoll() = 0;
    // The connect button goes up after a refused attempt.
    virtual void ConnectFailed() = 0;
    // Starts a connection attempt to the server and port in the boxes.
    virtual void Connect() = 0;
    virtual void CloseConnection() = 0;
    // A dial waits for its reply; nothing: no dial waits.
    virtual void ShowDialing(const std::optional<TDialProgress>& dial) = 0;
    // Something the user would want to know while not looking: a link change, a dial given up.
    virtual void Notice(const std::string& text) = 0;
    // The last attempt of a dial has ended: up, or with the server's error lines. Told before
    // the error boxes, which may wait for the user.
    virtual void DialFinished(bool /*up*/, const TStringList& /*errors*/) {}
};

// The state of one session with the dial server beyond the command queue: the login, the
// link's state and time, and the dial requests, with the reply handlers that keep it. Each
// handler decides through the functions of Replies.h, then has the view show the result and
// the conversation queue what follows.
class TLinkSession
{
public:
    TLinkSession(TConversation& conversation, ISessionView& view)
        : m_conversation(conversation), m_view(view)
    {}
    TLinkSession(const TLinkSession&) = delete;
    TLinkSession& operator=(const TLinkSession&) = delete;

    // Runs the handler that a finished reply was routed to.
    void RunReplyHandler(TReplyHandler handler);

    // A connection attempt starts: the login runs, the link state is unknown.
    void BeginAttempt();
    // A socket error; `errorCode` is handled here and set to 0.
    void SocketError(int& errorCode);
    // The poll tick: the connect sequence is over.
    void Poll();
    // Dial now when connected; otherwise at the first reply that shows the link down.
    void Dial();
    // No dial request and no hang-up request is standing.
    void ForgetRequests();

    void GreetingReply();
    void UserReply();
    void PassReply();
    void AuthReply();
    void ListReply();
    void StatReply();
    void DialReply();
    void KillReply();
    void LockReply();
    void LockInfoReply();
    void TimeReply();
    void VersionReply();
    void WhoReply();
    void ShowOutput();
    void CTimeReply();

    bool FConnectSequence = false;
    int32_t FLinkTimeBase = 0;
    int32_t FLinkSeconds = 0;
    std::string FLinkState;
    int32_t FDialAttempts = 0;
    bool FDialPending = false;
    bool FDisconnectAfterKill = false;

private:
    TLoginInputs LoginInputs(const TSessionControls& controls) const;
    const TStringList& Reply() const { return m_conversation.ReplyLines(); }
    void FollowUp(const std::string& command) { m_conversation.FollowUp(command); }
    void ShowErrorOfLineZero();
    // The dial just sent waits for its reply; `controls` were read when it was queued.
    void ShowDialWaiting(const TSessionControls& controls);

    TConversation& m_conversation;
    ISessionView& m_view;
};
