#pragma once

#include "UsageRecord.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A span of local days as UTC seconds: [FromUtc, ToUtc).
struct TUsagePeriod
{
    QDate First; // the first local day
    QDate End;   // the day after the last
    int64_t FromUtc = 0;
    int64_t ToUtc = 0;
};

// The UTC second at which local day `day` begins (its midnight, or the first moment after it
// when the clock skips midnight).
int64_t LocalDayStartUtc(const QDate& day);
// The local days [first, end).
TUsagePeriod LocalDays(const QDate& first, const QDate& end);

// The billing month named year-month: from its start day to the start day of the next month.
// A start day past the month's end is its last day.
TUsagePeriod BillingMonth(int year, int month, int startDay);
// The billing month that holds local day `day`.
TUsagePeriod BillingMonthOf(const QDate& day, int startDay);

// The seconds of `session` that fall in [fromUtc, toUtc).
int64_t OverlapSeconds(const TUsageSession& session, int64_t fromUtc, int64_t toUtc);

// One connection's line of a month.
struct TUsageMonthRow
{
    std::string Connection;
    int64_t Seconds = 0; // time online within the month
    int Sessions = 0;    // sessions with time in the month
    int64_t Longest = 0; // the longest of them, whole
    bool operator==(const TUsageMonthRow&) const = default;
};

// The month's lines by connection, in the order of the connections' names.
std::vector<TUsageMonthRow> MonthRows(const std::vector<TUsageSession>& sessions,
                                      const TUsagePeriod& period);

// Time online per local day and connection: Seconds[connection][day].
struct TUsageDays
{
    QDate First;
    int Days = 0;
    std::vector<std::string> Connections; // sorted
    std::vector<std::vector<int64_t>> Seconds;

    int64_t DayTotal(int day) const;
};

TUsageDays DayFigures(const std::vector<TUsageSession>& sessions, const QDate& first, int days);

// The forms that scripts read. Times are UTC (ISO 8601 with "Z"), durations whole seconds,
// server texts escaped by the program's one rule for printed server text.
QByteArray SessionsCsv(const std::vector<TUsageSession>& sessions);
QByteArray MonthCsv(const std::vector<TUsageMonthRow>& rows);
QByteArray SessionsJson(const std::vector<TUsageSession>& sessions);
QByteArray MonthJson(const std::vector<TUsageMonthRow>& rows, const TUsagePeriod& period);
