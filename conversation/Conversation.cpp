#include "Conversation.h"

#include "Limits.h"
#include "Replies.h"

#include <algorithm>

namespace {

// Clears a flag however the scope is left.
struct TFlagScope
{
    explicit TFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;
    bool& m_flag;
};

} // namespace

TConversation::TConversation(IConversationLink& link, IConversationView& view, QObject* parent)
    : QObject(parent), m_link(link), m_view(view)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (EventGuard)
            EventGuard([this] { QuietTimeOver(); });
        else
            QuietTimeOver();
    });
}

void TConversation::BeginAttempt()
{
    FCurrentCommand = {TCommand::TKind::Connect, {}, false};
    FCommandQueue.assign(1, FCurrentCommand);
    m_reader.Reset();
    m_quiet.stop();
    ++m_attempts;
    ++m_epoch;
}

void TConversation::AttemptFailed()
{
    if (!FCommandQueue.empty() && FCommandQueue.front().Is(TCommand::TKind::Connect))
        FCommandQueue.erase(FCommandQueue.begin());
}

void TConversation::ConnectionClosed()
{
    ++m_epoch;
    m_quiet.stop();
    AttemptFailed();
    // Nothing reads what the closed connection sent any more: its memory goes now.
    ClearReply();
    FReplyLines.shrink_to_fit();
    FReadLines = TStringList();
    m_reader.Reset();
}

void TConversation::MarkClosing()
{
    FCurrentCommand = {TCommand::TKind::Close, {}, false};
}

void TConversation::Reset()
{
    ClearReply();
    FReadLines.clear();
    FCommandQueue.clear();
    FCurrentCommand = {};
    m_reader.Reset();
    m_quiet.stop();
    ++m_epoch;
}

TStringList TConversation::QueueTexts() const
{
    TStringList texts;
    for (const TCommand& command : FCommandQueue)
        texts.push_back(command.Name());
    return texts;
}

void TConversation::EchoCommand(TCommand& command)
{
    const TCommandEcho echo = EchoForCommand(command.RoutedText());
    command.Echoed = true;
    if (!echo.Shown)
        return;
    m_view.Echo(echo.Memo);
    m_view.Log(echo.Log);
}

void TConversation::SendCommand(const std::string& command)
{
    const bool given = !command.empty();
    if (given) {
        FCommandQueue.push_back(TCommand::Line(command));
        if (FCommandQueue.size() > 1) {
            // It waits behind the command in flight. Without a connection, and with no attempt
            // running that it could wait for, it is shown now: it will never be sent.
            if (!m_link.IsOpen() && !FCommandQueue.front().Is(TCommand::TKind::Connect))
                EchoCommand(FCommandQueue.back());
            return;
        }
    }
    // Nothing queued, or the greeting still awaited: there is nothing to send.
    if (FCommandQueue.empty() || FCommandQueue.front().Is(TCommand::TKind::Connect))
        return;
    TCommand& head = FCommandQueue.front();
    FCurrentCommand = TCommand::Line(std::string(TrimControls(head.Text)));
    if (m_link.IsOpen()) {
        EchoCommand(FCurrentCommand);
    } else if (given && !head.Echoed) {
        // Given without a connection: shown and logged, not sent; it stays at the head.
        EchoCommand(FCurrentCommand);
        head.Echoed = true;
    }
    ClearReply();
    if (m_link.IsOpen())
        m_link.Send(FCurrentCommand.Text + "\r\n");
}

void TConversation::FollowUp(const std::string& command)
{
    if (m_handlingReply && m_handlerEpoch != m_epoch)
        return; // the conversation it belonged to has ended
    SendCommand(command);
}

void TConversation::Poll()
{
    if (FCommandQueue.empty())
        SendCommand("STAT");
}

void TConversation::Received(std::string_view bytes)
{
    const uint64_t epoch = m_epoch;
    do {
        const size_t taken = m_reader.Read(bytes, FReadLines);
        bytes.remove_prefix(taken);
        if (!FReadLines.empty())
            HandleRead();
        // A handler that closed the connection leaves the rest of the read unread.
    } while (!bytes.empty() && epoch == m_epoch);
    if (epoch == m_epoch && m_reader.HoldsReady())
        m_quiet.start();
    else
        m_quiet.stop();
}

void TConversation::QuietTimeOver()
{
    m_reader.TakeHeldReady(FReadLines);
    if (!FReadLines.empty())
        HandleRead();
}

void TConversation::HandleRead()
{
    if (!IsPollCommand(FCurrentCommand.RoutedText())) {
        // One batch per read, however many lines it holds; lines that the page would drop
        // again at once are not added at all.
        const auto first = FReadLines.size() > size_t{kMaxEchoLines}
                               ? FReadLines.end() - kMaxEchoLines
                               : FReadLines.begin();
        m_view.Echo(ShownLines(first, FReadLines.end()));
        for (const std::string& line : FReadLines)
            m_view.Log("READ: " + line);
        m_view.ShowStatus(FReadLines.back());
    }
    HandleReply();
}

void TConversation::AppendToReply()
{
    for (const std::string& line : FReadLines) {
        if (m_replyBytes + line.size() <= kMaxReplyBytes) {
            m_replyBytes += line.size() + 1;
            FReplyLines.push_back(line);
        } else {
            // Past the bound only the latest line is kept, in the last place, so that the
            // reply's end is still seen.
            if (!m_replyCut)
                FReplyLines.emplace_back();
            m_replyCut = true;
            FReplyLines.back() = line;
        }
    }
}

void TConversation::HandleReply()
{
    AppendToReply();
    // A reply that completes while a handler waits in a box is text the server sent unasked:
    // it is kept, but routed only once.
    if (m_handlingReply || !IsReplyComplete(FReplyLines, m_reader))
        return;
    const uint64_t epoch = m_epoch;
    {
        const TFlagScope handling(m_handlingReply);
        m_handlerEpoch = epoch;
        const TReplyHandler handler = FCurrentCommand.Is(TCommand::TKind::Connect)
                                          ? TReplyHandler::Greeting
                                          : RouteReply(FCurrentCommand.RoutedText());
        m_view.RunReplyHandler(handler);
    }
    // A connection closed or a new attempt made while the handler waited ends this reply's
    // business: nothing more is sent on its behalf.
    if (epoch != m_epoch)
        return;
    if (!FCommandQueue.empty())
        FCommandQueue.erase(FCommandQueue.begin());
    if (!FCommandQueue.empty())
        SendCommand();
}

void TConversation::ClearReply()
{
    FReplyLines.clear();
    m_replyBytes = 0;
    m_replyCut = false;
}
