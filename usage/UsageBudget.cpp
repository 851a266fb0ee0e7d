/*
 * Keeps a monthly time budget for each connection: converts the budgets to and from one text, adds
 * up the time online in a billing month, and decides when to warn, report or hang up. Check takes
 * the open session from the recorder, gets its figures through Figures and MonthSeconds, and asks
 * FirstTime before it sends anything. MonthSeconds caches the sums of the closed sessions, which
 * SetConfig discards. After the HangUp callback, HangUpEnded is the call that tells the user how
 * it went.
 */
#include "UsageBudget.h"

#include "UsageHistory.h"
#include "common/LogText.h"
#include "common/Text.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <charconv>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// The comma and the colon separate entries and fields, and '%' starts an escape, so none of them
// may stand in a written name as itself. Spaces, quotes, control characters and bytes from 0x7f up
// are escaped too.
bool keptAsIs(unsigned char c)
{
    return c > 0x20 && c < 0x7f && c != '%' && c != ',' && c != ':' && c != '"' && c != '\'';
}

// Takes lower-case digits too, though BudgetsText writes upper-case ones; -1 marks anything else.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "%1 h %2 min", as short as the tip and a notification want it.
QString hoursMinutes(int64_t seconds)
{
    // Rounds down to whole minutes: 5459 s gives 90 minutes, shown as 1 h 30 min. A negative time
    // shows as zero.
    const int64_t minutes = std::max<int64_t>(seconds, 0) / 60;
    return QCoreApplication::translate("TUsageBudget", "%1 h %2 min")
        .arg(minutes / 60)
        .arg(minutes % 60);
}

// A connection's name as a notice shows it: escaped as the log escapes server text, and short.
QString shownName(const std::string& connection)
{
    // The cut counts bytes and comes before the escaping, so the shown text can be longer than 256
    // characters.
    return ToQ(EscapedText(std::string_view(connection).substr(0, 256)));
}

} // namespace

// Writes entries as minutes:name, separated by commas: a budget of 90 for "A b" becomes 90:A%20b.
// Entries that BudgetsFromText would refuse, with no name or no positive budget, are left out.
std::string BudgetsText(const std::map<std::string, int>& minutes)
{
    std::string text;
    for (const auto& [connection, budget] : minutes) {
        if (budget <= 0 || connection.empty())
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(std::min(budget, TUsageBudgetConfig::kMaxMinutes));
        text += ':';
        for (const char c : connection) {
            // Unsigned, so that a byte from 0x80 up gives an index of 0 to 15 in the shift below,
            // not a negative one.
            const auto byte = static_cast<unsigned char>(c);
            if (keptAsIs(byte)) {
                text += c;
            } else {
                text += '%';
                text += kHexDigits[byte >> 4];
                text += kHexDigits[byte & 0xf];
            }
        }
    }
    return text;
}

