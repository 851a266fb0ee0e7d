#pragma once

#include "Limits.h"
#include "Protocol.h"
#include "ReplyReader.h"
#include "common/Common.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The connection to the dial server as the conversation sees it.
class IConversationLink
{
public:
    virtual ~IConversationLink() = default;
    // An established connection; commands go out only on one.
    virtual bool IsOpen() const = 0;
    virtual void Send(const std::string& bytes) = 0;
};

// What the conversation shows and whom it hands a finished reply to.
class IConversationView
{
public:
    virtual ~IConversationView() = default;
    // Text for the Debug page: one or more lines.
    virtual void Echo(const std::string& text) = 0;
    virtual void Log(const std::string& message) = 0;
    // One log line per text, `prefix` before each; a view may write them in one go.
    virtual void LogLines(std::string_view prefix, std::span<const std::string> texts)
    {
        for (const std::string& text : texts)
            Log(std::string(prefix) + text);
    }
    // The last line of a read, for the status panel and the tray's tip.
    virtual void ShowStatus(const std::string& line) = 0;
    // Runs the handler that a finished reply was routed to. A handler that shows the user
    // something to read first holds the conversation (TConversation::Hold) and releases it
    // once the user has answered.
    virtual void RunReplyHandler(TReplyHandler handler) = 0;
};

// A command in flight or waiting. The two markers are kinds of their own, so no text that a
// user types can be taken for one.
struct TCommand
{
    enum class TKind
    {
        None,    // nothing in flight: what arrives matches no handler
        Text,    // a command line
        Connect, // the greeting is awaited
        Close,   // the connection is being closed to exit
    };
    TKind Kind = TKind::None;
    std::string Text; // as given while queued, as sent (trimmed) while in flight
    // Shown and logged already, when it was given without a connection.
    bool Echoed = false;

    static TCommand Line(std::string text) { return {TKind::Text, std::move(text), false}; }
    bool Is(TKind kind) const { return Kind == kind; }
    // The text routed and echoed; a marker has none.
    std::string_view RoutedText() const
    {
        return Kind == TKind::Text ? std::string_view(Text) : std::string_view();
    }
    // For a reader of the state: the text, or a marker's name. Nothing decides by it.
    std::string Name() const
    {
        return Kind == TKind::Connect ? "CONNECT" : Kind == TKind::Close ? "CLOSE" : Text;
    }
};

// The conversation with the dial server, without a window: the reply reader, the lines of the
// last read and of the reply, the command queue with at most one command in flight at its
// head, the markers, the bound on one reply and the count of connection attempts.
//
// A reply ends with its line "READY"; the view's handler for it runs, then the finished
// command leaves the queue and the next one is sent. A handler that waits for the user (a box
// to read, a password to type) holds the conversation: the finished command stays at the head,
// nothing is sent, and the queue moves on only when it is released. Reading, echo and log go on
// meanwhile; a reply that ends during the hold answers nothing in flight and runs no handler.
//
// A read is handled a slice of lines at a time, a bounded number per turn of the event loop,
// so that a flood of short lines cannot keep the window from answering. The slices of a read
// are echoed, logged and added to the reply in order; its last line goes to the status and
// decides whether the reply has ended, as if the read had been handled in one go. Reads that
// arrive meanwhile wait their turn (the socket holds back more while ReadPending), and a command
// given meanwhile waits until the reads before it have been handled.
class TConversation final : public QObject
{
    Q_OBJECT
public:
    // How long a held "READY" without its line end waits for more of its line.
    static constexpr int kQuietMs = 250;
    // What one turn of the event loop handles at most: lines, and bytes of line text (always at
    // least one line).
    static constexpr size_t kLinesPerTurn = 1024 / kLimitScale;
    static constexpr size_t kBytesPerTurn = 256 * 1024 / kLimitScale;

    TConversation(IConversationLink& link, IConversationView& view, QObject* parent = nullptr);
    TConversation(const TConversation&) = delete;
    TConversation& operator=(const TConversation&) = delete;

    // Runs an event that starts here (the quiet time's end) under the owner's error report.
    std::function<void(const std::function<void()>&)> EventGuard;

    // A connection attempt starts: the connect marker alone in the queue and in flight, so the
    // login runs one command at a time and nothing queued before reaches the new connection.
    void BeginAttempt();
    // The attempt failed before a connection was made: the marker goes, the rest stays.
    void AttemptFailed();
    // The connection has closed: what it sent is forgotten, and a hold ends with it.
    void ConnectionClosed();
    // The peer has closed: what the reader holds (a "READY" waiting for its quiet time, an
    // unfinished line) is handled now as the read's last line, before the disconnect is.
    void StreamEnded();
    // The connection is closed to exit.
    void MarkClosing();
    bool IsClosing() const { return FCurrentCommand.Is(TCommand::TKind::Close); }
    bool AwaitsGreeting() const { return FCurrentCommand.Is(TCommand::TKind::Connect); }
    // Nothing in flight any more; what arrives is echoed and matches no handler.
    void ForgetCurrentCommand() { FCurrentCommand = {}; }
    void ClearQueue() { FCommandQueue.clear(); }
    // Everything back to the state at start.
    void Reset();

