#include "UsageGlue.h"

#include "common/LogText.h"
#include "common/Text.h"
#include "usage/UsageHistory.h"

#include <QCoreApplication>

#include <algorithm>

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
    budget.HangUp = [this](const std::string& connection) {
        // Through the one rule, as every door asks: a lock or a hang-up already under way
        // answers it as it would any other, and the user hears how it ended.
        auto* request = new TLinkRequest(TRequestKind::HangUp, TOrigin::Budget, {}, this);
        connect(request, &TLinkRequest::finished, this,
                [this, request, connection](const TRequestResult& result) {
                    request->deleteLater();
                    m_history.Budget().HangUpEnded(connection, m_history.Clock().WallUtc,
                                                   result.Ok(), result.Text);
                });
        m_link.Submit(request);
    };
    // The database opened (a second after the start), or the history was turned off or on:
    // the month's figures are read again, though the link shows no change. (The glue is the
    // history's one listener: it takes the callback, and gives it back when it goes.)
    history.Changed = [this] { FiguresLater(); };
    // A new billing month begins while the link stays as it is: at its start, or within the
    // hour when the clock is set meanwhile.
    m_monthTurn.setSingleShot(true);
    connect(&m_monthTurn, &QTimer::timeout, this, &TUsageGlue::UpdateBudgetFigures);
}

TUsageGlue::~TUsageGlue()
{
    TUsageBudget& budget = m_history.Budget();
    budget.ConfigChanged = nullptr;
    budget.HangUp = nullptr;
    m_history.Changed = nullptr;
}

void TUsageGlue::FiguresLater()
{
    if (m_figuresPending)
        return;
    m_figuresPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_figuresPending)
                UpdateBudgetFigures();
        },
        Qt::QueuedConnection);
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
    // A dial's link that was never seen up is nobody's origin for a later one.
    m_dialledUp = false;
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
    if ((open && !wasOpen) || seen.Link == TLinkObservation::TLink::Down)
        m_dialledUp = false;
    if (open && !m_minute.isActive())
        m_minute.start();
    else if (!open)
        m_minute.stop();
    UpdateBudgetFigures();
}

void TUsageGlue::UpdateBudgetFigures()
{
    m_figuresPending = false;
    TUsageBudget& budget = m_history.Budget();
    const int64_t now = m_history.Clock().WallUtc;
    if (m_history.Keep()) {
        const int64_t toTurn = budget.MonthAt(now).ToUtc - now;
        m_monthTurn.start(static_cast<int>(std::clamp<int64_t>(toTurn, 1, 3600)) * 1000);
    } else {
        m_monthTurn.stop();
    }
    // Without the history nothing is counted: no figure would be true.
    std::string connection;
    if (!m_history.Keep())
        connection.clear();
    else if (const std::optional<TUsageSession>& open = m_history.Recorder().Current())
        connection = open->Connection;
    else if (const int index = m_link.defaultConnection();
             index >= 0 && static_cast<size_t>(index) < m_link.connectionBytes().size())
        connection = m_link.connectionBytes()[static_cast<size_t>(index)];
    if (connection.empty() || !budget.Config().Minutes.contains(connection)) {
        m_link.setBudget(-1, 0);
    } else {
        const TBudgetFigures figures = budget.Figures(connection, now);
        m_link.setBudget(figures.BudgetSeconds, figures.UsedSeconds);
    }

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
