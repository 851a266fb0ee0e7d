/*
 * Turns a request for the usage history into one printed report and an exit status. The options
 * are checked and the period or day worked out before the database is touched, so a bad option is
 * refused without it. Then the store is opened for reading, the sessions of that span are fetched,
 * and they go out as a list or, through MonthRows, as the month's table, in JSON, CSV or text.
 * Refusals end through fail() with status 1; after them the outcome of the writing alone decides
 * the status.
 */
#include "UsageReport.h"

#include "UsageFigures.h"
#include "UsageStore.h"
#include "common/LogText.h"
#include "common/Text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// Hours and minutes, as scripts and people read them alike: "12:05".
QString hoursMinutes(int64_t seconds)
{
    // Rounds to the nearest minute and takes a negative span as none: 43500 seconds give (43500 +
    // 30) / 60 = 725 minutes, shown as 12:05, while 29 seconds give 0:00.
    const int64_t minutes = (std::max<int64_t>(seconds, 0) + 30) / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString localTime(int64_t utc)
{
    return QDateTime::fromSecsSinceEpoch(utc).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The flush belongs to the test because stdio buffers: a full disk may show itself only there, and
// the exit status has to tell of it.
bool print(std::FILE* stream, const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

int fail(std::FILE* errors, const QString& text)
{
    PrintText(errors, text + QLatin1Char('\n'));
    return 1;
}

} // namespace

int PrintUsageReport(const TUsageReportRequest& request, std::FILE* out, std::FILE* errors)
{
    if (request.MonthGiven && request.SinceGiven)
        return fail(errors, QCoreApplication::translate("CommandLine",
                                                        "--month and --since do not go together."));
    if (request.Json && request.Csv)
        return fail(errors, QCoreApplication::translate("CommandLine",
                                                        "--json and --csv do not go together."));

    const QDate today = request.Today.isValid() ? request.Today : QDate::currentDate();
    TUsagePeriod period = BillingMonthOf(today, request.MonthStartDay);
    if (request.MonthGiven) {
        // A text that does not fit the form leaves year and month at 0 and falls to the same range
        // check as 2026-13, which fits but names no month.
        static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
        const auto match = form.match(QString::fromStdString(request.Month).trimmed());
        const int year = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int month = match.hasMatch() ? match.captured(2).toInt() : 0;
        if (year < 1970 || month < 1 || month > 12)
            return fail(errors,
                        QCoreApplication::translate(
                            "CommandLine", "--month needs a month as YYYY-MM, such as 2026-03."));
        period = BillingMonth(year, month, request.MonthStartDay);
    }
    QDate since;
    if (request.SinceGiven) {
        since = QDate::fromString(QString::fromStdString(request.Since).trimmed(), Qt::ISODate);
        if (!since.isValid() || since.year() < 1970)
            return fail(errors, QCoreApplication::translate(
                                    "CommandLine",
                                    "--since needs a day as YYYY-MM-DD, such as 2026-03-01."));
    }

    TUsageStore store;
    QString failure;
    // Set before Open, which reports through it. A missing file makes Open return false without a
    // report, so an empty failure tells that case from a file that cannot be read; the closed
    // store then yields no sessions and an empty report is printed.
    store.Failed = [&failure](const QString& text) { failure = text; };
    const QString path = request.Path.isEmpty() ? TUsageStore::DefaultPath() : request.Path;
    const bool open = store.Open(path, TUsageStore::TMode::ReadOnly);
    if (!open && !failure.isEmpty())
        return fail(errors, failure);
    // No database yet: nothing has been recorded, which is an empty history.

    bool written = true;
    if (request.SinceGiven) {
        const int64_t from = LocalDayStartUtc(since);
        std::vector<TUsageSession> sessions;
        for (TUsageSession& session : store.Sessions(from, std::numeric_limits<int64_t>::max()))
            sessions.push_back(std::move(session));
        if (request.Json) {
            written = print(out, SessionsJson(sessions));
        } else if (request.Csv) {
            written = print(out, SessionsCsv(sessions));
        } else {
            QString text;
            for (const TUsageSession& session : sessions) {
                // One call of arg with all the texts fills the places in a single pass, so a
                // connection whose name holds %1 is printed as it is. A + after the end time marks
                // a session that is open or lasted at least until then.
                text +=
                    QStringLiteral("%1  %2%3  %4  %5  %6\n")
                        .arg(localTime(session.StartUtc), localTime(session.EndUtc),
                             session.EndAtLeast || session.Open ? QStringLiteral("+")
                                                                : QStringLiteral(" "),
                             hoursMinutes(session.Seconds()).rightJustified(7),
                             QString::fromLatin1(UsageOriginName(session.Origin)).leftJustified(12),
                             ToQ(LogMessageText(session.Connection)));
            }
            if (sessions.empty())
                text = QCoreApplication::translate("CommandLine", "No sessions since %1.\n")
                           .arg(since.toString(Qt::ISODate));
            written = PrintText(out, text);
        }
    } else {
        const std::vector<TUsageMonthRow> rows =
            MonthRows(store.Sessions(period.FromUtc, period.ToUtc), period);
        if (request.Json) {
            written = print(out, MonthJson(rows, period));
        } else if (request.Csv) {
            written = print(out, MonthCsv(rows));
        } else {
            // End is the day after the last one of the period: an End of 2026-04-01 is printed as
            // 2026-03-31.
            QString text =
                QCoreApplication::translate("CommandLine", "Time online from %1 to %2:\n")
                    .arg(period.First.toString(Qt::ISODate),
                         period.End.addDays(-1).toString(Qt::ISODate));
            for (const TUsageMonthRow& row : rows) {
                // The name is joined on, not put in with arg, so the arg calls below meet only the
                // places of the translated text.
                text += ToQ(LogMessageText(row.Connection)) + QStringLiteral(": ") +
                        QCoreApplication::translate("CommandLine",
                                                    "%1 in %2 sessions, the longest %3\n")
                            .arg(hoursMinutes(row.Seconds))
                            .arg(row.Sessions)
                            .arg(hoursMinutes(row.Longest));
            }
            if (rows.empty())
                text += QCoreApplication::translate("CommandLine", "Nothing recorded.\n");
            written = PrintText(out, text);
        }
    }
    return written ? 0 : 1;
}
