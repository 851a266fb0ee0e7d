// Drives the conversation engine as the window does, with arbitrary replies cut into arbitrary
// reads, floods past the reply bound, connects and disconnects at any point (in the middle of a
// reply, while a handler waits in a box), typed commands, poll ticks, turns of the event loop
// between the slices of a read and the end of a held "READY"'s quiet time; every finished reply
// goes through the decisions of its handler, whose follow-ups are queued as the window queues
// them. Time is the input's: the engine's timers fire when it says. Checked: one command in
// flight at a time, the reply bound, no handler inside another, the greeting handled once per
// attempt, reads all handled whenever they may be, and no password in the echo or the log.
#include "common/Common.h"
#include "common/ShownText.h"
#include "conversation/Conversation.h"
#include "conversation/Limits.h"
#include "conversation/Replies.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail()
{
    std::abort();
}

// The fuzzer's bytes, taken as operations and their arguments.
struct Input
{
    const uint8_t* Data;
    size_t Size;

    bool Empty() const { return Size == 0; }
    uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    std::string_view Bytes(size_t count)
    {
        count = std::min(count, Size);
        const std::string_view bytes(reinterpret_cast<const char*>(Data), count);
        Data += count;
        Size -= count;
        return bytes;
    }
};

bool startsWithPass(std::string_view text)
{
    return LowerAscii(text.substr(0, 4)) == "pass";
}

class Harness final : public IConversationLink, public IConversationView
{
public:
    explicit Harness(Input& input) : m_in(input), m_conversation(*this, *this)
    {
        const uint8_t flags = m_in.Byte();
        m_login.UseAuthentication = flags & 1;
        m_login.User = "ann";
        m_login.Password = "s3cret:pw";
        m_autoDial = flags & 2;
        m_disconnectAfterKill = flags & 4;
        m_redialTotal = (flags >> 3) % 5;
    }

    void Run()
    {
        while (!m_in.Empty())
            Step(false);
        m_conversation.ConnectionClosed();
        m_open = false;
        check();
    }

    // IConversationLink
    bool IsOpen() const override { return m_open; }
    void Send(const std::string& bytes) override
    {
        if (!m_open)
            fail();
        if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
            fail();
        const std::string line = bytes.substr(0, bytes.size() - 2);
        // Sent is the head of the queue, trimmed, and it is the command in flight.
        const auto& queue = m_conversation.CommandQueue();
        if (queue.empty() || TrimControls(queue.front().Text) != line ||
            m_conversation.CurrentCommand().Text != line)
            fail();
        // A second command goes out only once the first has its reply, unless the user sends
        // the one in flight again.
        if (m_awaiting && !(m_resending && line == m_inFlight))
            fail();
        m_awaiting = true;
        m_inFlight = line;
    }

