#pragma once

#include <QObject>

// Tells when a connection that was lost is worth trying again at once: the machine's network
// has become reachable (NetworkManager's state on the system bus, where it runs: what Qt's
// network information reads on Linux, without loading the network library), or the machine has
// woken from suspend (logind's PrepareForSleep, where there is one). Without either, it stays
// silent.
class TNetworkWatcher final : public QObject
{
    Q_OBJECT
public:
    explicit TNetworkWatcher(QObject* parent = nullptr);
    TNetworkWatcher(const TNetworkWatcher&) = delete;
    TNetworkWatcher& operator=(const TNetworkWatcher&) = delete;

    // Starts watching, once; later calls do nothing. Separate from construction: the program
    // starts it only when a lost connection waits to be tried again.
    void Start();

    // The backends' reports, also for a caller that stands in for them: whether the network is
    // reachable, and the machine going to sleep or waking.
    void SetReachable(bool reachable);

    // Whether a NetworkManager state (NMState) reaches the local network.
    static bool Reachable(uint networkManagerState);

public slots:
    void PrepareForSleep(bool sleeping);
    void NetworkManagerState(uint state);

signals:
    void NetworkBack();

private:
    bool m_online = true;
    bool m_started = false;
    bool m_stateKnown = false; // a state has been read or reported
};
