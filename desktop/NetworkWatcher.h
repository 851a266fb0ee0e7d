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

    // Starts watching, once; later calls do nothing. Separate from construction: loading the
    // backends costs as much as a tenth of the start-up, so the program starts it only when a
    // lost connection waits to be tried again.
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
    bool m_started = false;
};
