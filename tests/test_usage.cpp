// The usage history: the recorder's sessions from the link's polls, written to a real database
// in a temporary folder; the day and month figures; the database's failures; and the link to
// the bundled dial server feeding it.
#include "DialServer.h"
#include "conversation/LinkClient.h"
#include "desktop/UsageGlue.h"
#include "usage/UsageBudget.h"
#include "usage/UsageFigures.h"
#include "usage/UsageHistory.h"
#include "usage/UsageStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 10000;

using TLink = TLinkObservation::TLink;

// A store in a folder of its own, that counts what it writes.
struct StoreFixture : IUsageSink
{
    StoreFixture()
    {
        // Set in the constructor, before open() can be called, so that a failure of the opening
        // itself is caught too. The lambda keeps `this`, so the fixture must stay where it was
        // built.
        store.Failed = [this](const QString& text) { failures << text; };
    }
    // Neither folder of this path exists at first: opening the store for writing has to create
    // them.
    QString path() const { return folder.filePath(QStringLiteral("data/ostrel/usage.sqlite")); }
    bool open() { return store.Open(path(), TUsageStore::TMode::Write); }
    int64_t BeginSession(const TUsageSession& session) override
    {
        // Only calls made through the fixture as a sink are counted. A recorder built on `store`
        // directly bypasses this count.
        ++writes;
        return store.BeginSession(session);
    }
    void UpdateSession(const TUsageSession& session) override
    {
        ++writes;
        store.UpdateSession(session);
    }

    QTemporaryDir folder;
    TUsageStore store;
    QStringList failures;
    int writes = 0;
};

// The sessions as "START END" (a "+" after an end that is "at least"), offset by `base`.
QStringList describe(const std::vector<TUsageSession>& sessions, int64_t base)
{
    QStringList lines;
    for (const TUsageSession& session : sessions) {
        // The connection's name stands first, as in "A 700 1010+". Offsets may be negative when a
        // test sets the clock back.
        lines << QStringLiteral("%1 %2 %3%4")
                     .arg(QString::fromStdString(session.Connection))
                     .arg(session.StartUtc - base)
                     .arg(session.EndUtc - base)
                     .arg(session.EndAtLeast ? QStringLiteral("+") : QString());
    }
    return lines;
}

QDateTime local(const QString& text)
{
    // Text without a zone is read as local time, so the result depends on the zone that
    // initTestCase sets.
    return QDateTime::fromString(text, Qt::ISODate);
}

TUsageSession sessionOf(const QString& connection, const QString& from, const QString& to)
{
    TUsageSession session;
    session.Connection = connection.toStdString();
    session.StartUtc = local(from).toSecsSinceEpoch();
    session.EndUtc = local(to).toSecsSinceEpoch();
    return session;
}

// A file that is not there leaves the zeroed struct as it is and gives mode 0, which fails a
// comparison with 0600 or 0700. The mask drops the file type and keeps the permission bits.
mode_t modeOf(const QString& path)
{
    struct stat info
    {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

// Each test has its own temporary folder and database. Session time comes from values the tests
// hand over or from clocks they replace, so ten minutes online need no ten minutes of waiting;
// real waits are for the dial server's answers and the event loop.
class TestUsage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recorder_data();
    void recorder();
    void figures_data();
    void figures();
    void billingMonths_data();
    void billingMonths();
    void databaseIsOwnerOnlyInTheDataFolder();
    void damagedDatabaseIsSetAsideAndReportedOnce_data();
    void damagedDatabaseIsSetAsideAndReportedOnce();
    void withoutAPlaceOstrelRunsOnWithoutHistory();
    void crashLosesAtMostAMinuteAndResumes();
    void readerBesideTheWriter();
    void oldSessionsAreDropped();
    void turnedOffWritesNothing();
    void scriptFormsEscapeServerText();
    void dialsimFoundUpTakesItsStartFromTheTimeOnline();
    void dialsimDialRecordedWithinTwoSeconds();
    void budgetsText_data();
    void budgetsText();
    void budgetNotices_data();
    void budgetNotices();
    void budgetHangsUpOnlyWhenTicked_data();
    void budgetHangsUpOnlyWhenTicked();
    void dialOriginIsRecorded_data();
    void dialOriginIsRecorded();
    void dialsimBudgetUsedUpHangsUpOnlyWhenTicked_data();
    void dialsimBudgetUsedUpHangsUpOnlyWhenTicked();
    void budgetFiguresFollowTheHistory();
};

void TestUsage::initTestCase()
{
    // Days and months are local: a zone with summer time shows the clock's changes.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
}

// Each step: "MONOTONIC WALL up NAME ONLINE", "MONOTONIC WALL down", "unknown" or "end" (the
// connection or Ostrel ended). Wall times are offsets from a fixed moment.
void TestUsage::recorder_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("sessions");
    // Counts BeginSession and UpdateSession calls together, so a session that begins and ends with
    // nothing between costs 2.
    QTest::addColumn<int>("writes");

    // 1000 - 300 puts the start at 700. The poll at 1002 agrees with that start and falls within
    // the minute, so the two writes are the beginning and the end.
    QTest::newRow("found up: the start from the time online, the end when seen down")
        << QStringList{u"0 1000 up A 300"_s, u"2 1002 up A 302"_s, u"10 1010 down"_s}
        << QStringList{u"A 700 1010"_s} << 2;
    // The first poll has no time online (-1) and starts the session at 1000; the next says 301 at
    // 1001, which moves it to 700. That correction is the third write; the poll at 1003 gives 700
    // again and writes nothing.
    QTest::newRow("found up, the time online a reply later: the start moves back once")
        << QStringList{u"0 1000 up A -1"_s, u"1 1001 up A 301"_s, u"3 1003 up A 303"_s,
                       u"10 1010 down"_s}
        << QStringList{u"A 700 1010"_s} << 3;
    // The poll at 120 is more than a minute after the first write and is saved, the one at 2 is
    // not; with the beginning and the end that makes three writes. "end" tells nothing of the link
    // itself, so 1120 is a lower bound.
    QTest::newRow("time online unknown: the start when first seen, the end at least")
        << QStringList{u"0 1000 up A -1"_s, u"2 1002 up A -1"_s, u"120 1120 up A -1"_s, u"end"_s}
        << QStringList{u"A 1000 1120+"_s} << 3;
    // "-" becomes an empty name in the test. Without a name there is nothing to record the time
    // under, so even the beginning is not written.
    QTest::newRow("link up without a name yet is no session")
        << QStringList{u"0 1000 up - -1"_s, u"2 1002 down"_s} << QStringList{} << 0;
    // A was last seen at 1000 and nobody saw it end, hence "1000+". B has been online for one
    // second at 1002 and so starts at 1001, not at the poll.
    QTest::newRow("a new name between two polls: one ends, another begins")
        << QStringList{u"0 1000 up A 10"_s, u"2 1002 up B 1"_s, u"4 1004 down"_s}
        << QStringList{u"A 990 1000+"_s, u"B 1001 1004"_s} << 4;
    // The time online falls from 100 to 1, which one link cannot do, so the name alone does not
    // make it the same session. The second start is 1002 - 1 = 1001.
    QTest::newRow("the same name with its time online begun again")
        << QStringList{u"0 1000 up A 100"_s, u"2 1002 up A 1"_s, u"unknown"_s}
        << QStringList{u"A 900 1000+"_s, u"A 1001 1002+"_s} << 4;
    // The wall clock gives the start, the monotonic clock the length: 60 seconds after 1000 is
    // 1060, although the wall clock reads -2540 by then.
    QTest::newRow("clock set back an hour: no negative length")
        << QStringList{u"0 1000 up A -1"_s, u"30 -2570 up A -1"_s, u"60 -2540 down"_s}
        << QStringList{u"A 1000 1060"_s} << 2;
    QTest::newRow("clock set forward an hour: no hour added")
        << QStringList{u"0 1000 up A -1"_s, u"30 4630 up A -1"_s, u"60 4660 down"_s}
        << QStringList{u"A 1000 1060"_s} << 2;
    // A keeps its start of 1000 and gets the 50 seconds seen. B begins at the reading of the
    // changed clock, -2548, and therefore sorts before A although it came later.
    QTest::newRow("clock set back and a new link: each counted once")
        << QStringList{u"0 1000 up A 0"_s, u"50 -2550 up A 50"_s, u"52 -2548 up B 0"_s,
                       u"62 -2538 down"_s}
        << QStringList{u"B -2548 -2538"_s, u"A 1000 1050+"_s} << 4; // oldest start first
    // The monotonic clock moved 10 seconds but the server reports 600, so the session reaches
    // 1600. This leap is over a minute and is written at once, the third write. The link is seen
    // down at 1602, yet the end stays at the confirmed 1600.
    QTest::newRow("a suspend stops the monotonic clock: the server's time online counts")
        << QStringList{u"0 1000 up A 0"_s, u"10 1600 up A 600"_s, u"12 1602 down"_s}
        << QStringList{u"A 1000 1600"_s} << 3;
    // Two seconds passed between the polls, so 99999999 more seconds online cannot be true. The
    // start stays at 990 and no write is spent on the odd value.
    QTest::newRow("a server's time online past the wall clock is not believed")
        << QStringList{u"0 1000 up A 10"_s, u"2 1002 up A 99999999"_s, u"4 1004 down"_s}
        << QStringList{u"A 990 1004"_s} << 2;
    // The three writes are the first poll, the one at 60 and the end. The poll at 62 is not saved
    // by itself, but its time still gets into the final 1062.
    QTest::newRow("polls that change nothing write nothing within the minute")
        << QStringList{u"0 1000 up A 0"_s,
                       u"20 1020 up A 20"_s,
                       u"40 1040 up A 40"_s,
                       u"58 1058 up A 58"_s,
                       u"60 1060 up A 60"_s,
                       u"62 1062 up A 62"_s,
                       u"end"_s}
        << QStringList{u"A 1000 1062+"_s} << 3;
    QTest::newRow("down at once after a dial")
        << QStringList{u"0 1000 up A 0"_s, u"1 1001 down"_s} << QStringList{u"A 1000 1001"_s} << 2;
    QTest::newRow("no state: nothing to end")
        << QStringList{u"unknown"_s, u"end"_s} << QStringList{} << 0;
}

