#include "UsageGlue.h"

#include "common/Text.h"
#include "usage/UsageHistory.h"

#include <QCoreApplication>

namespace {

// The connection's bytes: those of the listed name that shows as it does, or the text itself.
std::string connectionBytes(const LinkClient& link)
{
    const QString shown = link.connection();
    for (const std::string& name : link.connectionBytes()) {
        if (ToQ(name) == shown)
            return name;
    }
    return FromQ(shown);
}

} // namespace

TUsageGlue::TUsageGlue(LinkClient& link, TUsageHistory& history, QObject* parent)
    : QObject(parent), m_link(link), m_history(history)
{
    connect(&link, &LinkClient::linkStateChanged, this, &TUsageGlue::Changed);
    connect(&link, &LinkClient::connectionChanged, this, &TUsageGlue::Changed);
    connect(&link, &LinkClient::speedChanged, this, &TUsageGlue::Changed);
    connect(&link, &LinkClient::onlineTimeChanged, this, &TUsageGlue::Changed);
    connect(&link, &LinkClient::serverStateChanged, this, [this](LinkClient::ServerState state) {
        if (state == LinkClient::ServerState::Connected)
            Changed();
        else
            Ended();
    });
    connect(&link, &LinkClient::disconnected, this, &TUsageGlue::Ended);
    connect(&link, &LinkClient::dialFinished, this, [this](bool up) { m_dialledUp = up; });
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &TUsageGlue::ObserveNow);
}

void TUsageGlue::Changed()
{
    // A poll's reply changes several properties in turn: they are seen together once it is
    // handled, so that a new name is never paired with the last link's time online.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &TUsageGlue::ObserveNow, Qt::QueuedConnection);
}

void TUsageGlue::Ended()
{
    m_pending = false;
    m_minute.stop();
    m_history.ConnectionEnded();
}

void TUsageGlue::ObserveNow()
{
    m_pending = false;
    TLinkObservation seen;
    if (m_link.serverState() == LinkClient::ServerState::Connected) {
        switch (m_link.linkState()) {
        case LinkClient::LinkState::Up:
            seen.Link = TLinkObservation::TLink::Up;
            break;
        case LinkClient::LinkState::Down:
            seen.Link = TLinkObservation::TLink::Down;
            break;
        case LinkClient::LinkState::Unknown:
            break;
        }
    }
    if (seen.Link == TLinkObservation::TLink::Up) {
        seen.Connection = connectionBytes(m_link);
        seen.Speed = FromQ(m_link.speed());
        seen.OnlineSeconds = m_link.onlineSeconds();
        seen.Server = FromQ(m_link.server());
        seen.Origin = m_dialledUp ? DialOrigin() : TUsageOrigin::FoundUp;
    }
    const bool wasOpen = m_history.Recorder().Current().has_value();
    m_history.Observe(seen);
    const bool open = m_history.Recorder().Current().has_value();
    if (open && !wasOpen)
        m_dialledUp = false;
    if (open && !m_minute.isActive())
        m_minute.start();
    else if (!open)
        m_minute.stop();
}

TUsageOrigin TUsageGlue::DialOrigin() const
{
    // DIAL ORIGIN: the one place where the origin of a dial by this Ostrel is read. The link
    // does not tell yet which door (window, tray, command line, D-Bus, auto-dial) began it, so
    // until it does every dial of ours counts as the window's.
    return TUsageOrigin::Window;
}
