/*
 * Feeds the link's polls to the recorder, stores the sessions it reports, and has the budget
 * checked after each recorded poll. The recorder calls back into BeginSession and UpdateSession of
 * this same object while Observe or ConnectionEnded is still running. Where a step both raises
 * m_generation and calls Changed, the count rises first, so a listener that compares it sees its
 * figures are stale.
 */
#include "UsageHistory.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

TUsageHistory::TUsageHistory(QString path)
    : m_path(path.isEmpty() ? TUsageStore::DefaultPath() : std::move(path))
{
    m_monotonic.start();
    Clock = [this] {
        return TUsageClock{QDateTime::currentSecsSinceEpoch(), m_monotonic.elapsed()};
    };
    m_store.Failed = [this](const QString& text) {
        if (Failed)
            Failed(text);
    };
}

TUsageHistory::~TUsageHistory() = default;

void TUsageHistory::SetKeep(bool keep)
{
    if (keep == m_keep)
        return;
    if (!keep) {
        // The session must end while the store is open, since UpdateSession drops what comes after
        // Close. Clearing m_tried lets OpenNow open the database again.
        m_recorder.ConnectionEnded();
        m_store.Close();
        m_tried = false;
        ++m_generation;
    }
    m_keep = keep;
    // Turned on again after the start: the history is there to count from at once.
    if (keep && m_mayOpen)
        OpenNow();
    if (Changed)
        Changed();
}

void TUsageHistory::SetRetentionDays(int days)
{
    // At least one day, so the cutoff in DropOld stays in the past.
    m_retentionDays = std::max(days, 1);
    DropOld();
}

void TUsageHistory::OpenNow()
{
    m_mayOpen = true;
    if (!m_keep || m_tried)
        return;
    m_tried = true;
    if (m_store.Open(m_path, TUsageStore::TMode::Write))
        DropOld();
    ++m_generation;
    if (Changed)
        Changed();
}

void TUsageHistory::Observe(const TLinkObservation& seen)
{
    if (!m_keep)
        return;
    const TUsageClock now = Clock();
    // Recorded first, so the check counts this poll too; both use the same clock reading.
    m_recorder.Observe(seen, now);
    m_budget.Check(now.WallUtc);
}

void TUsageHistory::ConnectionEnded()
{
    m_recorder.ConnectionEnded();
}

void TUsageHistory::Exiting()
{
    m_recorder.Exiting();
    m_store.Close();
}

const TUsageStore* TUsageHistory::Store() const
{
    return m_store.IsOpen() ? &m_store : nullptr;
}

int64_t TUsageHistory::BeginSession(const TUsageSession& session)
{
    // The first link up opens the database, if the window has not yet.
    OpenNow();
    const int64_t id = m_store.BeginSession(session);
    ++m_generation;
    if (id != 0 && Changed)
        Changed();
    return id;
}

void TUsageHistory::UpdateSession(const TUsageSession& session)
{
    if (!m_store.IsOpen())
        return;
    m_store.UpdateSession(session);
    ++m_generation;
    // Old sessions are swept when one ends, not at every periodic write.
    if (!session.Open)
        DropOld();
    if (Changed)
        Changed();
}

std::optional<bool> TUsageHistory::MarkBudgetNotice(const std::string& connection, int64_t monthUtc,
                                                    int percent)
{
    return m_store.IsOpen() ? m_store.MarkBudgetNotice(connection, monthUtc, percent)
                            : std::nullopt;
}

void TUsageHistory::DropOld()
{
    // Widened before multiplying: a 32-bit product would overflow beyond 24855 days.
    if (m_store.IsOpen() &&
        m_store.DropEndedBefore(Clock().WallUtc - int64_t{m_retentionDays} * 86400) > 0)
        ++m_generation;
}