void TestUsage::recorder()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sessions);
    QFETCH(int, writes);
    constexpr int64_t base = 1'800'000'000;

    StoreFixture f;
    QVERIFY(f.open());
    // Built on the fixture, not on f.store, so that its writes pass the counter.
    TUsageRecorder recorder(f);
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("end")) {
            recorder.ConnectionEnded();
            continue;
        }
        if (words.at(0) == QLatin1String("unknown")) {
            // An observation without any link state, with a zero clock. The recorder must end the
            // session where it was last seen; taking the time from this clock would give a wrong
            // end.
            recorder.Observe({}, {});
            continue;
        }
        // The clock takes the wall time first and the monotonic time second, in milliseconds; the
        // steps name them the other way round and in seconds.
        const TUsageClock now{base + words.at(1).toLongLong(), words.at(0).toLongLong() * 1000};
        TLinkObservation seen;
        seen.Link = words.at(2) == QLatin1String("up") ? TLink::Up : TLink::Down;
        if (seen.Link == TLink::Up) {
            seen.Connection =
                words.at(3) == QLatin1String("-") ? std::string() : words.at(3).toStdString();
            seen.OnlineSeconds = words.at(4).toInt();
            seen.Server = "127.0.0.1:224";
        }
        recorder.Observe(seen, now);
    }
    QCOMPARE(describe(f.store.AllSessions(), base), sessions);
    QCOMPARE(f.writes, writes);
    QVERIFY(f.failures.isEmpty());
}

// Sessions as "NAME FROM TO" in local time; the seconds of each listed day or month by
// connection.
void TestUsage::figures_data()
{
    QTest::addColumn<QStringList>("sessions");
    QTest::addColumn<QString>("first"); // the first local day
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("perDay"); // "NAME s1 s2 ..."
    QTest::addColumn<QStringList>("month"); // the month of `first`, "NAME seconds sessions longest"

    // The hour from 23:00 to midnight is 3600 seconds of the first day and the 90 minutes after it
    // are 5400 of the second. The month has both, 9000, as one session.
    QTest::newRow("across local midnight: on both days")
        << QStringList{u"A 2026-06-10T23:00:00 2026-06-11T01:30:00"_s} << u"2026-06-10"_s << 2
        << QStringList{u"A 3600 5400"_s} << QStringList{u"A 9000 1 9000"_s};
    // June gets the 1800 seconds before midnight, but the longest session is given at its full
    // length, 1800 + 2700 = 4500. That column can therefore exceed the month's own seconds.
    QTest::newRow("across a month's start: on both months")
        << QStringList{u"A 2026-06-30T23:30:00 2026-07-01T00:45:00"_s} << u"2026-06-30"_s << 2
        << QStringList{u"A 1800 2700"_s} << QStringList{u"A 1800 1 4500"_s};
    // Two midnights 23 hours apart: 23 * 3600 = 82800. Days counted as fixed 86400-second blocks
    // would fail here and in the next row, where 25 * 3600 = 90000.
    QTest::newRow("the day the clocks go forward has 23 hours")
        << QStringList{u"A 2026-03-29T00:00:00 2026-03-30T00:00:00"_s} << u"2026-03-29"_s << 1
        << QStringList{u"A 82800"_s} << QStringList{u"A 82800 1 82800"_s};
    QTest::newRow("the day the clocks go back has 25 hours")
        << QStringList{u"A 2026-10-25T00:00:00 2026-10-26T00:00:00"_s} << u"2026-10-25"_s << 1
        << QStringList{u"A 90000"_s} << QStringList{u"A 90000 1 90000"_s};
    // B is first in the input, yet the figures come sorted by name. For the month A has 1800 + 600
    // = 2400 seconds in two sessions, the longest of 1800.
    QTest::newRow("stacked by connection, days without time are zero")
        << QStringList{u"B 2026-05-02T10:00:00 2026-05-02T11:00:00"_s,
                       u"A 2026-05-02T12:00:00 2026-05-02T12:30:00"_s,
                       u"A 2026-05-04T08:00:00 2026-05-04T08:10:00"_s}
        << u"2026-05-01"_s << 4 << QStringList{u"A 0 1800 0 600"_s, u"B 0 3600 0 0"_s}
        << QStringList{u"A 2400 2 1800"_s, u"B 3600 1 3600"_s};
    // A connection without time in the range is left out altogether, not shown as a row of zeros.
    QTest::newRow("outside the days: nothing")
        << QStringList{u"A 2026-04-01T10:00:00 2026-04-01T11:00:00"_s} << u"2026-05-01"_s << 3
        << QStringList{} << QStringList{};
}

