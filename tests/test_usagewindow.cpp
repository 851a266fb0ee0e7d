// The Usage window over a real database: the chart's days and its text alternative, the month
// table and chooser, the export, and its size on a small screen.
#include "ui/UsageWindow.h"
#include "usage/UsageHistory.h"
#include "usage/UsageStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 6, 15);
const QSize kSmallScreen(512, 284);

int64_t at(const QString& local)
{
    return QDateTime::fromString(local, Qt::ISODate).toSecsSinceEpoch();
}

// A history with three sessions: two of "Office ISDN", one of "Mobile".
struct Fixture
{
    Fixture()
    {
        {
            TUsageStore store;
            if (!store.Open(path(), TUsageStore::TMode::Write))
                return;
            add(store, "Office ISDN", "2026-06-14T10:00:00", "2026-06-14T11:00:00");
            add(store, "Mobile", "2026-06-10T08:00:00", "2026-06-10T08:30:00");
            add(store, "Office ISDN", "2026-05-20T09:00:00", "2026-05-20T11:00:00");
        }
        window.Today = [] { return kToday; };
    }
    static void add(TUsageStore& store, const char* name, const char* from, const char* to)
    {
        TUsageSession session;
        session.Connection = name;
        session.StartUtc = at(QString::fromLatin1(from));
        session.EndUtc = at(QString::fromLatin1(to));
        session.Server = "127.0.0.1:224";
        store.BeginSession(session);
    }
    QString path() const { return folder.filePath(QStringLiteral("usage.sqlite")); }
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < window.grdMonth->columnCount(); ++c)
            cells << window.grdMonth->item(r, c)->text();
        return cells;
    }

    QTemporaryDir folder;
    TUsageHistory history{path()};
    TfrmUsage window{history};
};

} // namespace

class TestUsageWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void chartAndTableShowTheHistory();
    void monthChooserShowsEachMonth();
    void exportWritesTheMonthOrEverySession();
    void withoutHistoryItSaysWhy();
    void fitsASmallScreenAtTwiceTheScale();
    void budgetBoxSetsTheBudgets();
};

void TestUsageWindow::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QLocale::setDefault(QLocale::c());
}

