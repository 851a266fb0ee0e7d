// Drives the link object (the socket's stand-in, the conversation, the session and its real
// reply handlers) as the socket and the user do, with arbitrary replies cut into arbitrary reads,
// floods past the reply bound, connects and disconnects at any point (in the middle of a reply,
// while a handler waits in a box), typed commands, menu commands, poll ticks, turns of the event
// loop between the slices of a read and the end of a held "READY"'s quiet time. The boxes and
// the password prompt let more happen while they are open. Time is the input's: the engine's
// timers fire when it says. Checked: one command in flight at a time, every command line ends
// once and is bounded, the reply bound, reads all handled whenever they may be; and of what the
// user sees and the log keeps: no password, bounded lines, and no log line that could break or
// reorder the log.
#include "FuzzLink.h"
#include "common/Common.h"
#include "common/LogText.h"
#include "common/ShownText.h"
#include "conversation/Limits.h"
#include "conversation/LinkClient.h"
#include "platform/ClientSocket.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    std::abort();
}

// The password held. Unless the input holds it (the fuzzer learns it from the comparisons it
// sees) or the server's text does, across reads, it may appear nowhere.
constexpr std::string_view kPassword = "Zq7-secret-pw";

// What a log line may not hold raw: line ends, C0 but tab, DEL, C1, U+2028/9 and the
// direction marks and controls.
bool breaksTheLog(std::string_view text)
{
    const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (const char32_t code : decoded.toUcs4()) {
        if ((code < 0x20 && code != '\t') || (code >= 0x7f && code <= 0x9f) || code == 0x2028 ||
            code == 0x2029 || (code >= 0x202a && code <= 0x202e) ||
            (code >= 0x2066 && code <= 0x2069) || code == 0x200e || code == 0x200f ||
            code == 0x061c)
            return true;
    }
    return false;
}

class Harness final : public QObject, public ILinkTransport, public ILinkPrompt
{
public:
    explicit Harness(Input& input)
        : m_in(input),
          m_passwordGiven(std::string_view(reinterpret_cast<const char*>(input.Data), input.Size)
                              .find(kPassword) != std::string_view::npos)
    {
        const uint8_t flags = m_in.Byte();
        LinkClient::Options options;
        options.UseAuthentication = flags & 1;
        options.AutoDial = flags & 2;
        options.DisconnectOnKills = flags & 4;
        options.RedialTotal = (flags >> 3) % 5;
        options.SavePassword = flags & 0x80;
        options.User = "ann";
        options.Password = std::string(kPassword);
        options.Server = "127.0.0.1";
        options.PortText = "1";
        m_link.setOptions(options);
        m_link.setTransport(this);
        m_link.setPrompt(this);
        connect(&m_link, &LinkClient::echo, this, [this](const QString& text) { echoed(text); });
        connect(&m_link, &LinkClient::logLine, this, [this](const QString& line) { logged(line); });
        connect(&m_link, &LinkClient::errorShown, this, &Harness::box);
        connect(&m_link, &LinkClient::informationShown, this, &Harness::box);
        connect(&m_link, &LinkClient::viewerText, this, [](const QString&, const QString& text) {
            (void)BoundShownText(text, {kMaxEchoLines, qsizetype(kMaxShownLine)});
        });
    }

    void Run()
    {
        while (!m_in.Empty())
            Step();
        m_link.Shutdown();
        check();
    }

    // ILinkTransport
    bool IsOpen() const override { return m_open; }
    void Send(const std::string& bytes) override
    {
        if (!m_open)
            fail("sent only on a connection");
        if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0 ||
            bytes.size() > kMaxCommandLine + 2)
            fail("one bounded line");
        const std::string line = bytes.substr(0, bytes.size() - 2);
        if (line.find_first_of("\r\n") != std::string::npos)
            fail("one line");
        const TConversation& conversation = m_link.Conversation();
        const auto& queue = conversation.CommandQueue();
        if (queue.empty() || TrimControls(queue.front().Text) != line ||
            conversation.CurrentCommand().Text != line)
            fail("what is sent is the head of the queue");
        // A second command goes out only once the first has its reply, unless the user sends
        // the one in flight again.
        if (m_awaiting && conversation.Replies() == m_repliesAtSend &&
            !(m_resending && line == m_inFlight))
            fail("one command in flight");
        m_awaiting = true;
        m_repliesAtSend = conversation.Replies();
        m_inFlight = line;
    }
    void Open() override { m_attempting = true; }
    void Close() override
    {
        m_open = false;
        m_awaiting = false;
        m_link.Socket1Disconnect();
    }
    bool ClosedByPeer() const override { return m_peerClosed; }

    // ILinkPrompt: the prompt opens; a later step answers it.
    void RequestPassword(const QString&, const QString&) override
    {
        if (m_promptOpen)
            fail("one prompt at a time");
        m_promptOpen = true;
    }
    void WithdrawPasswordRequest() override { m_promptOpen = false; }