void TestUsage::figures()
{
    QFETCH(QStringList, sessions);
    QFETCH(QString, first);
    QFETCH(int, days);
    QFETCH(QStringList, perDay);
    QFETCH(QStringList, month);

    std::vector<TUsageSession> list;
    for (const QString& line : sessions) {
        const QStringList words = line.split(QLatin1Char(' '));
        list.push_back(sessionOf(words.at(0), words.at(1), words.at(2)));
    }
    const QDate day = QDate::fromString(first, Qt::ISODate);
    const TUsageDays figures = DayFigures(list, day, days);
    QStringList shownDays;
    // Connections and Seconds run in parallel: Seconds[c] belongs to Connections[c] and holds one
    // number per day, the first for `day` itself.
    for (size_t c = 0; c < figures.Connections.size(); ++c) {
        QString line = QString::fromStdString(figures.Connections[c]);
        for (const int64_t seconds : figures.Seconds[c])
            line += QLatin1Char(' ') + QString::number(seconds);
        shownDays << line;
    }
    QCOMPARE(shownDays, perDay);

    QStringList shownMonth;
    for (const TUsageMonthRow& row : MonthRows(list, BillingMonthOf(day, 1))) {
        shownMonth << QStringLiteral("%1 %2 %3 %4")
                          .arg(QString::fromStdString(row.Connection))
                          .arg(row.Seconds)
                          .arg(row.Sessions)
                          .arg(row.Longest);
    }
    QCOMPARE(shownMonth, month);
}

void TestUsage::billingMonths_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("startDay");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("calendar month") << "2026-02-14" << 1 << "2026-02-01"
                                    << "2026-02-28";
    // The 14th is still before the 15th, so the period began a month earlier. The next row is one
    // day later and already falls into the new period.
    QTest::newRow("from the 15th, before it") << "2026-02-14" << 15 << "2026-01-15"
                                              << "2026-02-14";
    QTest::newRow("from the 15th, on it") << "2026-02-15" << 15 << "2026-02-15"
                                          << "2026-03-14";
    // February 2026 has no 31st, so its period begins on the 28th. March has one, so the next
    // begins on March 31 and this one ends on the 30th.
    QTest::newRow("the 31st in a short month is its last day") << "2026-03-10" << 31 << "2026-02-28"
                                                               << "2026-03-30";
    QTest::newRow("across the year") << "2026-01-03" << 20 << "2025-12-20"
                                     << "2026-01-19";
}

void TestUsage::billingMonths()
{
    QFETCH(QString, day);
    QFETCH(int, startDay);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const TUsagePeriod period = BillingMonthOf(QDate::fromString(day, Qt::ISODate), startDay);
    QCOMPARE(period.First.toString(Qt::ISODate), first);
    // End is the first day of the next period and does not belong to this one, so the last day is
    // one before it.
    QCOMPARE(period.End.addDays(-1).toString(Qt::ISODate), last);
    QCOMPARE(period.FromUtc, LocalDayStartUtc(period.First));
}

void TestUsage::databaseIsOwnerOnlyInTheDataFolder()
{
    QTemporaryDir home;
    // DefaultPath looks at the variable when it is called, which is what lets this test move the
    // folder twice within one process.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toUtf8());
    const QString path = TUsageStore::DefaultPath();
    QCOMPARE(path, home.filePath(QStringLiteral("share/ostrel/usage.sqlite")));
    {
        // The block closes the store before the modes are read. Files that SQLite may leave beside
        // the database hold the same data, so the loop below asks for 0600 on whatever is in the
        // folder.
        TUsageStore store;
        QVERIFY(store.Open(path, TUsageStore::TMode::Write));
        TUsageSession session;
        session.Connection = "A";
        session.StartUtc = 100;
        session.EndUtc = 200;
        QVERIFY(store.BeginSession(session) != 0);
    }
    QCOMPARE(modeOf(path), mode_t{0600});
    QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t{0700});
    for (const QString& side : QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files))
        QCOMPARE(modeOf(QFileInfo(path).absolutePath() + QLatin1Char('/') + side), mode_t{0600});

    // Another user's Ostrel keeps its own.
    QTemporaryDir other;
    qputenv("XDG_DATA_HOME", other.path().toUtf8());
    QVERIFY(TUsageStore::DefaultPath() != path);
    // Both folders vanish at the end of this function, so the variable must not go on pointing at
    // one of them.
    qunsetenv("XDG_DATA_HOME");
}

void TestUsage::damagedDatabaseIsSetAsideAndReportedOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a database") << QByteArray("this is no database\n").repeated(300);
    // SQLite files open with these 15 characters and a zero byte. A QByteArray made from a literal
    // ends before its zero, so it is appended by hand. The file then looks right at its beginning
    // and has nothing valid after it.
    QByteArray header("SQLite format 3");
    header.append('\0');
    QTest::newRow("a database cut short") << header + QByteArray(5000, '\x5a');
}