void TestUsageWindow::chartAndTableShowTheHistory()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    const TUsageDays& days = f.window.chtDays->Figures();
    QCOMPARE(days.Days, TfrmUsage::kChartDays);
    QCOMPARE(days.First, kToday.addDays(-30));
    QCOMPARE(days.Connections, (std::vector<std::string>{"Mobile", "Office ISDN"}));
    QCOMPARE(days.DayTotal(29), int64_t{3600}); // June 14
    QCOMPARE(days.DayTotal(25), int64_t{1800}); // June 10
    QCOMPARE(days.DayTotal(0), int64_t{0});     // May 16: the May session is on the 20th
    QCOMPARE(days.DayTotal(4), int64_t{7200});

    // The chart's text alternative names the total, the busiest day and each connection.
    const QString text = f.window.chtDays->accessibleDescription();
    QVERIFY2(text.contains(QStringLiteral("3 h 30 min online in all")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Mobile: 30 min.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Office ISDN: 3 h 00 min.")), qPrintable(text));

    QCOMPARE(f.window.grdMonth->rowCount(), 2);
    QCOMPARE(f.row(0), (QStringList{u"Mobile"_s, u"30 min"_s, u"1"_s, u"30 min"_s}));
    QCOMPARE(f.row(1), (QStringList{u"Office ISDN"_s, u"1 h 00 min"_s, u"1"_s, u"1 h 00 min"_s}));
}

void TestUsageWindow::monthChooserShowsEachMonth()
{
    Fixture f;
    f.window.show();
    QCOMPARE(f.window.cboMonth->count(), 2);
    QCOMPARE(f.window.cboMonth->itemText(0), QStringLiteral("June 2026"));
    QCOMPARE(f.window.cboMonth->itemText(1), QStringLiteral("May 2026"));
    f.window.cboMonth->setCurrentIndex(1);
    QCOMPARE(f.window.grdMonth->rowCount(), 1);
    QCOMPARE(f.row(0), (QStringList{u"Office ISDN"_s, u"2 h 00 min"_s, u"1"_s, u"2 h 00 min"_s}));

    // Billing months from the 15th: the June month holds the 15th only so far, May's the rest.
    f.window.SetMonthStartDay(15);
    f.window.Refresh();
    QCOMPARE(f.window.Months().front().First, QDate(2026, 6, 15));
    QCOMPARE(f.window.Months().back().First, QDate(2026, 5, 15));
    f.window.cboMonth->setCurrentIndex(1);
    QCOMPARE(f.window.grdMonth->rowCount(), 2);
}

void TestUsageWindow::exportWritesTheMonthOrEverySession()
{
    Fixture f;
    f.window.show();
    const QString month = f.folder.filePath(QStringLiteral("month.csv"));
    const QString all = f.folder.filePath(QStringLiteral("all.csv"));
    QString error;
    QVERIFY(f.window.WriteExport(month, false, error));
    QVERIFY(f.window.WriteExport(all, true, error));
    QFile monthFile(month);
    QVERIFY(monthFile.open(QIODevice::ReadOnly));
    QCOMPARE(monthFile.readAll(), QByteArray("connection,seconds,sessions,longest_seconds\r\n"
                                             "Mobile,1800,1,1800\r\n"
                                             "Office ISDN,3600,1,3600\r\n"));
    QFile allFile(all);
    QVERIFY(allFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = allFile.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // the header, three sessions, nothing after the last
    QVERIFY(lines.at(1).startsWith("2026-05-20T07:00:00Z,2026-05-20T09:00:00Z,0,7200,Office ISDN"));

    // A folder that is not there: the reason, and no file.
    QVERIFY(!f.window.WriteExport(f.folder.filePath(QStringLiteral("none/x.csv")), true, error));
    QVERIFY(!error.isEmpty());
}

void TestUsageWindow::withoutHistoryItSaysWhy()
{
    Fixture f;
    f.history.SetKeep(false);
    f.window.show();
    QVERIFY(f.window.lblNoHistory->isVisible());
    QCOMPARE(f.window.grdMonth->rowCount(), 0);
    QCOMPARE(f.window.chtDays->Figures().DayTotal(29), int64_t{0});
}

void TestUsageWindow::fitsASmallScreenAtTwiceTheScale()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(room.size(), kSmallScreen);
    QTRY_VERIFY2(room.contains(f.window.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(f.window.width()).arg(f.window.height())));
    // All of it can be scrolled to.
    QWidget* contents = f.window.scrUsage->widget();
    QVERIFY(contents->width() >= contents->minimumSizeHint().width());
    QVERIFY(contents->height() >= contents->minimumSizeHint().height());
    QVERIFY(f.window.btnExport->isVisible());
    QVERIFY(f.window.btnClose->geometry().bottom() < f.window.height());
}

// The budget box edits the budgets that the history counts, and its start day moves the months.
void TestUsageWindow::budgetBoxSetsTheBudgets()
{
    Fixture f;
    f.history.Clock = [] { return TUsageClock{at(QStringLiteral("2026-06-15T12:00:00")), 0}; };
    f.window.show();
    QCOMPARE(f.window.cboBudgetConnection->count(), 2);
    QCOMPARE(f.window.cboBudgetConnection->itemText(1), QStringLiteral("Office ISDN"));
    f.window.cboBudgetConnection->setCurrentIndex(1);
    QCOMPARE(f.window.BudgetConnection(), std::string("Office ISDN"));
    QVERIFY(!f.window.spnBudgetHours->text().isEmpty());
    f.window.spnBudgetHours->setValue(2);
    f.window.spnBudgetMinutes->setValue(30);
    const TUsageBudgetConfig& config = f.history.Budget().Config();
    QCOMPARE(config.Minutes, (std::map<std::string, int>{{"Office ISDN", 150}}));
    QCOMPARE(f.window.lblBudgetUse->text(),
             QStringLiteral("1 h 00 min of 2 h 30 min used this month, 1 h 30 min left."));

    // Another connection shows its own (none); back again, the budget is there.
    f.window.cboBudgetConnection->setCurrentIndex(0);
    QCOMPARE(f.window.spnBudgetHours->value() * 60 + f.window.spnBudgetMinutes->value(), 0);
    // Without a budget, the month's time online is still the one counted.
    QCOMPARE(f.window.lblBudgetUse->text(), QStringLiteral("No budget: 30 min online this month."));
    f.window.cboBudgetConnection->setCurrentIndex(1);
    QCOMPARE(f.window.spnBudgetHours->value(), 2);
    QCOMPARE(f.window.spnBudgetMinutes->value(), 30);

    // Past the longest budget (a whole month of 31 days), the boxes show what is kept.
    f.window.spnBudgetHours->setValue(f.window.spnBudgetHours->maximum());
    f.window.spnBudgetMinutes->setValue(59);
    QCOMPARE(config.Minutes.at("Office ISDN"), TUsageBudgetConfig::kMaxMinutes);
    QCOMPARE(f.window.spnBudgetHours->value() * 60 + f.window.spnBudgetMinutes->value(),
             TUsageBudgetConfig::kMaxMinutes);

    // Nought is no budget.
    f.window.spnBudgetHours->setValue(0);
    f.window.spnBudgetMinutes->setValue(0);
    QVERIFY(config.Minutes.empty());

    QVERIFY(!config.HangUp);
    f.window.chkBudgetHangUp->click();
    QVERIFY(config.HangUp);

    // The start day: the months move; June's month from the 15th holds nothing of the 14th.
    f.window.spnStartDay->setValue(15);
    QCOMPARE(config.StartDay, 15);
    QCOMPARE(f.window.Months().front().First, QDate(2026, 6, 15));
    QCOMPARE(f.window.grdMonth->rowCount(), 0);
}

int main(int argc, char** argv)
{
    // An offscreen screen of the small desktop's size: 1024 x 600 at 200 % under a panel.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/ostrel-screens-XXXXXX.json"));
    if (!screens.open())
        return 1;
    screens.write(
        QStringLiteral("{\"screens\":[{\"name\":\"small\",\"x\":0,\"y\":0,\"width\":%1,"
                       "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
            .arg(kSmallScreen.width())
            .arg(kSmallScreen.height())
            .toUtf8());
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication application(argc, argv);
    TestUsageWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_usagewindow.moc"
