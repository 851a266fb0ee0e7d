#include "Reconnect.h"

#include "LinkClient.h"
#include "platform/ClientSocket.h"
#include "platform/TcpStream.h"

#include <algorithm>

namespace {

// How long the probe of a retry may wait for the server to answer.
constexpr int kProbeMs = 10000;

// The probe on a socket of its own.
class TSocketProbe final : public IReconnectProbe
{
public:
    explicit TSocketProbe(TReconnect& reconnect)
    {
        QObject::connect(&m_socket, &TTcpStream::connected, &reconnect, &TReconnect::ProbeAnswered);
        QObject::connect(&m_socket, &TTcpStream::errorOccurred, &reconnect,
                         &TReconnect::ProbeFailed);
    }
    void Start(const QString& host, quint16 port) override { m_socket.connectToHost(host, port); }
    void Abort() override { m_socket.abort(); }
    bool Busy() const override { return m_socket.state() != TTcpStream::UnconnectedState; }

private:
    TTcpStream m_socket;
};

} // namespace

int TReconnectPause::Next()
{
    const int pause = m_next;
    m_next = std::min(m_next * 2, kLongestSeconds);
    return pause;
}

TReconnect::TReconnect(LinkClient& link, QObject* parent)
    : QObject(parent), m_link(link), m_ownProbe(std::make_unique<TSocketProbe>(*this)),
      m_probe(m_ownProbe.get())
{
    m_timer.setSingleShot(true);
    // The wait counted down in the status is the pause announced: a coarse timer may be set
    // up to 5% later, and "Reconnecting in 60 s" would read 63 s a moment after.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TReconnect::Attempt);
    connect(&link, &LinkClient::connectionLost, this, &TReconnect::Lost);
    connect(&link, &LinkClient::loginRefused, this, [this] { m_refused = true; });
    connect(&link, &LinkClient::serverStateChanged, this, [this](LinkClient::ServerState state) {
        if (state == LinkClient::ServerState::Connecting && !m_ourAttempt)
            Stop(); // someone else connects
        if (state == LinkClient::ServerState::Connected)
            m_ourAttempt = false;
    });
    connect(&link, &LinkClient::connectFailed, this, [this] {
        // The server went away again between the probe and the attempt.
        if (m_ourAttempt) {
            m_ourAttempt = false;
            Schedule();
        }
    });
    connect(&link, &LinkClient::linkStateChanged, this, [this](LinkClient::LinkState state) {
        // Logged in and the link seen: how long this connection lasts decides the next pause.
        if (state != LinkClient::LinkState::Unknown && !m_loggedIn.isValid())
            m_loggedIn.start();
    });
    connect(&link, &LinkClient::serverStateChanged, this, [this](LinkClient::ServerState state) {
        if (state == LinkClient::ServerState::Connecting)
            m_loggedIn.invalidate();
    });
}

TReconnect::~TReconnect()
{
    // Its own socket goes first, and tells nothing on its way.
    m_ownProbe->Abort();
}

void TReconnect::setProbe(IReconnectProbe* probe)
{
    m_probe->Abort();
    m_probe = probe ? probe : m_ownProbe.get();
}

void TReconnect::ProbeAnswered()
{
    // An answer that comes after the wait ended (the user connected meanwhile) is not ours.
    if (!m_waiting)
        return;
    m_timer.stop();
    m_probe->Abort();
    SetWaiting(false);
    m_ourAttempt = true;
    m_link.connectToServer(TOrigin::Reconnect);
    if (m_link.serverState() == LinkClient::ServerState::NotConnected) {
        // The attempt did not start (the port is no number any more): nothing to wait for.
        m_ourAttempt = false;
    }
}

void TReconnect::ProbeFailed()
{
    if (!m_waiting)
        return;
    m_probe->Abort();
    Schedule();
}

int TReconnect::SecondsLeft() const
{
    if (!m_waiting || m_probe->Busy())
        return 0;
    return m_timer.isActive() ? (m_timer.remainingTime() + 999) / 1000 : 0;
}

void TReconnect::Lost()
{
    const bool refused = m_refused;
    m_refused = false;
    // A server that takes the login and drops at once is not hammered: the pause shrinks back
    // only after a connection that lasted.
    if (m_loggedIn.isValid() && m_loggedIn.elapsed() >= kLastedMs)
        m_pause.Reset();
    m_loggedIn.invalidate();
    if (!refused)
        Schedule();
}

void TReconnect::Schedule()
{
    const int seconds = m_pause.Next();
    m_timer.start(seconds * 1000);
    m_waiting = true;
    const std::string text = "Reconnecting in " + std::to_string(seconds) + " s";
    if (Log)
        Log(text);
    emit Announced(QString::fromStdString(text));
    emit Changed();
}

void TReconnect::Attempt()
{
    if (!m_waiting)
        return;
    if (m_probe->Busy()) {
        // A server that does not answer at all (the gateway is still away) is given up on.
        m_probe->Abort();
        Schedule();
        return;
    }
    // The server of the link's options, as the Connect button would use it.
    const auto& options = m_link.options();
    bool ok = false;
    const int port = QString::fromStdString(options.PortText).trimmed().toInt(&ok);
    if (!ok || options.Server.empty()) {
        Stop();
        return;
    }
    m_probe->Start(QString::fromStdString(options.Server), static_cast<quint16>(port));
    m_timer.start(kProbeMs);
}

void TReconnect::TimeUp()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Attempt();
}

void TReconnect::TryNow()
{
    if (!m_waiting || m_probe->Busy())
        return;
    m_timer.stop();
    m_pause.Reset();
    Attempt();
}

void TReconnect::Stop()
{
    m_timer.stop();
    m_probe->Abort();
    m_pause.Reset();
    m_ourAttempt = false;
    SetWaiting(false);
}

void TReconnect::SetWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit Changed();
}
