#pragma once

#include <QObject>

// Tells when a connection that was lost is worth trying again at once: the machine's network
// has become reachable (Qt's network information, where a backend is there), or the machine has
// woken from suspend (logind's PrepareForSleep on the system bus, where there is one). Without
// either, it stays silent.
class TNetworkWatcher final : public QObject
{
    Q_OBJECT
public:
    explicit TNetworkWatcher(QObject* parent = nullptr);
    TNetworkWatcher(const TNetworkWatcher&) = delete;
    TNetworkWatcher& operator=(const TNetworkWatcher&) = delete;

    // Starts watching; separate from construction so that the start-up does not wait for the
    // backends.
    void Start();

    // The backends' reports, also for a caller that stands in for them: whether the network is
    // reachable, and the machine going to sleep or waking.
    void SetReachable(bool reachable);

public slots:
    void PrepareForSleep(bool sleeping);

signals:
    void NetworkBack();

private:
    bool m_online = true;
};
