#include "Session.h"

#include "Limits.h"

#include <algorithm>
#include <iterator>

namespace {

// The socket layer's code for a connection the server refused.
constexpr int kConnectionRefused = 10061;

} // namespace

void TLinkSession::RunReplyHandler(TReplyHandler handler)
{
    using THandler = void (TLinkSession::*)();
    // In the order of TReplyHandler.
    static constexpr THandler kHandlers[] = {
        nullptr,
        &TLinkSession::GreetingReply,
        &TLinkSession::UserReply,
        &TLinkSession::PassReply,
        &TLinkSession::AuthReply,
        &TLinkSession::ListReply,
        &TLinkSession::StatReply,
        &TLinkSession::DialReply,
        &TLinkSession::KillReply,
        &TLinkSession::LockReply,
        &TLinkSession::LockReply, // unlock
        &TLinkSession::LockInfoReply,
        &TLinkSession::TimeReply,
        &TLinkSession::VersionReply,
        &TLinkSession::WhoReply,
        &TLinkSession::ShowOutput,
        &TLinkSession::CTimeReply,
    };
    static_assert(std::size(kHandlers) == size_t(TReplyHandler::CTime) + 1);
    if (const THandler run = kHandlers[size_t(handler)])
        (this->*run)();
}

void TLinkSession::BeginAttempt()
{
    FConnectSequence = true;
    m_conversation.BeginAttempt();
    FLinkState.clear();
}

void TLinkSession::SocketError(int& errorCode)
{
    const int code = errorCode;
    errorCode = 0;
    if (code == kConnectionRefused) {
        m_conversation.AttemptFailed();
        m_view.ConnectFailed();
        m_view.ShowError("Error Trying to Connect to Server! \rMake sure the server is running.");
        m_view.ShowStatusPanel("ERROR Connecting.");
        return;
    }
    const std::string number = std::to_string(code);
    m_view.ShowError("Winsock Error Number: " + number);
    m_view.ShowStatusPanel("WINSOCK ERROR: " + number);
    m_view.StopPoll();
    m_conversation.ClearQueue();
}

void TLinkSession::Poll()
{
    FConnectSequence = false;
    m_conversation.Poll();
}

void TLinkSession::Dial()
{
    if (m_conversation.LinkOpen()) {
        FDialAttempts = 1;
        const TSessionControls controls = m_view.Controls();
        m_conversation.SendCommand(DialCommand(controls.Selected));
        ShowDialWaiting(controls);
        return;
    }
    FDialPending = true;
    m_view.Connect();
}

void TLinkSession::ShowDialWaiting(const TSessionControls& controls)
{
    m_view.ShowDialing(DialProgress(controls.Selected, FDialAttempts, controls.RedialTotal));
}

void TLinkSession::ForgetRequests()
{
    FDialPending = false;
    FDisconnectAfterKill = false;
}

TLoginInputs TLinkSession::LoginInputs(const TSessionControls& controls) const
{
    TLoginInputs in;
    in.ConnectSequence = FConnectSequence;
    in.UseAuthentication = controls.UseAuthentication;
    in.User = controls.User;
    in.Password = controls.Password;
    return in;
}

void TLinkSession::GreetingReply()
{
    if (const std::string next =
            NextLoginCommand(TLoginStep::Greeting, LoginInputs(m_view.Controls()));
        !next.empty())
        FollowUp(next);
}

void TLinkSession::UserReply()
{
    TLoginInputs in = LoginInputs(m_view.Controls());
    if (!m_view.Controls().SavePassword) {
        // A cancelled prompt leaves the password held as it was.
        const std::optional<std::string> typed = m_view.PromptPassword();
        in.PromptCancelled = !typed;
        if (typed)
            in.Password = *typed;
    }
    FollowUp(NextLoginCommand(TLoginStep::User, in));
}

void TLinkSession::PassReply()
{
    FollowUp(NextLoginCommand(TLoginStep::Pass, LoginInputs(m_view.Controls())));
}

void TLinkSession::AuthReply()
{
    if (LoginRefused(Reply()))
        m_view.ShowError("Problem Authenticating your username/passwd!");
    FollowUp(NextLoginCommand(TLoginStep::Auth, LoginInputs(m_view.Controls())));
    FConnectSequence = true;
}

