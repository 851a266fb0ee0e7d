// The reconnect after a drop, driven by events in the input's order: the connection lost, an
// attempt that connects or is refused, the server's replies (a login refused among them), the
// network going and coming back and the machine waking as the network watcher reports them,
// the timer's end, the probe answered or failed, and the user's Disconnect and Connect from the
// window, the command line or the bus. Time is the input's: the timer ends when it says.
// Checked: each pause is one of 1, 2, 4, ... 60 s and the timer waits exactly that (the probe
// its own wait); nothing is tried, neither a probe nor an attempt, after the user's Disconnect
// until the user connects again; a retry waits only while the link is not connected; and the
// status that the snapshot gives passes the printing oracle.
#include "FuzzLink.h"
#include "conversation/Reconnect.h"
#include "desktop/NetworkWatcher.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <array>
#include <string_view>

namespace {

// A probe that the input answers.
class Probe final : public IReconnectProbe
{
public:
    void Start(const QString& host, quint16) override
    {
        if (Forbidden)
            PrintFailure("a probe after the user's Disconnect", host);
        if (m_busy)
            PrintFailure("a second probe at once", host);
        m_busy = true;
    }
    void Abort() override { m_busy = false; }
    bool Busy() const override { return m_busy; }

    // The answer comes, as the socket's signal would.
    bool Answer()
    {
        if (!m_busy)
            return false;
        m_busy = false;
        return true;
    }

    bool Forbidden = false;

private:
    bool m_busy = false;
};

// Whole replies of a server, so that short inputs get logged in, refused, up and down.
constexpr std::array<std::string_view, 8> kReplies = {
    "Dial server\nREADY\n",
    "OK\nREADY\n",
    "AUTHORIZED\nREADY\n",
    "NOT AUTHORIZED\nREADY\n",
    "Connections:\nOffice\nHome\n2 connections\nREADY\n",
    "0:0\nREADY\n",
    "DOWN\nREADY\n",
    "UP:Office:64000\nREADY\n",
};

class Harness final : public QObject
{
public:
    explicit Harness(Input& input) : m_in(input), m_transport(m_link), m_reconnect(m_link)
    {
        const uint8_t flags = m_in.Byte();
        LinkClient::Options options;
        options.UseAuthentication = flags & 1;
        options.AutoDial = flags & 2;
        options.User = "ann";
        if (flags & 4)
            options.Password = "pw";
        options.Server = "127.0.0.1";
        options.PortText = "1";
        m_link.setOptions(options);
        m_link.setTransport(&m_transport);
        m_reconnect.setProbe(&m_probe);
        m_link.setReconnect(&m_reconnect);
        connect(&m_network, &TNetworkWatcher::NetworkBack, &m_reconnect, &TReconnect::TryNow);
        m_reconnect.Log = [](const std::string& text) {
            CheckPrinted(QString::fromStdString(text), false);
        };
        connect(&m_reconnect, &TReconnect::Announced, this, [this](const QString& text) {
            static const QRegularExpression said(QStringLiteral("^Reconnecting in (\\d+) s$"));
            const QRegularExpressionMatch match = said.match(text);
            const int seconds = match.captured(1).toInt();
            if (!match.hasMatch() || !isPause(seconds))
                PrintFailure("a pause out of its bounds", text);
            if (m_reconnect.Timer().interval() != seconds * 1000 || !m_reconnect.Timer().isActive())
                PrintFailure("the timer does not wait the pause told", text);
            // The pauses grow, one step at a time, unless they started over.
            if (m_lastPause != 0 && seconds != 1 && seconds != std::min(2 * m_lastPause, 60))
                PrintFailure("a pause that is not the next", text);
            m_lastPause = seconds;
        });
    }

    void Run()
    {
        while (!m_in.Empty()) {
            Step();
            Check();
        }
        m_link.Shutdown();
    }

private:
    static bool isPause(int seconds)
    {
        for (int pause = 1;; pause *= 2) {
            if (seconds == std::min(pause, TReconnectPause::kLongestSeconds))
                return true;
            if (pause >= TReconnectPause::kLongestSeconds)
                return false;
        }
    }

    // The user asked for a connection again: a door's Connect or Dial.
    void UserConnects()
    {
        m_userDisconnected = false;
        m_probe.Forbidden = false;
    }
    void UserDisconnects()
    {
        m_userDisconnected = true;
        m_probe.Forbidden = true;
    }

