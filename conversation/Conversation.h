#pragma once

#include "Protocol.h"
#include "ReplyReader.h"
#include "common/Common.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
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
    // The last line of a read, for the status panel and the tray's tip.
    virtual void ShowStatus(const std::string& line) = 0;
    // Runs the handler that a finished reply was routed to; it may wait in a modal box.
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
// command leaves the queue and the next one is sent. Reading, echo and log go on while a
// handler waits in a modal box; a reply that ends meanwhile is kept but routed to nothing.
class TConversation final : public QObject
{
    Q_OBJECT
public:
    // How long a held "READY" without its line end waits for more of its line.
    static constexpr int kQuietMs = 250;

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
    // The connection has closed: what it sent is forgotten; a handler still waiting for a box
    // queues nothing more on its behalf.
    void ConnectionClosed();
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
    // What a reply handler queues: dropped once the connection it answered has gone.
    void FollowUp(const std::string& command);
    // The poll tick: "STAT" when nothing is queued, so polls never pile up.
    void Poll();

    // The bytes of one read.
    void Received(std::string_view bytes);

    const TStringList& ReplyLines() const { return FReplyLines; }
    const TStringList& ReadLines() const { return FReadLines; }
    const TCommand& CurrentCommand() const { return FCurrentCommand; }
    const std::vector<TCommand>& CommandQueue() const { return FCommandQueue; }
    // The queue's names (TCommand::Name).
    TStringList QueueTexts() const;
    size_t HeldBytes() const { return m_reader.UnfinishedLength(); }
    // A held "READY" waits for the quiet time to end its reply.
    bool WaitsForQuietTime() const { return m_quiet.isActive(); }
    bool HandlingReply() const { return m_handlingReply; }
    uint64_t Attempts() const { return m_attempts; }
    bool LinkOpen() const { return m_link.IsOpen(); }

private:
    // Echo, log and status for the lines of one read, then the reply.
    void HandleRead();
    void HandleReply();
    void AppendToReply();
    void ClearReply();
    void EchoCommand(TCommand& command);
    void QuietTimeOver();

    IConversationLink& m_link;
    IConversationView& m_view;
    TReplyReader m_reader;
    QTimer m_quiet;
    TStringList FReplyLines;
    TStringList FReadLines;
    std::vector<TCommand> FCommandQueue;
    TCommand FCurrentCommand;
    size_t m_replyBytes = 0; // what FReplyLines holds, up to the bound on one reply
    bool m_replyCut = false;
    bool m_handlingReply = false;
    uint64_t m_attempts = 0;
    // Changes with every attempt and every close, so that a handler that waited in a box can
    // tell that its connection has gone.
    uint64_t m_epoch = 0;
    uint64_t m_handlerEpoch = 0;
};