    // IConversationView
    void Echo(const std::string& text) override
    {
        if (text.rfind("SENDING COMMAND: ", 0) == 0 && startsWithPass(text.substr(17)))
            fail();
        // One read's echo is bounded in lines and in the length of each.
        size_t lines = 1;
        size_t lineLength = 0;
        for (char c : text) {
            if (c == '\n') {
                ++lines;
                lineLength = 0;
            } else if (++lineLength > kMaxShownLine + 3) {
                fail();
            }
        }
        if (lines > size_t{kMaxEchoLines} + 1)
            fail();
    }
    void Log(const std::string& message) override
    {
        if (message.rfind("CMD: ", 0) == 0 && startsWithPass(message.substr(5)) &&
            message != "CMD: PASSWORD (not logged)")
            fail();
    }
    void ShowStatus(const std::string&) override {}
    void RunReplyHandler(TReplyHandler handler) override
    {
        if (m_inHandler)
            fail();
        m_inHandler = true;
        m_awaiting = false;
        if (handler == TReplyHandler::Greeting) {
            if (m_greeted)
                fail();
            m_greeted = true;
        }
        const TStringList reply = m_conversation.ReplyLines();
        size_t bytes = 0;
        for (const std::string& line : reply)
            bytes += line.size() + 1;
        if (bytes > kMaxReplyBytes + kMaxUnfinishedLine + 1)
            fail();
        decide(handler, reply);
        m_inHandler = false;
    }

private:
    // One operation. Inside a box only what can arrive meanwhile: reads, a disconnect, ticks,
    // turns of the event loop.
    void Step(bool inBox)
    {
        const uint8_t op = m_in.Byte();
        switch (op % (inBox ? 6 : 12)) {
        case 0: { // a read of up to 255 bytes
            const std::string_view bytes = m_in.Bytes(m_in.Byte());
            if (m_open)
                m_conversation.Received(bytes);
            break;
        }
        case 1: { // a flood: a piece repeated, in reads of 64 KiB
            const std::string_view piece = m_in.Bytes(1 + m_in.Byte() % 64);
            // Past the reply bound, within a budget per input so that every run ends soon.
            const size_t total = std::min<size_t>(size_t{m_in.Byte()} << 15, 6u << 20);
            if (!m_open || piece.empty() || m_flooded + total > kFloodBudget)
                break;
            m_flooded += total;
            std::string read;
            while (read.size() < 64 * 1024)
                read += piece;
            // The socket hands over the next read once the last one has been handled.
            for (size_t sent = 0; sent < total && m_open; sent += read.size()) {
                while (m_conversation.WaitsForNextTurn())
                    m_conversation.EventLoopTurned();
                m_conversation.Received(read);
            }
            break;
        }
        case 2: // the server goes, or the user disconnects
            if (m_open) {
                m_open = false;
                m_awaiting = false;
                m_conversation.ConnectionClosed();
            }
            break;
        case 3: // a poll tick
            if (m_polling)
                m_conversation.Poll();
            break;
        case 4: // the event loop turns
            m_conversation.EventLoopTurned();
            break;
        case 5: // a held "READY" has waited its quiet time
            m_conversation.QuietTimeElapsed();
            break;
        case 6: // the user connects
            if (!m_open) {
                m_conversation.BeginAttempt();
                m_greeted = false;
                m_awaiting = false;
                if (m_in.Byte() & 1) {
                    m_open = true;
                    m_polling = false;
                } else {
                    m_conversation.AttemptFailed();
                }
            }
            break;
        case 7: { // a typed command; Send with nothing typed sends the command in flight again
            const std::string command(m_in.Bytes(m_in.Byte() % 32));
            m_resending = command.empty();
            m_conversation.SendCommand(command);
            m_resending = false;
            break;
        }
        case 8: // the Debug page's Send with nothing typed: the command in flight again
            m_resending = true;
            m_conversation.SendCommand();
            m_resending = false;
            break;
        case 9: // a menu command
            m_conversation.SendCommand(kMenu[m_in.Byte() % std::size(kMenu)]);
            break;
        case 10: // the window closes while connected
            if (m_open) {
                m_conversation.MarkClosing();
                m_open = false;
                m_conversation.ConnectionClosed();
            }
            break;
        case 11: // what is left of the reads is handled at once
            m_conversation.FinishReads();
            if (m_conversation.ReadPending())
                fail();
            break;
        }
        check();
    }

    void check() const
    {
        if (m_conversation.HeldBytes() > kMaxUnfinishedLine)
            fail();
        // Reads left for later are always picked up by a turn of the event loop; the quiet
        // time waits only when nothing else is left to read.
        if (m_conversation.ReadPending() && !m_conversation.WaitsForNextTurn() && !m_inHandler)
            fail();
        if (m_conversation.WaitsForQuietTime() && m_conversation.ReadPending())
            fail();
    }

    // A modal box: while it is open, more may happen.
    void box(const std::string& text)
    {
        (void)BoundShownText(QString::fromStdString(text), kBoxBounds);
        for (int turns = m_in.Byte() % 3; turns > 0 && !m_in.Empty(); --turns)
            Step(true);
    }

    void followUp(const std::string& command)
    {
        if (!command.empty())
            m_conversation.FollowUp(command);
    }

