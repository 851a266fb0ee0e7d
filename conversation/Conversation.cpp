#include "Conversation.h"

#include "Limits.h"
#include "Replies.h"
#include "platform/Memory.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <iterator>

TConversation::TConversation(IConversationLink& link, IConversationView& view, QObject* parent)
    : QObject(parent), m_link(link), m_view(view)
{
    const auto guarded = [this](void (TConversation::*handler)()) {
        return [this, handler] {
            if (EventGuard)
                EventGuard([this, handler] { (this->*handler)(); });
            else
                (this->*handler)();
        };
    };
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, guarded(&TConversation::QuietTimeOver));
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, guarded(&TConversation::NextTurn));
}

void TConversation::BeginAttempt()
{
    FCurrentCommand = {TCommand::TKind::Connect, {}, false};
    FCommandQueue.assign(1, FCurrentCommand);
    DropReads();
    m_hold = THold::None;
    m_reader.Reset();
    m_quiet.stop();
    ++m_attempts;
}

void TConversation::AttemptFailed()
{
    if (!FCommandQueue.empty() && FCommandQueue.front().Is(TCommand::TKind::Connect))
        FCommandQueue.erase(FCommandQueue.begin());
}

void TConversation::ConnectionClosed()
{
    m_hold = THold::None;
    m_quiet.stop();
    AttemptFailed();
    // Nothing reads what the closed connection sent any more: its memory goes now.
    ClearReply();
    FReplyLines.shrink_to_fit();
    DropReads();
    m_reader.Reset();
}

void TConversation::DropReads()
{
    std::deque<std::string>().swap(m_reads);
    m_readAt = 0;
    FReadLines = TStringList();
    m_linesDone = 0;
    m_readOpen = false;
    m_nextTurn.stop();
}

void TConversation::StreamEnded()
{
    FinishReads();
    m_quiet.stop();
    m_reader.TakeHeld(FReadLines);
    m_linesDone = 0;
    m_readOpen = !FReadLines.empty();
    m_readEchoed = !IsPollCommand(FCurrentCommand.RoutedText());
    if (m_readOpen)
        Work(false);
}

void TConversation::MarkClosing()
{
    FCurrentCommand = {TCommand::TKind::Close, {}, false};
}

