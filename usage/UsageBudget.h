#pragma once

#include "UsageFigures.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

class TUsageHistory;

// The user's monthly budgets: minutes online per connection and billing month.
struct TUsageBudgetConfig
{
    // The longest budget: a month of 31 days, all of it online.
    static constexpr int kMaxMinutes = 31 * 24 * 60;

    int StartDay = 1;                   // the billing month's first day
    std::map<std::string, int> Minutes; // by the connection's bytes; only budgets above zero
    bool HangUp = false;                // a budget used up hangs up the link

    bool operator==(const TUsageBudgetConfig&) const = default;
};

// The budgets as the settings keep them on one line: "minutes:name" entries separated by ",",
// every byte of a name outside printable ASCII (and "%", ",", ":", quotes) written as "%XX".
std::string BudgetsText(const std::map<std::string, int>& minutes);
// Reads that form; entries that make no sense are passed over, and at most kMaxBudgets are read.
std::map<std::string, int> BudgetsFromText(std::string_view text);
inline constexpr size_t kMaxBudgets = 256;

// A connection's budget in the billing month going on.
struct TBudgetFigures
{
    std::string Connection;
    int64_t BudgetSeconds = -1; // -1: no budget
    int64_t UsedSeconds = 0;

    int64_t LeftSeconds() const
    {
        return BudgetSeconds > UsedSeconds ? BudgetSeconds - UsedSeconds : 0;
    }
};

// The budgets at work: the time online of each connection in the billing month going on, from
// the history and the session going on, and the notices at 80 % and 100 % of a budget, each
// sent once per connection and month (remembered in the history's database across restarts).
class TUsageBudget final
{
    Q_DECLARE_TR_FUNCTIONS(TUsageBudget)

public:
    static constexpr int kWarnPercent = 80;
    static constexpr int kFullPercent = 100;
    // The hang-up at a full budget is recorded as a notice of this "percent": once a month, so
    // that a link dialled again on purpose (or by a standing dial) is not hung up in a loop.
    static constexpr int kHangUpMark = 1000;

    explicit TUsageBudget(TUsageHistory& history) : m_history(history) {}
    TUsageBudget(const TUsageBudget&) = delete;
    TUsageBudget& operator=(const TUsageBudget&) = delete;

    // A notice for the user (translated text; the connection's name is as the server gave it).
    std::function<void(const QString& text)> Notify;
    // The month's budget of `connection` is used up and the user asked for a hang-up then;
    // how the hang-up ended comes back through HangUpEnded, which tells the user.
    std::function<void(const std::string& connection)> HangUp;
    // The configuration changed (from the Usage window).
    std::function<void()> ConfigChanged;

    const TUsageBudgetConfig& Config() const { return m_config; }
    void SetConfig(const TUsageBudgetConfig& config);

    // The billing month that holds the UTC second `utc`, in local days.
    TUsagePeriod MonthAt(int64_t utc) const;
    // Time online per connection in the billing month at `nowUtc`, the session going on
    // included up to its last poll.
    std::map<std::string, int64_t> MonthSeconds(int64_t nowUtc);
    // The budget and its use for `connection` at `nowUtc`.
    TBudgetFigures Figures(const std::string& connection, int64_t nowUtc);

    // After a poll: the notices (and the hang-up) that the session going on has earned.
    void Check(int64_t nowUtc);
    // The hang-up asked for at `nowUtc` ended: done, or refused for `why` (the link's words,
    // which may carry the server's).
    void HangUpEnded(const std::string& connection, int64_t nowUtc, bool done, const QString& why);

private:
    // Whether the notice was sent; marks it sent when not.
    bool FirstTime(const std::string& connection, int64_t monthUtc, int percent);

    TUsageHistory& m_history;
    TUsageBudgetConfig m_config;
    // The month's time online of the sessions that have ended, read once per change of the
    // history: the session going on is added from memory at every poll.
    int64_t m_cachedMonth = -1;
    uint64_t m_cachedGeneration = 0;
    int64_t m_cachedOpenId = -1;
    std::map<std::string, int64_t> m_closedSeconds;
    // Notices sent in this run, also when the database cannot keep them.
    std::set<std::tuple<std::string, int64_t, int>> m_sent;
};