    void Step()
    {
        const int opened = m_transport.Opened;
        bool userConnects = false;
        switch (m_in.Byte() % 16) {
        case 0: { // a read of up to 255 bytes
            const std::string_view bytes = m_in.Bytes(m_in.Byte());
            if (m_transport.IsOpen())
                m_link.HandleReceived(bytes);
            break;
        }
        case 1: // one of the whole replies
        {
            const std::string_view reply = kReplies[m_in.Byte() % kReplies.size()];
            if (m_transport.IsOpen())
                m_link.HandleReceived(reply);
            break;
        }
        case 2: // the connection is lost
            m_transport.PeerClosed();
            break;
        case 3: // the attempt under way connects
            m_transport.Connected();
            // A Disconnect does not end an attempt under way, as it does not the socket's; the
            // connection it makes is shown, and one that drops later is retried.
            if (m_transport.IsOpen())
                UserConnects();
            break;
        case 4: // the attempt under way fails
            m_transport.Refused();
            break;
        case 5:
            m_network.SetReachable(false);
            break;
        case 6:
            m_network.SetReachable(true);
            break;
        case 7: // the machine sleeps and wakes
            m_network.PrepareForSleep(true);
            m_network.PrepareForSleep(false);
            break;
        case 8: // the timer's time has passed
            m_reconnect.TimeUp();
            break;
        case 9: // the probe's server answers
            if (m_probe.Answer())
                m_reconnect.ProbeAnswered();
            break;
        case 10: // the probe's server cannot be reached
            if (m_probe.Answer())
                m_reconnect.ProbeFailed();
            break;
        case 11: // the window's Disconnect
            UserDisconnects();
            m_link.disconnectFromServer();
            break;
        case 12: // the window's Connect
            UserConnects();
            userConnects = true;
            m_link.connectToServer();
            break;
        case 13: { // a request from the command line or the bus
            const uint8_t which = m_in.Byte();
            const auto kind = TRequestKind(which % 4);
            if (kind == TRequestKind::Disconnect)
                UserDisconnects();
            else if (kind != TRequestKind::HangUp) {
                UserConnects();
                userConnects = true;
            }
            auto* request =
                new TLinkRequest(kind, which & 4 ? TOrigin::DBus : TOrigin::CommandLine, {}, this);
            // Printed as the command line prints it.
            connect(request, &TLinkRequest::finished, this, [](const TRequestResult& result) {
                CheckPrinted(EscapedLines(result.Text), true);
            });
            m_link.Submit(request);
            break;
        }
        case 14: // the event loop turns: what the link left for it runs
            m_link.Conversation().EventLoopTurned();
            QCoreApplication::sendPostedEvents(&m_link, QEvent::MetaCall);
            break;
        case 15: // a poll tick; a held "READY" has waited its quiet time
            if (m_link.pollTimer()->isActive())
                m_link.Timer1Timer();
            m_link.Conversation().QuietTimeElapsed();
            m_link.Conversation().FinishReads();
            break;
        }
        if (m_transport.Opened != opened && m_userDisconnected && !userConnects)
            PrintFailure("an attempt after the user's Disconnect", m_link.server());
    }

    void Check()
    {
        if (m_reconnect.Waiting()) {
            if (m_link.serverState() != LinkClient::ServerState::NotConnected)
                PrintFailure("a retry waits while connected", m_link.snapshot().StateWord());
            if (m_userDisconnected)
                PrintFailure("a retry waits after the user's Disconnect", m_link.server());
            const QTimer& timer = m_reconnect.Timer();
            if (!timer.isActive())
                PrintFailure("a retry waits for no time", m_link.server());
            if (!m_probe.Busy() && timer.interval() != m_lastPause * 1000)
                PrintFailure("the timer waits other than the pause told", m_link.server());
            if (m_probe.Busy() && timer.interval() > 60 * 1000)
                PrintFailure("the probe waits past the longest pause", m_link.server());
        }
        const TLinkSnapshot snapshot = m_link.snapshot();
        if (snapshot.Reconnecting != m_reconnect.Waiting() || snapshot.ReconnectIn < 0 ||
            snapshot.ReconnectIn > TReconnectPause::kLongestSeconds)
            PrintFailure(
                "the snapshot's reconnect is not the reconnect's",
                QStringLiteral("%1 in %2 s").arg(snapshot.StateWord()).arg(snapshot.ReconnectIn));
        CheckStatus(m_link);
    }

    Input& m_in;
    LinkClient m_link;
    FuzzTransport m_transport;
    Probe m_probe;
    TReconnect m_reconnect;
    TNetworkWatcher m_network;
    bool m_userDisconnected = false;
    int m_lastPause = 0;
};

} // namespace

// Each input makes and frees a whole link: with the default quarantine of 256 MB the process
// passes 700 MB within two minutes, with 16 MB it stays near 130 MB. A use after free is still
// caught while the block is among the last 16 MB freed.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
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
