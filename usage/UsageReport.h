#pragma once

#include <QDate>
#include <QString>

#include <cstdio>
#include <string>

// What "ostrel --usage" is asked for.
struct TUsageReportRequest
{
    QString Path; // the database; empty for the user's own
    bool MonthGiven = false;
    std::string Month; // YYYY-MM
    bool SinceGiven = false;
    std::string Since; // YYYY-MM-DD: every session since that local day
    bool Json = false;
    bool Csv = false;
    int MonthStartDay = 1;
    QDate Today; // invalid: the system's
};

// Prints the month's table by connection (this month unless one is given), or every session
// since a day, as text, JSON or CSV. Reads the database read-only, beside a running Ostrel that
// writes it. Returns the exit status: 0, or 1 with the reason on `errors`.
int PrintUsageReport(const TUsageReportRequest& request, std::FILE* out, std::FILE* errors);
