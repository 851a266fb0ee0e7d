#pragma once

#include "UsageBudget.h"
#include "UsageRecorder.h"
#include "UsageStore.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

// The usage history of a running Ostrel: the recorder fed by the link's polls, writing to the
// database. The database is opened late (after the window is shown, or at the first link up),
// so that starting costs nothing more; without it, or with the history turned off, the link's
// polls are dropped here.
class TUsageHistory final : private IUsageSink
{
public:
    static constexpr int kDefaultRetentionDays = 3 * 365 + 1;

    // `path`: the database; empty for the user's own.
    explicit TUsageHistory(QString path = {});
    ~TUsageHistory() override;
    TUsageHistory(const TUsageHistory&) = delete;
    TUsageHistory& operator=(const TUsageHistory&) = delete;

    // The first failure of the database, with a text for the user; told once.
    std::function<void(const QString& text)> Failed;
    // A session began, ended or was brought forward in the database; the database opened;
    // the history was turned off or on.
    std::function<void()> Changed;
    // The clocks; a test sets its own.
    std::function<TUsageClock()> Clock;

    // Off: the session going on ends as "at least" and nothing more is written.
    void SetKeep(bool keep);
    bool Keep() const { return m_keep; }
    // Sessions that ended longer ago than this are dropped.
    void SetRetentionDays(int days);
    int RetentionDays() const { return m_retentionDays; }

    // Opens the database unless it is open, turned off or failed before; from then on, turning
    // the history on opens it at once.
    void OpenNow();
    // Records what a poll saw; then the budget of the session going on is checked.
    void Observe(const TLinkObservation& seen);
    void ConnectionEnded();
    // Ostrel exits: the session going on ends, and the database closes.
    void Exiting();

    // The database to read, or nothing while there is none.
    const TUsageStore* Store() const;
    const TUsageRecorder& Recorder() const { return m_recorder; }
    const QString& Path() const { return m_path; }
    // Counts the changes written to the database, for readers that keep figures of it.
    uint64_t Generation() const { return m_generation; }

    // The monthly budgets, counted from this history.
    TUsageBudget& Budget() { return m_budget; }
    const TUsageBudget& Budget() const { return m_budget; }
    // See TUsageStore::MarkBudgetNotice; nothing without a database.
    std::optional<bool> MarkBudgetNotice(const std::string& connection, int64_t monthUtc,
                                         int percent);

private:
    int64_t BeginSession(const TUsageSession& session) override;
    void UpdateSession(const TUsageSession& session) override;
    void DropOld();

    QString m_path;
    TUsageStore m_store;
    TUsageRecorder m_recorder{*this};
    QElapsedTimer m_monotonic;
    bool m_keep = true;
    bool m_tried = false;   // an open was tried: a failure is not tried again
    bool m_mayOpen = false; // the start is past: the database may open at any time
    int m_retentionDays = kDefaultRetentionDays;
    uint64_t m_generation = 0;
    TUsageBudget m_budget{*this};
};
