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
    m_listed = false;
    m_conversation.BeginAttempt();
    FLinkState.clear();
}

std::string TLinkSession::SocketError(int& errorCode)
{
    const int code = errorCode;
    errorCode = 0;
    if (code == kConnectionRefused) {
        m_conversation.AttemptFailed();
        m_link.SetStatus("ERROR Connecting.");
        return "Error Trying to Connect to Server! \rMake sure the server is running.";
    }
    const std::string number = std::to_string(code);
    m_link.SetStatus("WINSOCK ERROR: " + number);
    m_link.StopPoll();
    m_conversation.ClearQueue();
    return "Winsock Error Number: " + number;
}

void TLinkSession::Poll()
{
    FConnectSequence = false;
    m_conversation.Poll();
}

void TLinkSession::Dial()
{
    FDialAttempts = 1;
    const std::string selected = m_link.selectedBytes();
    m_conversation.SendCommand(DialCommand(selected));
    ShowDialWaiting(selected);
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
    // Without a saved password the login waits for it (PasswordAnswered goes on), unless one
    // typed for this run may be used again.
    if (!m_link.options().SavePassword && !m_link.PasswordAtHand()) {
        m_link.AskPassword(m_link.m_loginRequest);
        return;
    }
    PasswordAnswered(false);
}

void TLinkSession::PasswordAnswered(bool cancelled)
{
    // A cancelled prompt leaves the password held as it was, and sends none.
    TLoginInputs in = LoginInputs();
    in.PromptCancelled = cancelled;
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
    FConnectSequence = true;
    const std::string next = NextLoginCommand(TLoginStep::Auth, LoginInputs());
    if (LoginRefused(Reply())) {
        // The request that began the login hears of it, not the window.
        TLinkRequest* const request = m_link.m_loginRequest;
        m_link.LoginWasRefused();
        m_link.Tell(true, m_link.RefusedLoginText(), request, [this, next] { FollowUp(next); });
        return;
    }
    FollowUp(next);
}

void TLinkSession::ListReply()
{
    m_listed = true;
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
        if (stat.Dial && !m_link.dialing()) {
            // The standing request dials as a click of the window would; a dial of its own
            // already under way is not doubled.
            m_link.StartStandingDial();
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
    m_link.LinkReported(stat.Up, stat.Connection);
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
    const TStringList& reply = Reply();
    const std::string selected = m_link.selectedBytes();
    // Asked for before the dial's end lets its request go.
    TLinkRequest* const request = m_link.DialRequest();
    // A reply that came while nothing was in flight is no attempt of any dial.
    if (!m_conversation.AnswersHead()) {
        std::vector<std::string> errors;
        for (const std::string& line : reply)
            if (line.find("ERROR") != std::string::npos)
                errors.push_back(line);
        if (!errors.empty())
            m_link.ShowError(ErrorsText(errors));
        return;
    }
    const int redialTotal = m_link.options().RedialTotal;
    // A hang-up asked during the dial ends its redials.
    const int total = m_link.DialCancelled() ? 0 : redialTotal;
    const TDialDecision dial = DecideDial(reply, FDialAttempts, total, selected);
    const bool again = !dial.Succeeded && !dial.Next.empty();
    if (again && !dial.Errors.empty()) {
        // The next attempt waits until the user has read why this one failed: the line says
        // that this one failed, not that the next one runs.
        TDialProgress failed = DialProgress(selected, FDialAttempts, redialTotal);
        failed.Failed = true;
        m_link.SetDialing(failed);
    }
    FDialAttempts = dial.Attempts;
    if (!again) {
        m_link.SetDialing(std::nullopt);
        if (!dial.Succeeded) {
            m_link.Notice(dial.Errors.empty() ? "Dial failed"
                                              : "Dial failed: " + dial.Errors.back());
            m_link.DialGaveUp(dial.Errors);
        } else {
            m_link.DialAnswered();
        }
    }
    const std::string next = dial.Next;
    auto then = [this, next, again, selected] {
        if (next.empty())
            return;
        FollowUp(next);
        if (again)
            ShowDialWaiting(selected);
    };
    if (dial.Errors.empty()) {
        then();
        return;
    }
    m_link.Tell(true, ErrorsText(dial.Errors), request, then);
}

void TLinkSession::TellErrorOfLineZero(TLinkRequest* request, const std::string& next)
{
    const std::optional<std::string> error = ErrorOfLineZero(Reply());
    if (!error) {
        FollowUp(next);
        return;
    }
    m_link.Tell(true, *error, request, [this, next] { FollowUp(next); });
}

void TLinkSession::KillReply()
{
    if (m_link.options().DisconnectOnKills)
        FDisconnectAfterKill = true;
    TLinkRequest* request = m_link.HangUpRequest();
    if (const std::optional<std::string> error = ErrorOfLineZero(Reply()); error && request)
        m_link.HangUpRefused(*error);
    TellErrorOfLineZero(request, "STAT");
}

void TLinkSession::LockReply()
{
    TellErrorOfLineZero(nullptr, "LINFO");
}

void TLinkSession::VersionReply()
{
    m_link.Tell(false, VersionMessage(m_link.options().VersionText, Reply()), nullptr);
}

void TLinkSession::WhoReply()
{
    m_link.Tell(false, ClientsMessage(Reply()), nullptr);
}

void TLinkSession::ShowOutput()
{
    m_link.ShowViewer(OutputViewerText(m_conversation.CurrentCommand().RoutedText(), Reply()));
}