    // Queues the command and sends it when nothing is in flight; without one, sends the head
    // of the queue. A command given without a connection is echoed and logged at once.
    void SendCommand(const std::string& command = {});
    // What a reply handler queues: behind the command it answered, which leaves the queue
    // once the handler is done (or its hold released).
    void FollowUp(const std::string& command) { SendCommand(command); }
    // The handler running now waits for the user: the common ending waits for Release.
    void Hold();
    // The user has answered: the reply's command leaves the queue and the next one is sent.
    void Release();
    bool Held() const { return m_hold != THold::None; }
    // The poll tick: "STAT" when nothing is queued, so polls never pile up.
    void Poll();

    // The bytes of one read: handled now as far as one turn allows, the rest in later turns.
    void Received(std::string_view bytes);
    // Reads given are not all handled yet.
    bool ReadPending() const { return !m_reads.empty() || m_readOpen; }
    // Handles what is left of the reads given, now. Nothing when called from inside their
    // handling (a reply handler's box, say).
    void FinishReads();
    // For a caller that drives time itself, what the engine's timers do when they fire; each
    // does nothing unless its timer runs. The event loop has turned: the next share of the
    // reads is handled.
    void EventLoopTurned();
    // The quiet time of a held "READY" is over.
    void QuietTimeElapsed();

    const TStringList& ReplyLines() const { return FReplyLines; }
    const TStringList& ReadLines() const { return FReadLines; }
    const TCommand& CurrentCommand() const { return FCurrentCommand; }
    const std::vector<TCommand>& CommandQueue() const { return FCommandQueue; }
    // The queue's names (TCommand::Name).
    TStringList QueueTexts() const;
    size_t HeldBytes() const { return m_reader.UnfinishedLength(); }
    // A held "READY" waits for the quiet time to end its reply.
    bool WaitsForQuietTime() const { return m_quiet.isActive(); }
    bool WaitsForNextTurn() const { return m_nextTurn.isActive(); }
    bool HandlingReply() const { return m_handling; }
    // The reply being handled answers the command in flight, rather than coming unasked.
    bool AnswersHead() const { return m_answersHead; }
    uint64_t Attempts() const { return m_attempts; }
    // Replies handed to a handler so far.
    uint64_t Replies() const { return m_replies; }
    bool LinkOpen() const { return m_link.IsOpen(); }

signals:
    // Every read given has been handled: the socket may hand over the next.
    void ReadsDone();

private:
    // Handles reads until the budget of one turn is spent (or without bound); the rest waits
    // for the next turn.
    void Work(bool bounded);
    // Cuts the next read given into lines.
    size_t TakeRead();
    // Reply, echo and log for the next slice of the read's lines, at most `maxLines` lines and
    // about `maxBytes` bytes; after the read's last line, its status and the reply's end.
    // Adds the lines and bytes handled to the counts.
    void HandleSlice(size_t maxLines, size_t maxBytes, size_t& lines, size_t& bytes);
    void HandleReply();
    // The handler for a reply to the command in flight.
    TReplyHandler CurrentHandler() const;
    // Runs the handler for the reply in FReplyLines.
    void RunHandler(TReplyHandler handler);
    // Read lines go to the reply, under its bound.
    void AppendToReply(size_t first, size_t last);
    // After a reply's handler: the command it answered leaves the queue, the next goes out.
    void FinishReply(bool answeredHead, bool afterHold);
    // Forgets the reads not yet handled.
    void DropReads();
    void ClearReply();
    void EchoCommand(TCommand& command);
    void QuietTimeOver();
    void NextTurn();

    IConversationLink& m_link;
    IConversationView& m_view;
    TReplyReader m_reader;
    QTimer m_quiet;
    QTimer m_nextTurn; // handles the next slice once the event loop has turned
    TStringList FReplyLines;
    TStringList FReadLines;
    // Reads not yet taken by the reader; the first may be taken in part.
    std::deque<std::string> m_reads;
    size_t m_readAt = 0;
    // FReadLines' lines up to here are handled; the read's end is still to be handled.
    size_t m_linesDone = 0;
    bool m_readOpen = false;
    bool m_readEchoed = false; // the read is echoed and logged (no poll was in flight)
    int m_working = 0;         // depth of Work on the stack
    // A slice is being echoed and logged: a box shown meanwhile (a log failure) handles no
    // later slice before it.
    bool m_inSlice = false;
    std::vector<TCommand> FCommandQueue;
    TCommand FCurrentCommand;
    size_t m_replyBytes = 0; // what FReplyLines holds, up to the bound on one reply
    bool m_replyCut = false;
    bool m_handling = false;    // a reply's handler runs
    bool m_answersHead = false; // the reply being handled answers the head of the queue
    // A handler waits for the user; whether the reply it handled answered the head.
    enum class THold
    {
        None,
        Head,
        Unasked,
    };
    THold m_hold = THold::None;
    uint64_t m_attempts = 0;
    uint64_t m_replies = 0;
};