private:
    // What the server sends, also watched for the password: it may come in pieces.
    void received(std::string_view bytes)
    {
        if (!m_passwordGiven) {
            m_receivedTail += bytes;
            m_passwordGiven = m_receivedTail.find(kPassword) != std::string::npos;
            if (m_receivedTail.size() >= kPassword.size())
                m_receivedTail.erase(0, m_receivedTail.size() - (kPassword.size() - 1));
        }
        m_link.HandleReceived(bytes);
    }

    void echoed(const QString& text)
    {
        if (!m_passwordGiven &&
            text.contains(QLatin1String(kPassword.data(), qsizetype(kPassword.size()))))
            fail("the password echoed");
        // One read's echo is bounded in lines and in the length of each.
        qsizetype lines = 1;
        qsizetype lineLength = 0;
        for (const QChar c : text) {
            if (c == u'\n') {
                ++lines;
                lineLength = 0;
            } else if (++lineLength > qsizetype(kMaxShownLine) + 3) {
                fail("an echoed line too long");
            }
        }
        if (lines > kMaxEchoLines + 1)
            fail("too many echoed lines");
    }

    void logged(const QString& text)
    {
        // A flood repeats a few lines many times: each different line is checked once.
        if (m_logChecked.size() < kMaxCheckedLines) {
            if (m_logChecked.contains(text))
                return;
            m_logChecked.insert(text);
        } else if (++m_logSampled % 64 != 0) {
            return;
        }
        const std::string line = text.toStdString();
        if (!m_passwordGiven && line.find(kPassword) != std::string::npos)
            fail("the password logged");
        const std::string kept = LogMessageText(line);
        if (kept.size() > 5 * kMaxLogMessage || breaksTheLog(kept))
            fail("a log line that breaks the log");
    }

    // A modal box: while it is open, more may happen.
    // A box opens; a later step closes it.
    void box(const QString& text, quint64 wait)
    {
        if (!m_passwordGiven &&
            text.contains(QLatin1String(kPassword.data(), qsizetype(kPassword.size()))))
            fail("the password shown");
        (void)BoundShownText(text, kBoxBounds);
        if (wait != 0)
            m_waits.push_back(wait);
    }

    TConversation& conversation() { return m_link.Conversation(); }

    // One operation: what the server, the user, a script or the event loop may do next.
    void Step()
    {
        const uint8_t op = m_in.Byte();
        switch (op % 15) {
        case 0: { // a read of up to 255 bytes
            const std::string_view bytes = m_in.Bytes(m_in.Byte());
            if (m_open)
                received(bytes);
            break;
        }
        case 1: { // a flood: a piece repeated, in reads of 64 KiB
            const std::string_view piece = m_in.Bytes(1 + m_in.Byte() % 64);
            // Measured as the reply bound measures it, each line costing its bytes and its
            // keep: up to half as far again past the bound, within a budget per input, so that
            // a flood of empty lines costs no more time than one of text and every run ends soon.
            const size_t pieceCost =
                piece.size() +
                kReplyLineCost * size_t(std::count(piece.begin(), piece.end(), '\n'));
            const size_t total =
                std::min<size_t>(size_t{m_in.Byte()} << 10, 3 * kMaxReplyBytes / 2);
            if (!m_open || piece.empty() || m_flooded + total > kFloodBudget)
                break;
            m_flooded += total;
            std::string read;
            while (read.size() < kReadSize)
                read += piece;
            const size_t readCost = read.size() / piece.size() * pieceCost;
            // The socket hands over the next read once the last one has been handled.
            for (size_t sent = 0; sent < total && m_open; sent += readCost) {
                while (conversation().WaitsForNextTurn())
                    conversation().EventLoopTurned();
                received(read);
            }
            break;
        }
        case 2: // the server goes
            if (m_open) {
                m_open = false;
                m_awaiting = false;
                m_peerClosed = true;
                m_link.Socket1Disconnect();
                m_peerClosed = false;
            }
            break;
        case 3: // a poll tick
            if (m_link.pollTimer()->isActive())
                m_link.Timer1Timer();
            break;
        case 4: // the event loop turns
            conversation().EventLoopTurned();
            break;
        case 5: // a held "READY" has waited its quiet time
            conversation().QuietTimeElapsed();
            break;
        case 6: // the user connects; the attempt succeeds or is refused
            if (!m_open) {
                m_attempting = false;
                m_link.connectToServer();
                if (!m_attempting)
                    break;
                m_awaiting = false;
                if (m_in.Byte() & 1) {
                    m_open = true;
                    m_link.Socket1Connect();
                } else {
                    int code = 10061;
                    m_link.Socket1Error(code);
                }
            }
            break;
        case 7: { // a typed command; Send with nothing typed sends the command in flight again
            const std::string_view command = m_in.Bytes(m_in.Byte() % 32);
            m_resending = command.empty();
            m_link.sendCommand(QByteArray(command.data(), qsizetype(command.size())));
            m_resending = false;
            break;
        }
        case 8: // the user disconnects
            m_link.disconnectFromServer();
            break;
        case 9: // a menu command
            menu(m_in.Byte());
            break;
        case 10: // the window closes while connected
            m_link.CloseToExit();
            break;
        case 11: // what is left of the reads is handled at once
            conversation().FinishReads();
            if (conversation().ReadPending())
                fail("reads left after FinishReads");
            break;
        case 12: // the user closes a box, the latest or an older one
            if (!m_waits.empty()) {
                const size_t at = m_in.Byte() % m_waits.size();
                const quint64 wait = m_waits[at];
                m_waits.erase(m_waits.begin() + std::ptrdiff_t(at));
                m_link.answerBox(wait);
            }
            break;
        case 13: // the user answers the prompt, or cancels it; a late answer goes nowhere
            if (m_promptOpen || (m_in.Byte() & 1)) {
                m_promptOpen = false;
                m_link.answerPassword(m_in.Byte() & 1 ? std::nullopt
                                                      : std::optional(std::string(kPassword)));
            }
            break;
        case 14: { // a script's request; its outcome comes in bounded time or with the link's end
            const uint8_t which = m_in.Byte();
            auto* request = new TLinkRequest(
                TRequestKind(which % 4), which & 4 ? TOrigin::DBus : TOrigin::CommandLine,
                which & 8 ? QStringLiteral("Home") : QString(), &m_link);
            request->Interactive = which & 16;
            connect(request, &TLinkRequest::passwordWanted, request, [this] {
                m_link.answerPassword(m_in.Byte() & 1 ? std::nullopt
                                                      : std::optional(std::string(kPassword)));
            });
            connect(request, &TLinkRequest::message, request, [this](const QString& text) {
                if (!m_passwordGiven &&
                    text.contains(QLatin1String(kPassword.data(), qsizetype(kPassword.size()))))
                    fail("the password told");
            });
            m_link.Submit(request);
            break;
        }
        }
        check();
    }

    void menu(uint8_t which)
    {
        switch (which % 11) {
        case 0:
            m_link.dial();
            break;
        case 1:
            m_link.hangUp();
            break;
        case 2:
            m_link.setDialLocked(which & 0x80);
            break;
        case 3:
            m_link.setHangUpLocked(which & 0x80);
            break;
        case 4:
            m_link.refresh();
            break;
        case 5:
            m_link.requestVersion();
            break;
        case 6:
            m_link.requestClients();
            break;
        case 7:
            m_link.requestHistory();
            break;
        case 8:
            m_link.requestLicense();
            break;
        case 9:
            m_link.requestConnectionInfo();
            break;
        case 10:
            m_link.setSelectedConnection(m_in.Byte() % 4 - 1);
            break;
        }
    }

    void check()
    {
        const TConversation& conversation = m_link.Conversation();
        if (conversation.HeldBytes() > kMaxUnfinishedLine)
            fail("held text past its bound");
        size_t bytes = 0;
        for (const std::string& line : conversation.ReplyLines())
            bytes += line.size() + 1;
        // Past the bound only the last place changes, and it holds one line, which may pass
        // the unfinished bound by the read that passed it.
        if (bytes > kMaxReplyBytes + kMaxUnfinishedLine + kReadSize + 1)
            fail("the reply bound");
        // Reads left for later are always picked up by a turn of the event loop; the quiet
        // time waits only when nothing else is left to read.
        if (conversation.ReadPending() && !conversation.WaitsForNextTurn() &&
            !conversation.HandlingReply())
            fail("reads left with no turn to come");
        if (conversation.WaitsForQuietTime() && conversation.ReadPending())
            fail("the quiet time waits with reads left");
        if (m_link.connectionBytes().size() > size_t{kMaxConnections})
            fail("too many connections");
        for (const std::string& name : m_link.connectionBytes())
            if (name.size() > kMaxConnectionName)
                fail("a connection name past its bound");
    }

    Input& m_in;
    bool m_passwordGiven;
    std::string m_receivedTail;
    LinkClient m_link;
    bool m_open = false;
    bool m_attempting = false;
    bool m_peerClosed = false;
    bool m_awaiting = false;
    bool m_resending = false;
    std::vector<quint64> m_waits;
    bool m_promptOpen = false;
    QSet<QString> m_logChecked;
    size_t m_logSampled = 0;
    std::string m_inFlight;
    uint64_t m_repliesAtSend = 0;
    size_t m_flooded = 0;
    // A read as the socket hands it over, and what all floods of one input may send (measured
    // as the reply bound measures).
    static constexpr size_t kReadSize = size_t(kReadBufferSize) / kLimitScale;
    static constexpr size_t kFloodBudget = 3 * kMaxReplyBytes;
    // Different log lines remembered; past them a sample is checked.
    static constexpr qsizetype kMaxCheckedLines = 4096;
};

} // namespace

// Floods free much memory per input. With the default quarantine of 256 MB most blocks came
// from fresh pages (faulting them in was a large part of the profile) and the process grew to
// 560 MB in half a minute; with 16 MB it stays near 120 MB. A use after free is still caught
// while the block is among the last 16 MB freed.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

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
