// The desktop notifications the window gives while it is hidden in the notification area: the
// link going up or down, and a dial that failed for the last time.
#include "ConversationFixture.h"

#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

using Fixture = ConversationFixture;

// Runs the main window against a scripted server and compares the texts its notifier recorded with
// an expected list. A table row gives the server's replies, whether the window is shown, and the
// notices to expect. A test sets the replies, logs in, provokes a poll or a dial, and compares
// only when the command has reached the server and the conversation queue is empty.
class TestNotices : public QObject
{
    Q_OBJECT
private slots:
    void linkChanges_data();
    void linkChanges();
    void lastDialFailure_data();
    void lastDialFailure();
};

void TestNotices::linkChanges_data()
{
    QTest::addColumn<QList<QByteArray>>("states");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("notices");
    using B = QList<QByteArray>;
    QTest::newRow("down while hidden")
        << B{"UP:Home:56000\n", "DOWN\n"} << false << QStringList{u"Link down"_s};
    QTest::newRow("up while hidden") << B{"DOWN\n", "UP:Office ISDN:64000\n"} << false
                                     << QStringList{u"Link up via Office ISDN"_s};
    // The first state is the baseline, so four states make three changes and three notices.
    QTest::newRow("up, down, up") << B{"DOWN\n", "UP:Home\n", "DOWN\n", "UP:Home\n"} << false
                                  << QStringList{u"Link up via Home"_s, u"Link down"_s,
                                                 u"Link up via Home"_s};
    // With one state the poll loop never runs, so a notice here could come only from the login.
    QTest::newRow("the first report is no change")
        << B{"UP:Home:56000\n"} << false << QStringList{};
    QTest::newRow("the same state again") << B{"DOWN\n", "DOWN\n"} << false << QStringList{};
    QTest::newRow("nothing while shown") << B{"UP:Home:56000\n", "DOWN\n"} << true << QStringList{};
}

void TestNotices::linkChanges()
{
    QFETCH(QList<QByteArray>, states);
    QFETCH(bool, shown);
    QFETCH(QStringList, notices);
    Fixture f;
    if (shown)
        f.form->show();
    // Set before the login, which already uses up the first state; the loop therefore starts at
    // index 1.
    f.script->Replies["STAT"] = states;
    f.script->Replies["TIME"] = {"0\n"};
    f.script->Replies["CTIME"] = {"0\n"};
    QVERIFY(f.login(3));
    for (qsizetype i = 1; i < states.size(); ++i) {
        // Counted before the poll, so that an earlier STAT cannot end the wait. The queue must be
        // empty too, as STAT may be followed by further commands.
        const qsizetype stats = f.server.Commands.count("STAT");
        f.form->Link().Timer1Timer();
        QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.count("STAT") > stats &&
                                     f.form->Conversation().QueueTexts().empty(),
                                 kWait);
    }
    // The whole list is compared, so a surplus notice or a wrong order fails as well.
    QCOMPARE(f.notifier.Bodies, notices);
}

void TestNotices::lastDialFailure_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("error line") << QByteArray("Dialing Office...\nERROR 17: line busy\n") << false
                                << QStringList{u"Dial failed: ERROR 17: line busy"_s};
    // Without an ERROR line the server's own words, here "no carrier", stay out of the notice.
    QTest::newRow("no error line")
        << QByteArray("Dialing Office...\nno carrier\n") << false << QStringList{u"Dial failed"_s};
    QTest::newRow("nothing while shown")
        << QByteArray("ERROR 17: line busy\n") << true << QStringList{};
}

void TestNotices::lastDialFailure()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, shown);
    QFETCH(QStringList, notices);
    Fixture f;
    if (shown)
        f.form->show();
    // The value counts all attempts: 2 means two DIAL commands, not one and two repeats.
    f.form->Ui().spnRedial->setValue(2);
    f.script->Replies["DIAL:Office"] = {reply};
    QVERIFY(f.login(3));
    f.form->Ui().Dial1->trigger();
    // Both attempts fail; only the last one is told.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.count("DIAL:Office") == 2 &&
                                 f.form->Conversation().QueueTexts().empty(),
                             kWait);
    QCOMPARE(f.notifier.Bodies, notices);
}

QTEST_MAIN(TestNotices)
#include "test_notices.moc"