void TLinkSession::ListReply()
{
    const TSessionControls controls = m_view.Controls();
    const size_t room =
        size_t(kMaxConnections - std::min(controls.ConnectionCount, kMaxConnections));
    const TStringList names = ListedConnections(Reply(), room);
    // A selection made here is not the user's choice: the default connection stays as it is.
    m_view.AddConnections(
        names, ListSelection(controls.DefaultConn, controls.ConnectionCount + int(names.size())));
    m_view.UpdateCommandStates(true);
    if (const std::string next = NextLoginCommand(TLoginStep::List, LoginInputs(controls));
        !next.empty())
        FollowUp(next);
}

void TLinkSession::LockInfoReply()
{
    // A report only ever sets a lock button down, and it is no click: nothing is sent.
    if (const std::optional<TLockReport> locks = ParseLockInfo(Reply()))
        m_view.ShowLocks(*locks);
    FollowUp("STAT");
}

void TLinkSession::StatReply()
{
    const TSessionControls controls = m_view.Controls();
    TStatInputs in;
    in.LinkState = FLinkState;
    in.ConnectSequence = FConnectSequence;
    in.AutoDial = controls.AutoDial;
    in.DialPending = FDialPending;
    in.DisconnectAfterKill = FDisconnectAfterKill;
    in.RestoreForDials = controls.RestoreForDials;
    const TStatDecision stat = DecideStat(Reply(), in);
    m_view.ShowConnectPanel(stat.ConnectPanel);
    if (stat.Up) {
        m_view.ShowLinkUp(stat.Connection, stat.Speed);
        FollowUp(stat.Next);
    } else {
        m_view.ShowLinkDown();
        m_conversation.ForgetCurrentCommand();
        m_view.StartPoll();
        FDialPending = stat.DialPending;
        if (stat.Dial) {
            FDialAttempts = 1;
            FollowUp(DialCommand(controls.Selected));
            ShowDialWaiting(controls);
        }
        if (stat.Restore)
            m_view.RestoreFromTray();
        if (stat.Disconnect) {
            m_view.StopPoll();
            m_view.CloseConnection();
            return; // the disconnected state stays as the close left it
        }
    }
    if (stat.IconChanges) {
        // The first report of a connection is no change.
        if (!FLinkState.empty())
            m_view.Notice(stat.Up ? "Link up via " + stat.Connection : "Link down");
        FLinkState = stat.State;
        m_view.ShowLinkState(stat.State);
    }
    m_view.UpdateCommandStates(true);
}

void TLinkSession::TimeReply()
{
    FLinkTimeBase = ReplyNumber(LineZero(Reply()));
    FollowUp("CTIME");
}

void TLinkSession::CTimeReply()
{
    FLinkSeconds = ReplyNumber(LineZero(Reply()));
    m_view.ShowOnlineTime(OnlineTimeText(FLinkTimeBase, FLinkSeconds));
    m_view.StartPoll();
}

void TLinkSession::DialReply()
{
    const TSessionControls controls = m_view.Controls();
    const TDialDecision dial =
        DecideDial(Reply(), FDialAttempts, controls.RedialTotal, controls.Selected);
    FDialAttempts = dial.Attempts;
    if (!dial.Succeeded && !dial.Next.empty()) {
        ShowDialWaiting(controls);
    } else {
        m_view.ShowDialing(std::nullopt);
    }
    if (!dial.Succeeded && dial.Next.empty())
        m_view.Notice(dial.Errors.empty() ? "Dial failed" : "Dial failed: " + dial.Errors.back());
    if (dial.Succeeded || dial.Next.empty())
        m_view.DialFinished(dial.Succeeded, dial.Errors);
    // The boxes wait in loops of their own; the selection for a redial is read before them.
    for (const std::string& error : dial.Errors)
        m_view.ShowError(error);
    if (!dial.Next.empty())
        FollowUp(dial.Next);
}

void TLinkSession::ShowErrorOfLineZero()
{
    if (const std::optional<std::string> error = ErrorOfLineZero(Reply()))
        m_view.ShowError(*error);
}

void TLinkSession::KillReply()
{
    ShowErrorOfLineZero();
    if (m_view.Controls().DisconnectOnKills)
        FDisconnectAfterKill = true;
    FollowUp("STAT");
}

void TLinkSession::LockReply()
{
    ShowErrorOfLineZero();
    FollowUp("LINFO");
}

void TLinkSession::VersionReply()
{
    m_view.ShowInformation(VersionMessage(m_view.Controls().VersionText, Reply()));
}

void TLinkSession::WhoReply()
{
    m_view.ShowInformation(ClientsMessage(Reply()));
}

void TLinkSession::ShowOutput()
{
    m_view.ShowViewer(OutputViewerText(m_conversation.CurrentCommand().RoutedText(), Reply()));
}
