#include "Session.h"

#include "Limits.h"
#include "LinkClient.h"
#include "platform/Memory.h"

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
        m_link.ShowError("Error Trying to Connect to Server! \rMake sure the server is running.");
        m_link.SetStatus("ERROR Connecting.");
        return;
    }
    const std::string number = std::to_string(code);
    m_link.ShowError("Winsock Error Number: " + number);
    m_link.SetStatus("WINSOCK ERROR: " + number);
    m_link.StopPoll();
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
        const std::string selected = m_link.selectedBytes();
        m_conversation.SendCommand(DialCommand(selected));
        ShowDialWaiting(selected);
        return;
    }
    FDialPending = true;
    m_link.ConnectToServer();
}

void TLinkSession::ShowDialWaiting(const std::string& connection)
{
    m_link.SetDialing(DialProgress(connection, FDialAttempts, m_link.options().RedialTotal));
}

void TLinkSession::ForgetRequests()
{
    FDialPending = false;
    FDisconnectAfterKill = false;
}

TLoginInputs TLinkSession::LoginInputs() const
{
    const LinkClient::Options& controls = m_link.options();
    TLoginInputs in;
    in.ConnectSequence = FConnectSequence;
    in.UseAuthentication = controls.UseAuthentication;
    in.User = controls.User;
    in.Password = controls.Password;
    return in;
}

void TLinkSession::GreetingReply()
{
    if (const std::string next = NextLoginCommand(TLoginStep::Greeting, LoginInputs());
        !next.empty())
        FollowUp(next);
}

void TLinkSession::UserReply()
{
    TLoginInputs in = LoginInputs();
    if (!m_link.options().SavePassword) {
        // A cancelled prompt leaves the password held as it was.
        const std::optional<std::string> typed = m_link.PromptPassword();
        in.PromptCancelled = !typed;
        if (typed)
            in.Password = *typed;
    }
    std::string next = NextLoginCommand(TLoginStep::User, in);
    FollowUp(next);
    WipeText(next);
    WipeText(in.Password);
}

void TLinkSession::PassReply()
{
    FollowUp(NextLoginCommand(TLoginStep::Pass, LoginInputs()));
}

void TLinkSession::AuthReply()
{
    if (LoginRefused(Reply())) {
        emit m_link.loginRefused();
        m_link.ShowError("Problem Authenticating your username/passwd!\n\nCheck the user name and "
                         "password on the Config page, then press Connect.");
    }
    FollowUp(NextLoginCommand(TLoginStep::Auth, LoginInputs()));
    FConnectSequence = true;
}

void TLinkSession::ListReply()
{
    const int count = int(m_link.connectionBytes().size());
    const size_t room = size_t(kMaxConnections - std::min(count, kMaxConnections));
    size_t tooLong = 0;
    const TStringList names = ListedConnections(Reply(), room, &tooLong);
    if (tooLong > 0)
        m_link.Log(std::to_string(tooLong) + " connection name(s) longer than " +
                   std::to_string(kMaxConnectionName) + " bytes not listed");
    // A selection made here is not the user's choice: the default connection stays as it is.
    m_link.AddConnections(names,
                          ListSelection(m_link.defaultConnection(), count + int(names.size())));
    emit m_link.commandStatesChanged(true);
    if (const std::string next = NextLoginCommand(TLoginStep::List, LoginInputs()); !next.empty())
        FollowUp(next);
}

void TLinkSession::LockInfoReply()
{
    // A report only ever sets a lock button down, and it is no click: nothing is sent.
    if (const std::optional<TLockReport> locks = ParseLockInfo(Reply()))
        m_link.ShowLocks(*locks);
    FollowUp("STAT");
}

