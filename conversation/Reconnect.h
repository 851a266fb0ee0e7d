#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class LinkClient;

// The pauses between the attempts of a reconnect: 1, 2, 4, ... seconds, up to a minute.
class TReconnectPause
{
public:
    static constexpr int kLongestSeconds = 60;
    int Next();
    void Reset() { m_next = 1; }

private:
    int m_next = 1;
};

// What a retry tries the server with before the link connects: by default a connection of its
// own, closed as soon as the server answers. A stand-in (tests, fuzzing) reports through
// TReconnect::ProbeAnswered and ProbeFailed itself.
class IReconnectProbe
{
public:
    virtual ~IReconnectProbe() = default;
    virtual void Start(const QString& host, quint16 port) = 0;
    virtual void Abort() = 0;
    // Started, and neither answered, failed nor aborted yet.
    virtual bool Busy() const = 0;
};

// Brings the connection to the dial server back after a drop nobody asked for (the link's
// connectionLost): the peer closed, or the connection failed (a gateway that vanished ends as a
// socket error through the socket's user timeout). A Disconnect, the close at exit and the close
// after a hang-up with "Disconnect on Kills" close the socket themselves and are not drops; nor is
// a connection the server closes after refusing the login.
//
// The attempts wait a growing pause. Each first tries the server with a connection of its own
// that is closed at once, so that a server still away costs no error box; once it answers, the
// link connects and logs in as at start. A Connect of the user's ends the retries, and so does
// Stop (a Disconnect, or a command of the user's on the command line or the bus).
class TReconnect final : public QObject
{
    Q_OBJECT
public:
    explicit TReconnect(LinkClient& link, QObject* parent = nullptr);
    ~TReconnect() override;
    TReconnect(const TReconnect&) = delete;
    TReconnect& operator=(const TReconnect&) = delete;

    // How long a connection must have lasted for the pauses to start short again.
    static constexpr qint64 kLastedMs = 60 * 1000;

    // A retry waits for its time (or for its probe).
    bool Waiting() const { return m_waiting; }
    int SecondsLeft() const;

    // Where "Reconnecting in N s" goes besides the signal (the activity log).
    std::function<void(const std::string&)> Log;

    // Seams for a caller that stands in for the network and drives time itself: the probe
    // (none: the reconnect's own socket), the timer that the pauses and the probe's wait run
    // on, and its end.
    void setProbe(IReconnectProbe* probe);
    const QTimer& Timer() const { return m_timer; }
    void TimeUp();

public slots:
    // The network is back or the machine woke: a waiting retry goes at once.
    void TryNow();
    void Stop();
    // The probe's outcome: the server answered, or it could not be reached.
    void ProbeAnswered();
    void ProbeFailed();

signals:
    // "Reconnecting in N s": for the status panel.
    void Announced(const QString& text);
    void Changed();

private:
    void Lost();
    void Schedule();
    void Attempt();
    void SetWaiting(bool waiting);

    LinkClient& m_link;
    TReconnectPause m_pause;
    QTimer m_timer;
    std::unique_ptr<IReconnectProbe> m_ownProbe;
    IReconnectProbe* m_probe = nullptr; // never null
    bool m_waiting = false;
    bool m_refused = false;    // the present connection's login was refused
    QElapsedTimer m_loggedIn;  // since the present connection's login showed the link
    bool m_ourAttempt = false; // the attempt under way is a retry
};
