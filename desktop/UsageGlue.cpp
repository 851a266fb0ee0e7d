#include "UsageGlue.h"

#include "common/LogText.h"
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
    // The default connection's figures while no link is up.
    connect(&link, &LinkClient::defaultConnectionChanged, this, &TUsageGlue::UpdateBudgetFigures);
    connect(&link, &LinkClient::connectionsChanged, this, &TUsageGlue::UpdateBudgetFigures);
    TUsageBudget& budget = history.Budget();
    budget.ConfigChanged = [this] { UpdateBudgetFigures(); };
    budget.HangUp = [this](const std::string&) {
        // Through the one rule, as every door asks: a lock or a hang-up already under way
        // answers it as it would any other.
        auto* request = new TLinkRequest(TRequestKind::HangUp, TOrigin::Budget, {}, this);
        connect(request, &TLinkRequest::finished, request, &QObject::deleteLater);
        m_link.Submit(request);
    };
}

TUsageGlue::~TUsageGlue()
{
    TUsageBudget& budget = m_history.Budget();
    budget.ConfigChanged = nullptr;
    budget.HangUp = nullptr;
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
        seen.Origin = m_dialledUp ? UsageOrigin(m_link.lastDialOrigin()) : TUsageOrigin::FoundUp;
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
    UpdateBudgetFigures();
}

void TUsageGlue::UpdateBudgetFigures()
{
    TUsageBudget& budget = m_history.Budget();
    const int64_t now = m_history.Clock().WallUtc;
    // Without the history nothing is counted: no figure would be true.
    std::string connection;
    if (!m_history.Keep())
        connection.clear();
    else if (const std::optional<TUsageSession>& open = m_history.Recorder().Current())
        connection = open->Connection;
    else if (const int index = m_link.defaultConnection();
             index >= 0 && static_cast<size_t>(index) < m_link.connectionBytes().size())
        connection = m_link.connectionBytes()[static_cast<size_t>(index)];
    const TBudgetFigures figures = budget.Figures(connection, now);
    m_link.setBudget(connection.empty() ? -1 : figures.BudgetSeconds, figures.UsedSeconds);

    QMap<QString, qlonglong> seconds;
    for (const auto& [name, online] : budget.MonthSeconds(now))
        seconds.insert(ToQ(EscapedText(name)), online);
    if (seconds == m_monthSeconds)
        return;
    m_monthSeconds = seconds;
    emit MonthSecondsChanged(seconds);
}

TUsageOrigin TUsageGlue::UsageOrigin(TOrigin origin)
{
    switch (origin) {
    case TOrigin::Window:
        return TUsageOrigin::Window;
    case TOrigin::Tray:
        return TUsageOrigin::Tray;
    case TOrigin::CommandLine:
        return TUsageOrigin::CommandLine;
    case TOrigin::DBus:
        return TUsageOrigin::DBus;
    // The dials that nobody asked for at that moment: the standing request, a reconnect.
    case TOrigin::AutoDial:
    case TOrigin::Reconnect:
    case TOrigin::Budget:
        return TUsageOrigin::AutoDial;
    }
    return TUsageOrigin::FoundUp;
}