void TConversation::Reset()
{
    m_hold = THold::None;
    ClearReply();
    DropReads();
    FCommandQueue.clear();
    FCurrentCommand = {};
    m_reader.Reset();
    m_quiet.stop();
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
    // A command that would go out now comes after the reads already given, as it would if they
    // had been handled in one turn.
    if (given && FCommandQueue.empty()) {
        FinishReads();
        // A "READY" held for its quiet time ends the reply it belongs to before the command
        // goes out, as the quiet time's end would have: the next reply never begins with it.
        if (m_quiet.isActive() && m_working == 0 && m_link.IsOpen()) {
            m_quiet.stop();
            QuietTimeOver();
        }
    }
    if (given) {
        // No server takes such a line, and it would only fill the page and the log; a line
        // end inside would send a second command that nothing waits for (a user name from a
        // settings file could carry one).
        std::string refused;
        if (command.size() > kMaxCommandLine)
            refused = "Command not sent: longer than " + std::to_string(kMaxCommandLine) + " bytes";
        else if (TrimControls(command).find_first_of("\r\n") != std::string_view::npos)
            refused = "Command not sent: it holds a line break";
        if (!refused.empty()) {
            m_view.Echo(refused);
            m_view.Log(refused);
            return;
        }
    }
    if (given) {
        FCommandQueue.push_back(TCommand::Line(command));
        if (FCommandQueue.size() > 1 || Held()) {
            // It waits behind the command in flight. Without a connection, and with no attempt
            // running that it could wait for, it is shown now: it will never be sent.
            if (!m_link.IsOpen() && !FCommandQueue.front().Is(TCommand::TKind::Connect))
                EchoCommand(FCommandQueue.back());
            return;
        }
    }
    // Nothing queued, the greeting still awaited, or the user still to answer: nothing to send.
    if (FCommandQueue.empty() || FCommandQueue.front().Is(TCommand::TKind::Connect) || Held())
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

void TConversation::Hold()
{
    if (m_hold == THold::None)
        m_hold = m_answersHead ? THold::Head : THold::Unasked;
}

void TConversation::Release()
{
    if (m_hold == THold::None)
        return;
    const bool answeredHead = m_hold == THold::Head;
    m_hold = THold::None;
    // Answered before its handler returned: the reply's own ending follows.
    if (m_handling)
        return;
    FinishReply(answeredHead, true);
}

void TConversation::Poll()
{
    // A poll would go out ahead of what the user is still to answer.
    if (Held())
        return;
    if (FCommandQueue.empty())
        FinishReads(); // they may queue a command of their own
    if (FCommandQueue.empty())
        SendCommand("STAT");
}

void TConversation::Received(std::string_view bytes)
{
    // The held "READY" waits for what these bytes say.
    m_quiet.stop();
    m_reads.emplace_back(bytes);
    Work(true);
}

void TConversation::FinishReads()
{
    if (m_working == 0 && ReadPending())
        Work(false);
}

void TConversation::NextTurn()
{
    Work(true);
}

void TConversation::Work(bool bounded)
{
    // A slice being echoed and logged further up the stack goes first.
    if (m_inSlice)
        return;
    m_nextTurn.stop();
    const QScopedValueRollback depth(m_working, m_working + 1);
    const size_t maxLines = bounded ? kLinesPerTurn : SIZE_MAX;
    const size_t maxBytes = bounded ? kBytesPerTurn : SIZE_MAX;
    size_t lines = 0;
    size_t bytes = 0;
    bool handled = false;
    try {
        while (lines < maxLines && bytes < maxBytes) {
            if (m_readOpen) {
                HandleSlice(maxLines - lines, maxBytes - bytes, lines, bytes);
            } else if (!m_reads.empty()) {
                bytes += TakeRead();
            } else {
                break;
            }
            handled = true;
        }
    } catch (...) {
        // As a failure in the middle of a read skips the rest of its handling; later reads
        // are still handled.
        m_readOpen = false;
        m_nextTurn.start();
        throw;
    }
    if (ReadPending()) {
        m_quiet.stop();
        m_nextTurn.start();
        return;
    }
    if (handled) {
        if (m_reader.HoldsReady())
            m_quiet.start();
        else
            m_quiet.stop();
    }
    emit ReadsDone();
}

size_t TConversation::TakeRead()
{
    const std::string_view rest = std::string_view(m_reads.front()).substr(m_readAt);
    const size_t taken = m_reader.Read(rest, FReadLines);
    // All of it, except when a held "READY" ended at its start: the reply it ended is handled
    // before the rest is read.
    m_readAt += taken;
    if (m_readAt >= m_reads.front().size()) {
        m_reads.pop_front();
        m_readAt = 0;
    }
    m_linesDone = 0;
    m_readOpen = !FReadLines.empty();
    m_readEchoed = !IsPollCommand(FCurrentCommand.RoutedText());
    return taken;
}

void TConversation::EventLoopTurned()
{
    if (!m_nextTurn.isActive())
        return;
    m_nextTurn.stop();
    NextTurn();
}

void TConversation::QuietTimeElapsed()
{
    if (!m_quiet.isActive())
        return;
    m_quiet.stop();
    QuietTimeOver();
}

void TConversation::QuietTimeOver()
{
    m_reader.TakeHeldReady(FReadLines);
    m_linesDone = 0;
    m_readOpen = !FReadLines.empty();
    m_readEchoed = !IsPollCommand(FCurrentCommand.RoutedText());
    if (m_readOpen)
        Work(true);
}

void TConversation::HandleSlice(size_t maxLines, size_t maxBytes, size_t& lines, size_t& bytes)
{
    const size_t first = m_linesDone;
    size_t last = first;
    size_t sliceBytes = 0;
    while (last < FReadLines.size() &&
           (last == first || (last - first < maxLines && sliceBytes < maxBytes))) {
        sliceBytes += FReadLines[last].size() + 1;
        ++last;
    }
    m_linesDone = last;
    const bool readEnds = last == FReadLines.size();
    if (readEnds)
        m_readOpen = false;
    {
        const QScopedValueRollback inSlice(m_inSlice, true);
        AppendToReply(first, last);
        if (m_readEchoed) {
            // Lines that the page would drop again at once are not added at all.
            const size_t firstShown =
                FReadLines.size() > size_t{kMaxEchoLines} ? FReadLines.size() - kMaxEchoLines : 0;
            auto from = FReadLines.cbegin() + ptrdiff_t(first);
            auto to = FReadLines.cbegin() + ptrdiff_t(last);
            TStringList masked;
            const std::string_view command = FCurrentCommand.RoutedText();
            if (IsPasswordCommand(command)) {
                // The server may repeat the password back: what is shown and kept masks it.
                masked.reserve(last - first);
                for (auto line = from; line != to; ++line)
                    masked.push_back(MaskPassword(*line, command));
                from = masked.cbegin();
                to = masked.cend();
            }
            if (last > firstShown)
                m_view.Echo(ShownLines(from + ptrdiff_t(std::max(first, firstShown) - first), to));
            m_view.LogLines("READ: ", std::span<const std::string>(from, to));
            if (readEnds)
                m_view.ShowStatus(*(to - 1));
        }
    }
    lines += last - first;
    bytes += sliceBytes;
    if (readEnds)
        HandleReply();
}

namespace {

// Adds a line to a reply under its bound: past it only the latest line is kept, in the last
// place, so that the reply's end is still seen. Each line counts its bytes and what holding it
// costs besides, so that a flood of empty lines is held in as little memory as one of text.
void addBounded(TStringList& lines, size_t& bytes, bool& cut, const std::string& line)
{
    // Once cut, always the last place: a short line that would still fit must not come after
    // it, or the next long one would take that short line's place uncounted.
    if (!cut && bytes + line.size() <= kMaxReplyBytes) {
        bytes += line.size() + kReplyLineCost;
        lines.push_back(line);
        return;
    }
    if (!cut)
        lines.emplace_back();
    cut = true;
    lines.back() = line;
}

} // namespace

void TConversation::AppendToReply(size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i)
        addBounded(FReplyLines, m_replyBytes, m_replyCut, FReadLines[i]);
}

