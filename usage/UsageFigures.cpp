/*
 * Turns recorded link sessions into time online per local day, per billing month and per
 * connection, and writes sessions and month rows as CSV or JSON. Periods are chosen in local
 * calendar days but carried as half-open UTC ranges, so neighbouring periods neither share a
 * second nor lose one. MonthRows and DayFigures both measure through OverlapSeconds, so a session
 * that crosses a boundary gives each side its own part. The writers take finished sessions or rows
 * and send server text through one escaping helper. No function keeps state between calls.
 */
#include "UsageFigures.h"

#include "common/LogText.h"
#include "common/Text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <algorithm>
#include <map>

namespace {

QString isoUtc(int64_t utc)
{
    // The UTC spec puts the "Z" at the end: second 0 prints as 1970-01-01T00:00:00Z.
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(Qt::ISODate);
}

// Server text as scripts get it: escaped as the log escapes it, shown as the window shows it.
QString printed(const std::string& bytes)
{
    return ToQ(LogMessageText(bytes));
}

// A CSV field: quoted when it must be; a text that a spreadsheet would take for a formula
// gets a leading apostrophe.
QByteArray csvField(const QString& text)
{
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too. With the apostrophe already in front, =a,"b" ends as "'=a,""b""".
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))) {
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field.toUtf8();
}

QByteArray csvLine(std::initializer_list<QByteArray> fields)
{
    QByteArray line;
    for (const QByteArray& field : fields) {
        // Compares addresses, not contents, so an empty or repeated field still gets its comma.
        if (&field != fields.begin())
            line += ',';
        line += field;
    }
    return line + "\r\n";
}

QByteArray number(int64_t value)
{
    // The cast settles on one overload, whatever type int64_t is on the platform.
    return QByteArray::number(static_cast<qlonglong>(value));
}

} // namespace