    void decide(TReplyHandler handler, const TStringList& reply)
    {
        switch (handler) {
        case TReplyHandler::None:
            break;
        case TReplyHandler::Greeting:
            m_login.ConnectSequence = true;
            followUp(NextLoginCommand(TLoginStep::Greeting, m_login));
            break;
        case TReplyHandler::User:
            m_login.PromptCancelled = m_in.Byte() & 1;
            followUp(NextLoginCommand(TLoginStep::User, m_login));
            break;
        case TReplyHandler::Pass:
            followUp(NextLoginCommand(TLoginStep::Pass, m_login));
            break;
        case TReplyHandler::Auth:
            if (LoginRefused(reply)) {
                box("NOT AUTHORIZED");
                break;
            }
            followUp(NextLoginCommand(TLoginStep::Auth, m_login));
            break;
        case TReplyHandler::List:
            m_connections = ListedConnections(reply, kMaxConnections);
            m_selected = ListSelection(1, static_cast<int>(m_connections.size()));
            followUp("LINFO");
            break;
        case TReplyHandler::LockInfo:
            (void)ParseLockInfo(reply);
            followUp("STAT");
            break;
        case TReplyHandler::Stat: {
            TStatInputs in;
            in.LinkState = m_linkState;
            in.ConnectSequence = m_login.ConnectSequence;
            in.AutoDial = m_autoDial;
            in.DialPending = m_dialPending;
            in.DisconnectAfterKill = m_disconnectAfterKill;
            const TStatDecision decision = DecideStat(reply, in);
            m_linkState = decision.State;
            m_dialPending = decision.DialPending;
            m_login.ConnectSequence = false;
            m_polling = true;
            if (decision.Disconnect) {
                m_open = false;
                m_conversation.ConnectionClosed();
                break;
            }
            if (!decision.Up)
                m_conversation.ForgetCurrentCommand();
            if (decision.Dial) {
                m_attempts = 1;
                followUp(DialCommand(selected()));
            }
            followUp(decision.Next);
            break;
        }
        case TReplyHandler::Dial: {
            const TDialDecision decision = DecideDial(reply, m_attempts, m_redialTotal, selected());
            m_attempts = decision.Attempts;
            for (const std::string& error : decision.Errors)
                box(error);
            followUp(decision.Next);
            break;
        }
        case TReplyHandler::Kill:
        case TReplyHandler::Lock:
        case TReplyHandler::Unlock:
            if (const auto error = ErrorOfLineZero(reply))
                box(*error);
            followUp(handler == TReplyHandler::Kill ? "STAT" : "LINFO");
            break;
        case TReplyHandler::Time:
        case TReplyHandler::CTime:
            (void)OnlineTimeText(ReplyNumber(LineZero(reply)), ReplyNumber(LineZero(reply)));
            break;
        case TReplyHandler::Version:
            box(VersionMessage("1.0.0.56", reply));
            break;
        case TReplyHandler::Who:
            box(ClientsMessage(reply));
            break;
        case TReplyHandler::Output: {
            const TViewerText viewer =
                OutputViewerText(m_conversation.CurrentCommand().RoutedText(), reply);
            (void)BoundShownText(QString::fromStdString(viewer.Text),
                                 {kMaxEchoLines, static_cast<qsizetype>(kMaxShownLine)});
            break;
        }
        }
    }

    std::string selected() const
    {
        return m_selected >= 0 && size_t(m_selected) < m_connections.size()
                   ? m_connections[size_t(m_selected)]
                   : std::string();
    }

    static constexpr const char* kMenu[] = {"DIAL:Office", "KILL",    "LOCK:DIAL", "UNLOCK:DIAL",
                                            "LOCK:KILL",   "VERSION", "WHO",       "HISTORY",
                                            "LICENSE",     "CINFO:",  "LIST",      "STAT"};

    Input& m_in;
    TConversation m_conversation;
    TLoginInputs m_login;
    TStringList m_connections;
    int m_selected = -1;
    std::string m_linkState;
    bool m_autoDial = false;
    bool m_dialPending = false;
    bool m_disconnectAfterKill = false;
    int m_redialTotal = 0;
    int32_t m_attempts = 0;
    bool m_open = false;
    bool m_polling = false;
    bool m_greeted = false;
    bool m_inHandler = false;
    bool m_awaiting = false;
    bool m_resending = false;
    std::string m_inFlight;
    size_t m_flooded = 0;
    static constexpr size_t kFloodBudget = 12u << 20;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The engine's timer wants an application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input{data, size};
    Harness harness(input);
    harness.Run();
    return 0;
}