void TConversation::HandleReply()
{
    if (!IsReplyComplete(FReplyLines, m_reader))
        return;
    if (Held()) {
        // Nothing is in flight while the user reads: this reply answers none of it.
        ClearReply();
        return;
    }
    // The head of the queue is the command in flight that this reply answers. With nothing
    // queued the reply is unasked: a follow-up of its handler goes out at once, and it is that
    // command's reply, not this one, that takes it off the queue.
    m_answersHead = !FCommandQueue.empty();
    const bool answersHead = m_answersHead;
    {
        const QScopedValueRollback handling(m_handling, true);
        RunHandler(CurrentHandler());
    }
    // The handler waits for the user; Release goes on from here.
    if (Held())
        return;
    FinishReply(answersHead, false);
}

void TConversation::FinishReply(bool answeredHead, bool afterHold)
{
    if (!answeredHead) {
        // What an unasked reply's handler queued while the user read goes out now.
        if (afterHold && !FCommandQueue.empty())
            SendCommand();
        return;
    }
    if (!FCommandQueue.empty()) {
        // A password has done its work once answered.
        if (IsPasswordCommand(FCommandQueue.front().Text))
            WipeText(FCommandQueue.front().Text);
        FCommandQueue.erase(FCommandQueue.begin());
    }
    if (IsPasswordCommand(FCurrentCommand.Text))
        WipeText(FCurrentCommand.Text);
    if (!FCommandQueue.empty())
        SendCommand();
}

TReplyHandler TConversation::CurrentHandler() const
{
    return FCurrentCommand.Is(TCommand::TKind::Connect) ? TReplyHandler::Greeting
                                                        : RouteReply(FCurrentCommand.RoutedText());
}

void TConversation::RunHandler(TReplyHandler handler)
{
    ++m_replies;
    m_view.RunReplyHandler(handler);
}

void TConversation::ClearReply()
{
    FReplyLines.clear();
    m_replyBytes = 0;
    m_replyCut = false;
}