void TestUsage::damagedDatabaseIsSetAsideAndReportedOnce()
{
    QFETCH(QByteArray, content);
    StoreFixture f;
    QDir().mkpath(QFileInfo(f.path()).absolutePath());
    QFile file(f.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // Opening succeeds in spite of the damage, because a new database takes the old one's place.
    // The one failure text is the sole sign of it and has to name the file that was put aside.
    QVERIFY(f.open());
    QCOMPARE(f.failures.size(), 1);
    const QString aside = f.store.SetAside();
    QVERIFY(aside.startsWith(f.path() + QStringLiteral(".damaged-")));
    QVERIFY(f.failures.at(0).contains(aside));
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old content is kept byte for byte, so whatever can be saved from it still can be.
    QCOMPARE(kept.readAll(), content);

    // The new history works, and nothing more is reported.
    TUsageSession session;
    session.Connection = "A";
    session.StartUtc = 10;
    session.EndUtc = 20;
    QVERIFY(f.store.BeginSession(session) != 0);
    QCOMPARE(f.store.AllSessions().size(), size_t{1});
    QCOMPARE(f.failures.size(), 1);
}

void TestUsage::withoutAPlaceOstrelRunsOnWithoutHistory()
{
    StoreFixture f;
    // A file where the folder should be.
    QFile blocker(f.folder.filePath(QStringLiteral("data")));
    // An ordinary file named like the folder makes creating the folder fail for root too, whom
    // missing permissions would not stop.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QVERIFY(!f.open());
    QCOMPARE(f.failures.size(), 1);
    TUsageRecorder recorder(f.store);
    // The fields are link state, connection, speed, seconds online, server and origin. The second
    // observation is 100 seconds later, past the minute, so a beginning, a save and an end are all
    // tried on the unopened store without a second failure being told.
    TLinkObservation seen{TLink::Up, "A", "64000", 5, "127.0.0.1:1", TUsageOrigin::FoundUp};
    recorder.Observe(seen, {1000, 0});
    recorder.Observe(seen, {1100, 100'000});
    recorder.Exiting();
    QVERIFY(f.store.AllSessions().empty());
    QCOMPARE(f.failures.size(), 1);
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

void TestUsage::crashLosesAtMostAMinuteAndResumes()
{
    constexpr int64_t start = 1'800'000'000;
    StoreFixture f;
    QVERIFY(f.open());
    {
        // Up for 150 s when Ostrel is killed: the last minute's write has 120 s of it.
        TUsageRecorder recorder(f.store);
        TLinkObservation seen{TLink::Up, "A", "64000", 0, "127.0.0.1:1", TUsageOrigin::Window};
        // A poll every two seconds, as in normal running. Saves fall at 60 and 120 seconds, and
        // the 30 seconds after that exist only in the recorder, which is dropped without Exiting.
        for (int second = 0; second <= 150; second += 2) {
            seen.OnlineSeconds = second;
            recorder.Observe(seen, {start + second, second * 1000LL});
        }
        // Killed: no end is written.
    }
    f.store.Close();

    QVERIFY(f.open());
    auto sessions = f.store.AllSessions();
    QCOMPARE(sessions.size(), size_t{1});
    // Opening for writing closes a session that an earlier run left open. Its end becomes the last
    // saved moment, marked as "at least".
    QVERIFY(!sessions[0].Open);
    QVERIFY(sessions[0].EndAtLeast);
    QVERIFY(sessions[0].Seconds() >= 150 - TUsageRecorder::kFlushSeconds);

    // Started again with the link still up: found up, it is the same session going on.
    TUsageRecorder recorder(f.store);
    // 201 - 200 puts the start one second after the stored one. That small difference must still
    // count as the same link, or the time would be recorded twice. The monotonic clock begins at 0
    // again, as it may after a restart, so it cannot link the two runs.
    TLinkObservation seen{TLink::Up, "A", "64000", 200, "127.0.0.1:1", TUsageOrigin::FoundUp};
    recorder.Observe(seen, {start + 201, 0});
    recorder.Observe({TLink::Down, {}, {}, -1, {}, {}}, {start + 210, 9000});
    sessions = f.store.AllSessions();
    QCOMPARE(sessions.size(), size_t{1});
    QCOMPARE(sessions[0].StartUtc, start);
    QCOMPARE(sessions[0].EndUtc, start + 210);
    // The link is merely found up this time, but the session keeps the origin it had when it was
    // dialled.
    QCOMPARE(sessions[0].Origin, TUsageOrigin::Window);
    QVERIFY(!sessions[0].EndAtLeast);
}

void TestUsage::readerBesideTheWriter()
{
    StoreFixture f;
    TUsageStore reader;
    // A reader does not create the database: with no file there it fails, and the writer has to
    // come first.
    QVERIFY(!reader.Open(f.path(), TUsageStore::TMode::ReadOnly)); // no history yet
    QVERIFY(f.open());
    TUsageRecorder recorder(f.store);
    TLinkObservation seen{TLink::Up, "A", "64000", 30, "127.0.0.1:1", TUsageOrigin::Tray};
    // The beginning is written at once, not with the first minute's save, so the reader can see
    // the open session. 5000 - 30 gives its start of 4970.
    recorder.Observe(seen, {5000, 0});

    QVERIFY(reader.Open(f.path(), TUsageStore::TMode::ReadOnly));
    auto sessions = reader.AllSessions();
    QCOMPARE(sessions.size(), size_t{1});
    QVERIFY(sessions[0].Open);
    QCOMPARE(sessions[0].StartUtc, int64_t{4970});

    // The writer goes on while the reader is open.
    recorder.Observe({TLink::Down, {}, {}, -1, {}, {}}, {5100, 100'000});
    // The same open reader sees the end on its next query; it need not be opened again.
    sessions = reader.AllSessions();
    QCOMPARE(sessions.size(), size_t{1});
    QVERIFY(!sessions[0].Open);
    QCOMPARE(sessions[0].EndUtc, int64_t{5100});
    QCOMPARE(sessions[0].Origin, TUsageOrigin::Tray);

    // A reader never writes.
    TUsageSession other;
    other.Connection = "B";
    // 0 is the answer for a session that was not stored. The other tests check for a number other
    // than 0 where storing must work.
    QCOMPARE(reader.BeginSession(other), int64_t{0});
}

void TestUsage::oldSessionsAreDropped()
{
    StoreFixture f;
    TUsageHistory history(f.path());
    // Opened as if on day 400; the loop then sets both clocks to the days it wants. The lambda
    // reads `now` by reference, so changing the variable is enough.
    int64_t now = 400L * 86400;
    history.Clock = [&now] { return TUsageClock{now, now * 1000}; };
    history.OpenNow();
    for (const int64_t day : {10, 300, 390}) {
        now = day * 86400;
        history.Observe({TLink::Up, "A", {}, 0, {}, {}});
        now += 3600;
        history.Observe({TLink::Down, {}, {}, -1, {}, {}});
    }
    QCOMPARE(history.Store()->AllSessions().size(), size_t{3});
    // The clock stands an hour into day 390, so 100 days back is day 290: the session of day 10
    // goes, those of 300 and 390 stay. Shortening the time takes effect at once, without a new
    // start.
    history.SetRetentionDays(100);
    QCOMPARE(describe(history.Store()->AllSessions(), 0),
             (QStringList{QStringLiteral("A %1 %2").arg(300 * 86400).arg(300 * 86400 + 3600),
                          QStringLiteral("A %1 %2").arg(390 * 86400).arg(390 * 86400 + 3600)}));
}

void TestUsage::turnedOffWritesNothing()
{
    StoreFixture f;
    TUsageHistory history(f.path());
    // Comes before OpenNow, which must then leave the disk alone. Even an empty database would
    // break the check at the end.
    history.SetKeep(false);
    history.OpenNow();
    history.Observe({TLink::Up, "A", {}, 0, {}, {}});
    history.Exiting();
    QVERIFY(!QFileInfo::exists(f.path()));
}

void TestUsage::scriptFormsEscapeServerText()
{
    TUsageSession session;
    // A name with the characters that do harm in a table: a leading "=" that a spreadsheet takes
    // for a formula, quotes and a comma, a terminal's escape byte and a line break.
    session.Connection = "=cmd|\"a\",\x1b[31m\n";
    session.Speed = "64000";
    session.Server = "127.0.0.1:224";
    session.StartUtc = 1'800'000'000;
    session.EndUtc = 1'800'000'090;
    session.Origin = TUsageOrigin::CommandLine;
    const QByteArray csv = SessionsCsv({session});
    const QList<QByteArray> lines = csv.split('\n');
    // Lines end in "\r\n" and are split at "\n", so a "\r" stays at the end of each and an empty
    // piece follows the last. A raw line break in the name would make four pieces.
    QCOMPARE(lines.size(), 3); // header, the row, nothing after the last line end
    // The apostrophe in front of "=" makes it plain text, the inner quotes are doubled and the
    // control bytes are spelled as \x1b and \x0a. The 90 is the length, end minus start.
    QCOMPARE(lines.at(1), QByteArray("2027-01-15T08:00:00Z,2027-01-15T08:01:30Z,0,90,"
                                     "\"'=cmd|\"\"a\"\",\\x1b[31m\\x0a\",64000,127.0.0.1:224,"
                                     "command-line\r"));
    const QByteArray json = SessionsJson({session});
    QVERIFY(!json.contains('\x1b'));
    // One line break in the whole text means the one in the name was escaped.
    QCOMPARE(json.count('\n'), 1);
    QVERIFY(json.contains("\"origin\":\"command-line\""));
}

void TestUsage::dialsimFoundUpTakesItsStartFromTheTimeOnline()
{
    DialServerOptions options;
    options.UpAtStart = QStringLiteral("Mobile");
    DialServer server(options);
    server.Log = nullptr;
    qint64 serverNow = 1'700'000'000;
    // The server's clock and the history's are 100,000,000 seconds apart. A start taken from the
    // server's own time would be far off; the seconds online are what carries over.
    server.Clock = [&serverNow] { return serverNow; };
    QVERIFY(server.Start());
    serverNow += 300; // up for five minutes when Ostrel comes

    StoreFixture f;
    TUsageHistory history(f.path());
    TUsageClock now{1'800'000'000, 0};
    history.Clock = [&now] { return now; };
    LinkClient link;
    // A day between polls: the timer does not fire within the test, so no stray poll can change
    // the figures.
    link.pollTimer()->setInterval(24 * 3600 * 1000);
    // Connects the two objects, so it is declared after them and destroyed before them.
    TUsageGlue glue(link, history);
    link.connectToServer(QStringLiteral("127.0.0.1"), server.Port());
    QTRY_COMPARE_WITH_TIMEOUT(link.onlineSeconds(), 300, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(history.Recorder().Current().has_value(), kWait);

    const auto sessions = history.Store()->AllSessions();
    QCOMPARE(sessions.size(), size_t{1});
    QCOMPARE(sessions[0].Connection, std::string("Mobile"));
    QCOMPARE(sessions[0].StartUtc, now.WallUtc - 300);
    QCOMPARE(sessions[0].Origin, TUsageOrigin::FoundUp);
    QCOMPARE(sessions[0].Server, QStringLiteral("127.0.0.1:%1").arg(server.Port()).toStdString());

    // The connection to the server ends: the session ends where it was last seen, at least.
    now.WallUtc += 30;
    now.MonotonicMs += 30'000;
    link.disconnectFromServer();
    QTRY_VERIFY_WITH_TIMEOUT(!history.Recorder().Current().has_value(), kWait);
    const auto ended = history.Store()->AllSessions();
    QVERIFY(ended[0].EndAtLeast);
    // No poll saw the link during the 30 seconds added above, so they are not counted. The end is
    // the moment of the one observation, 300 seconds after the start.
    QCOMPARE(ended[0].EndUtc, sessions[0].StartUtc + 300);
}

void TestUsage::dialsimDialRecordedWithinTwoSeconds()
{
    DialServerOptions options;
    options.DialMilliseconds = 50;
    DialServer server(options);
    server.Log = nullptr;
    qint64 serverNow = 1'700'000'000;
    server.Clock = [&serverNow] { return serverNow; };
    QVERIFY(server.Start());

    StoreFixture f;
    TUsageHistory history(f.path());
    TUsageClock now{1'800'000'000, 0};
    history.Clock = [&now] { return now; };
    LinkClient link;
    link.pollTimer()->setInterval(24 * 3600 * 1000);
    TUsageGlue glue(link, history);
    link.connectToServer(QStringLiteral("127.0.0.1"), server.Port());
    QTRY_COMPARE_WITH_TIMEOUT(link.linkState(), LinkClient::LinkState::Down, kWait);
    // The history opens its database by itself when a link is first up. Knowing that the link is
    // down must not create the file.
    QVERIFY(!QFileInfo::exists(f.path())); // nothing up, nothing opened

    // Watching begins before the dial, so an early signal cannot be missed.
    QSignalSpy finished(&link, &LinkClient::dialFinished);
    link.dial(QStringLiteral("Office ISDN"));
    QVERIFY(finished.wait(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(history.Recorder().Current().has_value(), kWait);

    // Up for N seconds by both the server's clock and ours, polled every two seconds.
    constexpr int N = 600;
    for (int second = 2; second <= N; second += 2) {
        serverNow += 2;
        now.WallUtc += 2;
        now.MonotonicMs += 2000;
        // The clocks advance in steps of two seconds, but the link is polled every 120, five times
        // in all. The second condition makes sure of a poll at the end should N not be a multiple
        // of 120.
        if (second % 120 == 0 || second == N) {
            link.Timer1Timer();
            // The reply comes through the event loop. Moving the clocks on before it is in would
            // mix the old seconds online with the new time.
            QTRY_COMPARE_WITH_TIMEOUT(link.onlineSeconds(), second, kWait);
        }
    }
    link.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!history.Recorder().Current().has_value(), kWait);
    const auto sessions = history.Store()->AllSessions();
    QCOMPARE(sessions.size(), size_t{1});
    QCOMPARE(sessions[0].Connection, std::string("Office ISDN"));
    QCOMPARE(sessions[0].Origin, TUsageOrigin::Window);
    QVERIFY(!sessions[0].EndAtLeast);
    // One polling step of two seconds is the error allowed; the start and the end are each seen by
    // a poll or a reply, not at the very instant.
    QVERIFY2(std::abs(sessions[0].Seconds() - N) <= 2,
             qPrintable(QString::number(sessions[0].Seconds())));
}

void TestUsage::budgetsText_data()
{
    QTest::addColumn<QByteArray>("text");
    // The names are compared as hex because they are raw bytes: they may hold a zero or bytes that
    // are not valid text.
    QTest::addColumn<QStringList>("budgets"); // "MINUTES NAME-AS-HEX"

    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("two") << QByteArray("90:Office,600:Mobile")
                         << QStringList{u"600 4d6f62696c65"_s, u"90 4f6666696365"_s};
    // A comma, a colon and a percent sign have a meaning in this text, so a name that contains
    // them needs the % form. The row also has a line feed, a zero byte, 0xff and a space.
    QTest::newRow("escaped bytes")
        << QByteArray("5:a%2Cb%3Ac%25%0A%00%FF%20") << QStringList{u"5 612c623a63250a00ff20"_s};
    // In turn: no number, zero, a negative number, no colon, an empty name, an escape cut short
    // and one that is not hex. Each bad entry is dropped alone, so 10:D at the end is still read.
    QTest::newRow("nonsense passed over")
        << QByteArray("x:A,0:B,-5:C,7,8:,9:bad%4,9:bad%zz,10:D,,") << QStringList{u"10 44"_s};
    // The limit is 31 * 24 * 60 = 44640 minutes, the longest month. A number that fits an int is
    // lowered to it, while one too large for an int, as in the next row, loses its entry.
    QTest::newRow("too long a budget is a month")
        << QByteArray("99999999:A") << QStringList{u"44640 41"_s};
    QTest::newRow("a number past int")
        << QByteArray("99999999999999999999:A,1:B") << QStringList{u"1 42"_s};
}

void TestUsage::budgetsText()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, budgets);
    const std::map<std::string, int> read = BudgetsFromText(text.toStdString());
    QStringList shown;
    for (const auto& [name, minutes] : read)
        shown << QStringLiteral("%1 %2").arg(minutes).arg(
            QString::fromLatin1(QByteArray::fromStdString(name).toHex()));
    // The map is ordered by name and the rows are not, so both lists are sorted: the order is no
    // part of what is tested.
    shown.sort();
    budgets.sort();
    QCOMPARE(shown, budgets);
    // What is written reads back the same, and the line keeps to one line of printable bytes.
    const std::string written = BudgetsText(read);
    // Compares the maps, not the texts: what was dropped or lowered on the first reading need not
    // come back.
    QCOMPARE(BudgetsFromText(written), read);
    // The range leaves out the space and control bytes, and quotes are refused as well, so the
    // text can stand in a settings line without quoting of its own.
    for (const char c : written)
        QVERIFY(c > 0x20 && c < 0x7f && c != '"' && c != '\'');
}

// Each step: "up TIME" (a link of connection A comes up), "poll TIME" (still up), "down TIME",
// or "restart" (Ostrel ends and starts again). Times are local. The notices are "80" or "100".
void TestUsage::budgetNotices_data()
{
    QTest::addColumn<int>("startDay");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("notices");

    // 11:10 is 70 minutes and silent, 11:20 is 80 and 11:40 is 100. The poll at 11:50 and the new
    // link of the next day are over the budget too, but both notices have been given for this
    // month.
    QTest::newRow("80 % and 100 %, each once")
        << 1 << 100 << QStringList{u"up 2026-03-03T10:00"_s,   u"poll 2026-03-03T11:10"_s,
                                   u"poll 2026-03-03T11:20"_s, u"poll 2026-03-03T11:30"_s,
                                   u"poll 2026-03-03T11:40"_s, u"poll 2026-03-03T11:50"_s,
                                   u"down 2026-03-03T12:00"_s, u"up 2026-03-04T10:00"_s,
                                   u"poll 2026-03-04T10:30"_s}
        << QStringList{u"80"_s, u"100"_s};
    // March goes from 0 to 105 minutes in one poll and so gives 100 alone. April starts from
    // nothing: 85 minutes give 80 and 105 give 100.
    QTest::newRow("again in the next month")
        << 1 << 100 << QStringList{u"up 2026-03-30T10:00"_s,   u"poll 2026-03-30T11:45"_s,
                                   u"down 2026-03-30T11:45"_s, u"up 2026-04-02T10:00"_s,
                                   u"poll 2026-04-02T11:25"_s, u"poll 2026-04-02T11:45"_s,
                                   u"down 2026-04-02T11:50"_s}
        << QStringList{u"100"_s, u"80"_s, u"100"_s};
    // 59 minutes fall in March and none of them count for April, which has 60 at 01:00 and 90 at
    // 01:30. Counted as a whole the session would be past 100 at the first April poll.
    QTest::newRow("a session across the month's start counts on both sides")
        << 1 << 100
        << QStringList{u"up 2026-03-31T23:00"_s, u"poll 2026-03-31T23:59"_s,
                       u"poll 2026-04-01T01:00"_s, u"poll 2026-04-01T01:30"_s}
        << QStringList{u"80"_s};
    // 85 minutes before the restart give the 80. After it, 85 + 10 = 95 must stay silent, though
    // over 80, and 85 + 20 = 105 gives the 100.
    QTest::newRow("remembered across a restart")
        << 1 << 100 << QStringList{u"up 2026-03-03T10:00"_s,   u"poll 2026-03-03T11:25"_s,
                                   u"down 2026-03-03T11:25"_s, u"restart"_s,
                                   u"up 2026-03-03T12:00"_s,   u"poll 2026-03-03T12:10"_s,
                                   u"poll 2026-03-03T12:20"_s}
        << QStringList{u"80"_s, u"100"_s};
    // 120 minutes pass both marks in a single poll; the lower one is then no longer told.
    QTest::newRow("a budget already used up warns at 100 % alone")
        << 1 << 100 << QStringList{u"up 2026-03-03T10:00"_s, u"poll 2026-03-03T12:00"_s}
        << QStringList{u"100"_s};
    // February 15 to March 14 is one period, so 80 + 30 = 110 minutes add up. In the next row it
    // ends on March 11, and the 30 minutes of the 14th stand alone.
    QTest::newRow("the 15th begins the month: the 10th and the 14th are one month")
        << 15 << 100
        << QStringList{u"up 2026-03-10T10:00"_s, u"poll 2026-03-10T11:20"_s,
                       u"down 2026-03-10T11:20"_s, u"up 2026-03-14T10:00"_s,
                       u"poll 2026-03-14T10:30"_s}
        << QStringList{u"80"_s, u"100"_s};
    QTest::newRow("the 12th begins the month: the 14th is the next one")
        << 12 << 100
        << QStringList{u"up 2026-03-10T10:00"_s, u"poll 2026-03-10T11:20"_s,
                       u"down 2026-03-10T11:20"_s, u"up 2026-03-14T10:00"_s,
                       u"poll 2026-03-14T10:30"_s}
        << QStringList{u"80"_s};
    // The test turns 0 into no entry at all for the connection, so a whole day online must leave
    // the list empty.
    QTest::newRow("no budget, no notice")
        << 1 << 0 << QStringList{u"up 2026-03-03T10:00"_s, u"poll 2026-03-04T10:00"_s}
        << QStringList{};
}

void TestUsage::budgetNotices()
{
    QFETCH(int, startDay);
    QFETCH(int, minutes);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, notices);

    StoreFixture f;
    int64_t now = 0;
    int64_t upAt = 0;
    QStringList told;
    TUsageBudgetConfig config;
    config.StartDay = startDay;
    if (minutes > 0)
        config.Minutes["A"] = minutes;
    std::unique_ptr<TUsageHistory> history;
    // Every start gets a new object on the same file, with the same settings. What was told
    // earlier can thus reach it only through the database.
    auto start = [&] {
        history = std::make_unique<TUsageHistory>(f.path());
        history->Clock = [&now] { return TUsageClock{now, now * 1000}; };
        history->Budget().SetConfig(config);
        history->Budget().Notify = [&told](const QString& text) {
            // Sorts the notices by their wording: one with "used up" is the 100, any other counts
            // as the 80. A change of those words breaks the test.
            told << (text.contains(QStringLiteral("used up")) ? QStringLiteral("100")
                                                              : QStringLiteral("80"));
        };
        history->OpenNow();
    };
    start();
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.size() > 1)
            now = local(words[1]).toSecsSinceEpoch();
        if (words[0] == QLatin1String("restart")) {
            // Must come first: start() builds the new history before the assignment drops the old
            // one, so for a moment both exist on one database.
            history->Exiting();
            start();
        } else if (words[0] == QLatin1String("up")) {
            upAt = now;
            history->Observe({TLink::Up, "A", "64000", 0, "127.0.0.1:1", TUsageOrigin::Window});
        } else if (words[0] == QLatin1String("poll")) {
            // The seconds online grow with the clock. Were they left at 0, they would contradict
            // the time passed since the link came up.
            history->Observe({TLink::Up, "A", "64000", static_cast<int>(now - upAt), "127.0.0.1:1",
                              TUsageOrigin::Window});
        } else {
            history->Observe({TLink::Down, {}, {}, -1, {}, {}});
        }
    }
    QCOMPARE(told, notices);
    QVERIFY(f.failures.isEmpty());
}

void TestUsage::budgetHangsUpOnlyWhenTicked_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("refusal");
    // Counts the requests to hang up, not the successes: the refused one is 1 too, and is not
    // tried again on later polls.
    QTest::addColumn<int>("hangUps");
    QTest::addColumn<QString>("told");
    QTest::newRow("ticked: once in the month")
        << true << QString() << 1
        << u"The month's budget for A is used up (1 h 0 min of 1 h 0 min): Ostrel hung up."_s;
    // A refused hang-up is told as refused, with the link's reason, escaped.
    QTest::newRow("ticked, hang-ups locked")
        << true << u"Hang-ups are locked.\u202e"_s << 1
        << u"The month's budget for A is used up (1 h 0 min of 1 h 0 min), but Ostrel could not "
           "hang up: Hang-ups are locked.\\xe2\\x80\\xae"_s;
    QTest::newRow("not ticked: never")
        << false << QString() << 0
        << u"The month's budget for A is used up (1 h 0 min of 1 h 0 min)."_s;
}

void TestUsage::budgetHangsUpOnlyWhenTicked()
{
    QFETCH(bool, ticked);
    QFETCH(QString, refusal);
    QFETCH(int, hangUps);
    QFETCH(QString, told);
    StoreFixture f;
    TUsageHistory history(f.path());
    const int64_t upAt = local(QStringLiteral("2026-03-03T10:00")).toSecsSinceEpoch();
    int64_t now = upAt;
    history.Clock = [&now] { return TUsageClock{now, now * 1000}; };
    TUsageBudgetConfig config;
    config.Minutes["A"] = 60;
    config.HangUp = ticked;
    history.Budget().SetConfig(config);
    QStringList hungUp;
    QStringList notices;
    // The link's answer comes later, as a real hang-up's does.
    history.Budget().HangUp = [&](const std::string& connection) {
        hungUp << QString::fromStdString(connection);
    };
    history.Budget().Notify = [&](const QString& text) { notices << text; };
    history.OpenNow();
    const TLinkObservation up{TLink::Up, "A", "64000", 0, "127.0.0.1:1", TUsageOrigin::Window};
    // Up past the budget, polled on; then dialled again on purpose in the same month.
    history.Observe(up);
    // The polls come at 50, 55, 60, 65 and 70 minutes of a 60-minute budget. 80 % is 48 minutes,
    // so the first gives the early notice, and the third uses the budget up.
    for (int minute = 50; minute <= 70; minute += 5) {
        now = upAt + minute * 60;
        TLinkObservation polled = up;
        polled.OnlineSeconds = minute * 60;
        history.Observe(polled);
        if (minute == 60 && ticked) {
            // The budget is used up: nothing is told until the hang-up has ended.
            QCOMPARE(hungUp.size(), 1);
            QCOMPARE(notices.size(), 1);
            // An empty reason means it worked. The reason goes in as the link gives it, with an
            // invisible direction mark at its end; the notice must show that as its bytes,
            // \xe2\x80\xae.
            history.Budget().HangUpEnded("A", now, refusal.isEmpty(), refusal);
        }
    }
    history.Observe({TLink::Down, {}, {}, -1, {}, {}});
    now += 600;
    // The month stays over its budget, but this link was dialled after the hang-up. It must be
    // left alone: no second request and no third notice.
    history.Observe(up);
    now += 60;
    history.Observe(up);
    QCOMPARE(hungUp.size(), hangUps);
    if (ticked)
        QCOMPARE(hungUp.first(), QStringLiteral("A"));
    // Two in each of the rows: the early one and the one for the used-up budget. The text of the
    // last tells how the hang-up went.
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices.first().startsWith(u"80 %"_s), qPrintable(notices.first()));
    QCOMPARE(notices.last(), told);
}

// A dial of this Ostrel's is recorded with the door it came through.
void TestUsage::dialOriginIsRecorded_data()
{
    // The request and the history have separate enums for the origin. Both travel as int, and the
    // request's is cast back below.
    QTest::addColumn<int>("origin");
    QTest::addColumn<int>("recorded");
    QTest::newRow("tray") << int(TOrigin::Tray) << int(TUsageOrigin::Tray);
    QTest::newRow("command line") << int(TOrigin::CommandLine) << int(TUsageOrigin::CommandLine);
    QTest::newRow("bus") << int(TOrigin::DBus) << int(TUsageOrigin::DBus);
    QTest::newRow("window") << int(TOrigin::Window) << int(TUsageOrigin::Window);
}

void TestUsage::dialOriginIsRecorded()
{
    QFETCH(int, origin);
    QFETCH(int, recorded);
    DialServerOptions options;
    options.DialMilliseconds = 50;
    DialServer server(options);
    server.Log = nullptr;
    QVERIFY(server.Start());
    StoreFixture f;
    TUsageHistory history(f.path());
    LinkClient link;
    TUsageGlue glue(link, history);
    link.connectToServer(QStringLiteral("127.0.0.1"), server.Port());
    QTRY_COMPARE_WITH_TIMEOUT(link.linkState(), LinkClient::LinkState::Down, kWait);
    // The request lives on the stack and is submitted by address, so this function has to wait for
    // its end. Being declared after the link, it is destroyed before it.
    TLinkRequest dial(TRequestKind::Dial, static_cast<TOrigin>(origin),
                      link.connections().value(0));
    QSignalSpy finished(&dial, &TLinkRequest::finished);
    link.Submit(&dial);
    QVERIFY(finished.wait(kWait));
    // finished comes for a failed dial too, so the result is checked before the history; a refusal
    // then shows its own text and not just a timeout.
    QVERIFY2(dial.Result().Ok(), qPrintable(dial.Result().Text));
    QTRY_VERIFY_WITH_TIMEOUT(history.Recorder().Current().has_value(), kWait);
    QCOMPARE(int(history.Recorder().Current()->Origin), recorded);
    history.Exiting();
}

void TestUsage::dialsimBudgetUsedUpHangsUpOnlyWhenTicked_data()
{
    QTest::addColumn<QString>("hangUp");
    // The end of the last notice. For the row that is not ticked this is the closing bracket of
    // the figures, so any word on a hang-up after them would fail.
    QTest::addColumn<QString>("told");
    QTest::newRow("ticked: the link goes down") << u"ticked"_s << u"Ostrel hung up."_s;
    QTest::newRow("not ticked: the link stays up") << u"not ticked"_s << u"of 0 h 30 min)."_s;
    // Ticked once the budget is used up, with hang-ups locked: the refusal is what is told.
    QTest::newRow("ticked later, hang-ups locked")
        << u"ticked later, locked"_s << u"could not hang up: Hang-ups are locked."_s;
}

// A link found up for an hour against a budget of half an hour: the notice, and the hang-up
// through the link's own rule only when the user ticked it, told as it ended.
void TestUsage::dialsimBudgetUsedUpHangsUpOnlyWhenTicked()
{
    QFETCH(QString, hangUp);
    QFETCH(QString, told);
    DialServerOptions options;
    options.UpAtStart = QStringLiteral("Mobile");
    DialServer server(options);
    server.Log = nullptr;
    qint64 serverNow = 1'700'000'000;
    server.Clock = [&serverNow] { return serverNow; };
    QVERIFY(server.Start());
    // An hour online against 30 minutes passes both marks at the first observation, and one notice
    // is expected. In the ticked row it comes only once the hang-up has ended.
    serverNow += 3600;

    StoreFixture f;
    TUsageHistory history(f.path());
    TUsageClock now{1'800'000'000, 0};
    history.Clock = [&now] { return now; };
    TUsageBudgetConfig config;
    config.Minutes["Mobile"] = 30;
    // False for "ticked later" as well: that row first gets the plain notice and turns the setting
    // on afterwards.
    config.HangUp = hangUp == "ticked"_L1;
    history.Budget().SetConfig(config);
    QStringList notices;
    history.Budget().Notify = [&notices](const QString& text) { notices << text; };
    LinkClient link;
    link.pollTimer()->setInterval(24 * 3600 * 1000);
    TUsageGlue glue(link, history);
    link.connectToServer(QStringLiteral("127.0.0.1"), server.Port());
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWait);
    QVERIFY2(notices[0].contains(QStringLiteral("used up")), qPrintable(notices[0]));
    if (hangUp == "ticked later, locked"_L1) {
        // The lock has to be in force before the box is ticked, or the hang-up could go through.
        // The poll that follows makes the budget look again, and the refusal is the second notice.
        link.setHangUpLocked(true);
        QTRY_VERIFY_WITH_TIMEOUT(link.hangUpLocked(), kWait);
        config.HangUp = true;
        history.Budget().SetConfig(config);
        serverNow += 2;
        link.Timer1Timer();
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, kWait);
    }
    if (hangUp == "ticked"_L1) {
        QTRY_COMPARE_WITH_TIMEOUT(link.linkState(), LinkClient::LinkState::Down, kWait);
    } else {
        // A hang-up asked for would be answered before the next poll's reply.
        serverNow += 2;
        link.Timer1Timer();
        // Seeing the new number proves that this very poll was answered. It is 3600 + 2 = 3602,
        // and 3604 in the locked row, which has polled once already.
        QTRY_COMPARE_WITH_TIMEOUT(link.onlineSeconds(), hangUp == "not ticked"_L1 ? 3602 : 3604,
                                  kWait);
        QCOMPARE(link.linkState(), LinkClient::LinkState::Up);
    }
    QCOMPARE(notices.size(), hangUp == "ticked later, locked"_L1 ? 2 : 1);
    QVERIFY2(notices.last().endsWith(told), qPrintable(notices.last()));
    history.Exiting();
}

// The budget's figures in the link's snapshot while the link stays down: read again when the
// database opens after the login, when the history is turned off and on, and when a new billing
// month begins.
void TestUsage::budgetFiguresFollowTheHistory()
{
    StoreFixture f;
    // Puts one used hour into the March of the database and closes it again, so that the history
    // below finds it as if from an earlier run.
    QVERIFY(f.open());
    QVERIFY(f.store.BeginSession(
                sessionOf(u"Office ISDN"_s, u"2026-03-02T10:00"_s, u"2026-03-02T11:00"_s)) != 0);
    f.store.Close();
    DialServerOptions options;
    DialServer server(options);
    server.Log = nullptr;
    QVERIFY(server.Start());

    TUsageHistory history(f.path());
    // Two seconds before April, local time, so a small step of the clock changes the billing
    // month.
    int64_t now = local(u"2026-03-31T23:59:58"_s).toSecsSinceEpoch();
    history.Clock = [&now] { return TUsageClock{now, now * 1000}; };
    TUsageBudgetConfig config;
    config.Minutes["Office ISDN"] = 120;
    history.Budget().SetConfig(config);
    LinkClient link;
    // No link is up that could name a connection, so the budget shown is that of the default one.
    // The 7200 expected below are the 120 minutes set for Office ISDN.
    link.setDefaultConnection(0);
    TUsageGlue glue(link, history);
    link.connectToServer(u"127.0.0.1"_s, server.Port());
    QTRY_COMPARE_WITH_TIMEOUT(link.linkState(), LinkClient::LinkState::Down, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(link.snapshot().BudgetSeconds, 7200, kWait);
    // Before the database opens, nothing is known to be used.
    QCOMPARE(link.snapshot().BudgetUsedSeconds, 0);

    history.OpenNow();
    QTRY_COMPARE_WITH_TIMEOUT(link.snapshot().BudgetUsedSeconds, 3600, kWait);
    // -1 stands for no budget at all: without a history nothing can be counted against it. Turning
    // it on again has to bring back the stored hour too, not just the limit.
    history.SetKeep(false);
    QTRY_COMPARE_WITH_TIMEOUT(link.snapshot().BudgetSeconds, -1, kWait);
    history.SetKeep(true);
    QTRY_COMPARE_WITH_TIMEOUT(link.snapshot().BudgetUsedSeconds, 3600, kWait);
    // March ends in two seconds; April's month has used nothing.
    now += 2;
    // Nothing is called after the clock has moved, and the link stays down. The figures have to
    // follow by themselves while this wait runs the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(link.snapshot().BudgetUsedSeconds, 0, kWait);
    QCOMPARE(link.snapshot().BudgetSeconds, 7200);
    history.Exiting();
}

// Gives the tests a QCoreApplication: an event loop for the sockets and timers, but no need of a
// display.
QTEST_GUILESS_MAIN(TestUsage)
#include "test_usage.moc"