int64_t LocalDayStartUtc(const QDate& day)
{
    // At a gap over midnight Qt moves the time forward to the first moment that exists.
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

TUsagePeriod LocalDays(const QDate& first, const QDate& end)
{
    return {first, end, LocalDayStartUtc(first), LocalDayStartUtc(end)};
}

TUsagePeriod BillingMonth(int year, int month, int startDay)
{
    // Both ends are clamped from the same startDay, so a short month does not shift the next one:
    // start day 31 in February 2023 gives 28 February up to, but not including, 31 March.
    const auto startIn = [startDay](int y, int m) {
        const QDate first(y, m, 1);
        return QDate(y, m, std::clamp(startDay, 1, first.daysInMonth()));
    };
    const QDate first = startIn(year, month);
    // Steps from the 1st, which exists in every month; December rolls over into the next year.
    const QDate next = QDate(year, month, 1).addMonths(1);
    return LocalDays(first, startIn(next.year(), next.month()));
}

TUsagePeriod BillingMonthOf(const QDate& day, int startDay)
{
    TUsagePeriod period = BillingMonth(day.year(), day.month(), startDay);
    // A day before this month's start belongs to the month before: with start day 15, 10 March
    // falls in the period from 15 February to 15 March.
    if (day < period.First) {
        const QDate before = QDate(day.year(), day.month(), 1).addMonths(-1);
        period = BillingMonth(before.year(), before.month(), startDay);
    }
    return period;
}

int64_t OverlapSeconds(const TUsageSession& session, int64_t fromUtc, int64_t toUtc)
{
    const int64_t from = std::max(session.StartUtc, fromUtc);
    const int64_t to = std::min(session.EndUtc, toUtc);
    // Ranges that do not meet, and a session whose end is not after its start, give 0 rather than
    // a negative length.
    return to > from ? to - from : 0;
}

std::vector<TUsageMonthRow> MonthRows(const std::vector<TUsageSession>& sessions,
                                      const TUsagePeriod& period)
{
    std::map<std::string, TUsageMonthRow> byName;
    for (const TUsageSession& session : sessions) {
        const int64_t seconds = OverlapSeconds(session, period.FromUtc, period.ToUtc);
        // Skipped before byName is touched, so a connection without time in the period gets no
        // row.
        if (seconds == 0)
            continue;
        TUsageMonthRow& row = byName[session.Connection];
        row.Connection = session.Connection;
        row.Seconds += seconds;
        row.Sessions += 1;
        // Takes the whole session, not its part in the period, so Longest can exceed Seconds: 10
        // hours with 2 of them inside give 36000 against 7200.
        row.Longest = std::max(row.Longest, session.Seconds());
    }
    std::vector<TUsageMonthRow> rows;
    rows.reserve(byName.size());
    for (auto& [name, row] : byName)
        rows.push_back(std::move(row));
    return rows;
}

// The day must lie in 0 to Days - 1, as the index is not checked.
int64_t TUsageDays::DayTotal(int day) const
{
    int64_t total = 0;
    for (const auto& days : Seconds)
        total += days[static_cast<size_t>(day)];
    return total;
}

TUsageDays DayFigures(const std::vector<TUsageSession>& sessions, const QDate& first, int days)
{
    TUsageDays figures;
    figures.First = first;
    figures.Days = days;
    // Holds one boundary more than there are days, so starts[day + 1] exists for the last day.
    // Each is computed from its date, not by adding 86400, because a day on which the clock
    // changes is shorter or longer.
    std::vector<int64_t> starts;
    starts.reserve(static_cast<size_t>(days) + 1);
    for (int day = 0; day <= days; ++day)
        starts.push_back(LocalDayStartUtc(first.addDays(day)));
    std::map<std::string, std::vector<int64_t>> byName;
    for (const TUsageSession& session : sessions) {
        if (OverlapSeconds(session, starts.front(), starts.back()) == 0)
            continue;
        auto& perDay = byName[session.Connection];
        // Fills with zeros at the connection's first session; later calls leave the size and the
        // sums alone.
        perDay.resize(static_cast<size_t>(days));
        // Only the days the session touches.
        const auto from = std::upper_bound(starts.begin(), starts.end(), session.StartUtc);
        // The day before the first later boundary holds the session's start; a session begun
        // before the range starts at day 0, which also keeps the unsigned index from wrapping.
        // With boundaries 0, 86400 and 172800, a session from 80000 to 100000 adds 6400 to day 0
        // and 13600 to day 1.
        size_t day = from == starts.begin() ? 0 : static_cast<size_t>(from - starts.begin()) - 1;
        for (; day < static_cast<size_t>(days) && starts[day] < session.EndUtc; ++day)
            perDay[day] += OverlapSeconds(session, starts[day], starts[day + 1]);
    }
    // Both vectors grow together, so one index names the connection and its days.
    for (auto& [name, perDay] : byName) {
        figures.Connections.push_back(name);
        figures.Seconds.push_back(std::move(perDay));
    }
    return figures;
}

QByteArray SessionsCsv(const std::vector<TUsageSession>& sessions)
{
    // These names must keep the order of the fields passed to csvLine below.
    QByteArray csv = "start_utc,end_utc,end_at_least,seconds,connection,speed,server,origin\r\n";
    for (const TUsageSession& session : sessions) {
        csv +=
            csvLine({isoUtc(session.StartUtc).toUtf8(), isoUtc(session.EndUtc).toUtf8(),
                     session.EndAtLeast || session.Open ? "1" : "0", number(session.Seconds()),
                     csvField(printed(session.Connection)), csvField(printed(session.Speed)),
                     csvField(printed(session.Server)),
                     QByteArray(UsageOriginName(session.Origin).data(),
                                static_cast<qsizetype>(UsageOriginName(session.Origin).size()))});
    }
    return csv;
}

QByteArray MonthCsv(const std::vector<TUsageMonthRow>& rows)
{
    QByteArray csv = "connection,seconds,sessions,longest_seconds\r\n";
    for (const TUsageMonthRow& row : rows)
        csv += csvLine({csvField(printed(row.Connection)), number(row.Seconds),
                        number(row.Sessions), number(row.Longest)});
    return csv;
}

QByteArray SessionsJson(const std::vector<TUsageSession>& sessions)
{
    // Texts skip csvField here: QJsonDocument does its own quoting, and a formula apostrophe would
    // alter the data.
    QJsonArray array;
    for (const TUsageSession& session : sessions) {
        array.append(QJsonObject{
            {QStringLiteral("start"), isoUtc(session.StartUtc)},
            {QStringLiteral("end"), isoUtc(session.EndUtc)},
            {QStringLiteral("endAtLeast"), session.EndAtLeast || session.Open},
            {QStringLiteral("open"), session.Open},
            {QStringLiteral("seconds"), static_cast<qint64>(session.Seconds())},
            {QStringLiteral("connection"), printed(session.Connection)},
            {QStringLiteral("speed"), printed(session.Speed)},
            {QStringLiteral("server"), printed(session.Server)},
            {QStringLiteral("origin"), QString::fromLatin1(UsageOriginName(session.Origin))},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("sessions"), array}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

QByteArray MonthJson(const std::vector<TUsageMonthRow>& rows, const TUsagePeriod& period)
{
    QJsonArray array;
    for (const TUsageMonthRow& row : rows) {
        array.append(QJsonObject{
            {QStringLiteral("connection"), printed(row.Connection)},
            {QStringLiteral("seconds"), static_cast<qint64>(row.Seconds)},
            {QStringLiteral("sessions"), row.Sessions},
            {QStringLiteral("longestSeconds"), static_cast<qint64>(row.Longest)},
        });
    }
    // End is the day after the last, so "to" steps back one day: a period ending before 15 March
    // prints 14 March.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("from"), period.First.toString(Qt::ISODate)},
                           {QStringLiteral("to"), period.End.addDays(-1).toString(Qt::ISODate)},
                           {QStringLiteral("connections"), array}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}