void TLinkSession::StatReply()
{
    const LinkClient::Options& controls = m_link.options();
    TStatInputs in;
    in.LinkState = FLinkState;
    in.ConnectSequence = FConnectSequence;
    in.AutoDial = controls.AutoDial;
    in.DialPending = FDialPending;
    in.DisconnectAfterKill = FDisconnectAfterKill;
    in.RestoreForDials = controls.RestoreForDials;
    const TStatDecision stat = DecideStat(Reply(), in);
    m_link.SetConnectText(stat.ConnectPanel);
    if (stat.Up) {
        m_link.ShowLinkUp(stat.Connection, stat.Speed);
        FollowUp(stat.Next);
    } else {
        m_link.ShowLinkDown();
        m_conversation.ForgetCurrentCommand();
        m_link.StartPoll();
        FDialPending = stat.DialPending;
        if (stat.Dial) {
            FDialAttempts = 1;
            const std::string selected = m_link.selectedBytes();
            FollowUp(DialCommand(selected));
            ShowDialWaiting(selected);
        }
        if (stat.Restore)
            emit m_link.restoreRequested();
        if (stat.Disconnect) {
            m_link.StopPoll();
            m_link.CloseConnection();
            return; // the disconnected state stays as the close left it
        }
    }
    if (stat.IconChanges) {
        // The first report of a connection is no change.
        if (!FLinkState.empty())
            m_link.Notice(stat.Up ? "Link up via " + stat.Connection : "Link down");
        FLinkState = stat.State;
        m_link.ShowLinkState(stat.State);
    }
    emit m_link.commandStatesChanged(true);
}

void TLinkSession::TimeReply()
{
    FLinkTimeBase = ReplyNumber(LineZero(Reply()));
    FollowUp("CTIME");
}

void TLinkSession::CTimeReply()
{
    FLinkSeconds = ReplyNumber(LineZero(Reply()));
    m_link.ShowOnlineTime(OnlineTimeText(FLinkTimeBase, FLinkSeconds));
    m_link.StartPoll();
}

void TLinkSession::DialReply()
{
    const std::string selected = m_link.selectedBytes();
    const int redialTotal = m_link.options().RedialTotal;
    const TDialDecision dial = DecideDial(Reply(), FDialAttempts, redialTotal, selected);
    const bool again = !dial.Succeeded && !dial.Next.empty();
    if (again && !dial.Errors.empty()) {
        // The boxes wait for the user before the next attempt goes out: the line says that
        // this one failed, not that the next one runs.
        TDialProgress failed = DialProgress(selected, FDialAttempts, redialTotal);
        failed.Failed = true;
        m_link.SetDialing(failed);
    }
    FDialAttempts = dial.Attempts;
    if (!again) {
        m_link.SetDialing(std::nullopt);
        if (!dial.Succeeded)
            m_link.Notice(dial.Errors.empty() ? "Dial failed"
                                              : "Dial failed: " + dial.Errors.back());
        m_link.DialFinished(dial.Succeeded, dial.Errors);
    }
    // The boxes wait in loops of their own; the selection for a redial is read before them.
    for (const std::string& error : dial.Errors)
        m_link.ShowError(error);
    if (!dial.Next.empty()) {
        FollowUp(dial.Next);
        // Unless the connection went while the boxes waited.
        if (again && m_conversation.LinkOpen())
            ShowDialWaiting(selected);
    }
}

void TLinkSession::ShowErrorOfLineZero()
{
    if (const std::optional<std::string> error = ErrorOfLineZero(Reply()))
        m_link.ShowError(*error);
}

void TLinkSession::KillReply()
{
    ShowErrorOfLineZero();
    if (m_link.options().DisconnectOnKills)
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
    m_link.ShowInformation(VersionMessage(m_link.options().VersionText, Reply()));
}

void TLinkSession::WhoReply()
{
    m_link.ShowInformation(ClientsMessage(Reply()));
}

void TLinkSession::ShowOutput()
{
    m_link.ShowViewer(OutputViewerText(m_conversation.CurrentCommand().RoutedText(), Reply()));
}