// Reads what BudgetsText writes. A malformed entry is skipped and the rest still count; of two
// entries with the same name, the later wins.
std::map<std::string, int> BudgetsFromText(std::string_view text)
{
    std::map<std::string, int> minutes;
    while (!text.empty() && minutes.size() < kMaxBudgets) {
        const size_t end = std::min(text.find(','), text.size());
        const std::string_view entry = text.substr(0, end);
        // Removed before the entry is checked, so each `continue` below moves on to the next entry
        // and the loop ends.
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos)
            continue;
        int budget = 0;
        // The number must fill everything before the colon: "12x:" and a number too large for int
        // are both refused.
        const auto [past, error] = std::from_chars(entry.data(), entry.data() + colon, budget);
        if (error != std::errc() || past != entry.data() + colon || budget <= 0)
            continue;
        std::string name;
        bool sound = true;
        for (size_t i = colon + 1; i < entry.size() && sound; ++i) {
            if (entry[i] != '%') {
                name += entry[i];
                continue;
            }
            // Both digits must lie within the entry. If either is missing or wrong, `sound` turns
            // false and the name, with the meaningless byte added below, is dropped.
            const int high = i + 2 < entry.size() ? hexValue(entry[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(entry[i + 2]) : -1;
            sound = low >= 0;
            name += static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (sound && !name.empty())
            minutes[name] = std::min(budget, TUsageBudgetConfig::kMaxMinutes);
    }
    return minutes;
}

void TUsageBudget::SetConfig(const TUsageBudgetConfig& config)
{
    // Bounded before the comparison, so a configuration that differs only in out-of-range values
    // counts as unchanged and calls nobody.
    TUsageBudgetConfig kept = config;
    kept.StartDay = std::clamp(kept.StartDay, 1, 31);
    std::erase_if(kept.Minutes, [](const auto& entry) { return entry.second <= 0; });
    for (auto& [connection, minutes] : kept.Minutes)
        minutes = std::min(minutes, TUsageBudgetConfig::kMaxMinutes);
    if (kept == m_config)
        return;
    m_config = std::move(kept);
    // Matches no month's start, so the next MonthSeconds counts afresh; done before ConfigChanged,
    // whose receiver may ask for figures.
    m_cachedMonth = -1;
    if (ConfigChanged)
        ConfigChanged();
}

TUsagePeriod TUsageBudget::MonthAt(int64_t utc) const
{
    // The date is the local one, so a billing month turns at local midnight.
    return BillingMonthOf(QDateTime::fromSecsSinceEpoch(utc).date(), m_config.StartDay);
}

std::map<std::string, int64_t> TUsageBudget::MonthSeconds(int64_t nowUtc)
{
    const TUsagePeriod month = MonthAt(nowUtc);
    const std::optional<TUsageSession>& open = m_history.Recorder().Current();
    const int64_t openId = open ? open->Id : 0;
    // The closed sessions are summed again only when the month, the history's generation or the
    // open session changes; otherwise a poll costs just the live part.
    if (month.FromUtc != m_cachedMonth || m_history.Generation() != m_cachedGeneration ||
        openId != m_cachedOpenId) {
        m_closedSeconds.clear();
        if (const TUsageStore* store = m_history.Store()) {
            for (const TUsageSession& session : store->Sessions(month.FromUtc, month.ToUtc)) {
                // The open session is left out here because its time is added below from the
                // recorder; counting both would double it.
                if (open && session.Id == openId)
                    continue;
                m_closedSeconds[session.Connection] +=
                    OverlapSeconds(session, month.FromUtc, month.ToUtc);
            }
        }
        m_cachedMonth = month.FromUtc;
        m_cachedGeneration = m_history.Generation();
        m_cachedOpenId = openId;
    }
    // A copy, so that the live time never enters the cache: with 3600 s closed, polls at 60 s and
    // 120 s give 3660 and 3720.
    std::map<std::string, int64_t> seconds = m_closedSeconds;
    if (open) {
        TUsageSession live = *open;
        live.EndUtc = live.StartUtc + m_history.Recorder().SeenSeconds();
        seconds[live.Connection] += OverlapSeconds(live, month.FromUtc, month.ToUtc);
    }
    return seconds;
}

TBudgetFigures TUsageBudget::Figures(const std::string& connection, int64_t nowUtc)
{
    TBudgetFigures figures;
    figures.Connection = connection;
    // The time online counts with no budget too: the Usage window shows it.
    if (const auto budget = m_config.Minutes.find(connection); budget != m_config.Minutes.end())
        figures.BudgetSeconds = int64_t{budget->second} * 60;
    const std::map<std::string, int64_t> used = MonthSeconds(nowUtc);
    if (const auto it = used.find(connection); it != used.end())
        figures.UsedSeconds = it->second;
    return figures;
}

// True when this notice has not gone out for that month. The set answers repeats without the
// database; when the database gives no answer, the notice counts as new.
bool TUsageBudget::FirstTime(const std::string& connection, int64_t monthUtc, int percent)
{
    if (!m_sent.insert({connection, monthUtc, percent}).second)
        return false;
    // Sent by an earlier run this month: the database says so.
    return m_history.MarkBudgetNotice(connection, monthUtc, percent).value_or(true);
}

void TUsageBudget::Check(int64_t nowUtc)
{
    const std::optional<TUsageSession>& open = m_history.Recorder().Current();
    if (!open)
        return;
    // Copied, since `open` refers to the recorder's own session, which a hang-up may end while the
    // name is still in use.
    const std::string connection = open->Connection;
    // A poll of a connection without a budget costs no counting.
    if (!m_config.Minutes.contains(connection))
        return;
    const TBudgetFigures figures = Figures(connection, nowUtc);
    if (figures.BudgetSeconds <= 0)
        return;
    const int64_t month = MonthAt(nowUtc).FromUtc;
    // Goes into a single arg() call with the other values, which fills all places in one pass: a
    // "%2" within a name is not replaced.
    const QString name = shownName(connection);
    const QString used = hoursMinutes(figures.UsedSeconds);
    const QString budget = hoursMinutes(figures.BudgetSeconds);
    if (figures.UsedSeconds >= figures.BudgetSeconds) {
        // Each threshold has its own mark. The hang-up's is set only while hanging up is turned
        // on, so turning it on after the budget is used up still hangs up at the next check.
        const bool first = FirstTime(connection, month, kFullPercent);
        // A budget used up needs no warning any more.
        FirstTime(connection, month, kWarnPercent);
        // The hang-up's notice waits for its end: a locked hang-up is not told as done.
        if (m_config.HangUp && HangUp && FirstTime(connection, month, kHangUpMark))
            HangUp(connection);
        else if (first && Notify)
            Notify(tr("The month's budget for %1 is used up (%2 of %3).").arg(name, used, budget));
    } else if (figures.UsedSeconds * 100 >= figures.BudgetSeconds * kWarnPercent) {
        // The test above multiplies instead of dividing, so nothing is rounded: at 80 percent, a
        // budget of 6000 s warns from 4800 s on.
        if (FirstTime(connection, month, kWarnPercent) && Notify)
            Notify(tr("80 % of the month's budget for %1 is used (%2 of %3): %4 left.")
                       .arg(name, used, budget, hoursMinutes(figures.LeftSeconds())));
    }
}

void TUsageBudget::HangUpEnded(const std::string& connection, int64_t nowUtc, bool done,
                               const QString& why)
{
    if (!Notify)
        return;
    // Counted anew, as time has passed since Check and the budget may have been changed or
    // removed.
    const TBudgetFigures figures = Figures(connection, nowUtc);
    const QString name = shownName(connection);
    const QString used = hoursMinutes(figures.UsedSeconds);
    const QString budget = hoursMinutes(std::max<int64_t>(figures.BudgetSeconds, 0));
    if (done)
        Notify(tr("The month's budget for %1 is used up (%2 of %3): Ostrel hung up.")
                   .arg(name, used, budget));
    else
        Notify(tr("The month's budget for %1 is used up (%2 of %3), but Ostrel could not hang "
                  "up: %4")
                   .arg(name, used, budget, EscapedText(why.left(512))));
}
