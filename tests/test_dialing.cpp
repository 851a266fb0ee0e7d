/*
 * Drives the main form against a scripted server and checks which commands it sends, and what it
 * shows, when the user dials, hangs up, locks or asks for information. A test function builds its
 * own fixture, puts replies and settings in place, and acts through buttons, menu items or
 * handlers. It then waits with settle() until the conversation is quiet and compares the commands
 * sent, often with after() to leave out those of the login. Message boxes are collected in the
 * fixture's dialogs instead of waiting for a user. Command counts run from the start of the
 * fixture, so adding a step shifts the numbers after it.
 */
#include "ConversationFixture.h"
#include "platform/ClientSocket.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextBytes.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

using Fixture = ConversationFixture;

// Waits until the conversation has gone quiet with `count` commands sent in all.
bool settle(Fixture& f, qsizetype count)
{
    // Both conditions are needed: the count alone could hold while follow-up commands are still
    // queued, and the queue is also empty before the first one is made. More commands than `count`
    // pass too, so the tests compare the exact list afterwards. False means that the time ran out.
    return QTest::qWaitFor(
        [&] {
            return f.server.Commands.size() >= count && f.form->Conversation().QueueTexts().empty();
        },
        kWait);
}

// The commands from index `first` on, counted from 0, so after(f, 3) leaves out the three commands
// of a login with the link down.
QList<QByteArray> after(const Fixture& f, qsizetype first)
{
    return f.server.Commands.mid(first);
}

} // namespace

class TestDialing : public QObject
{
    Q_OBJECT
private slots:
    void redialAttempts_data();
    void redialAttempts();
    void errorLinesShareOneBox();
    void dialLineWhileTheErrorBoxWaits();
    void successInAnyLetterCase();
    void dialWhileDisconnectedWaitsForTheLinkDown();
    void dialPendingDoesNothingWhileUp();
    void hangUpWithDisconnectOnKills();
    void hangUpWhileADialIsPending();
    void refusedLockKeepsTheButtonDown();
    void refusedUnlockSetsTheButtonDownAgain();
    void nothingSelected();
    void informationBoxes();
    void outputViewer();
    void menuItemsShareTheButtonHandlers();
    void namesGoBackByteForByte_data();
    void namesGoBackByteForByte();
};

void TestDialing::redialAttempts_data()
{
    // The expected number of dials is the setting itself, but at least one: a click on Dial dials
    // even when the setting is 0 or negative.
    QTest::addColumn<int>("redial");
    QTest::addColumn<int>("dials");
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("negative") << -2 << 1;
}

void TestDialing::redialAttempts()
{
    QFETCH(int, redial);
    QFETCH(int, dials);
    Fixture f;
    f.form->Ui().spnRedial->setValue(redial);
    // The reply has neither an error line nor "connected to", so each attempt fails quietly and
    // the next one may follow.
    f.script->Replies["DIAL:Office"] = {"Dialing Office...\nno carrier\n"};
    QVERIFY(f.login(3));
    f.form->Ui().btnDial->click();
    // Quiet with nothing queued: the last reply asked for no further attempt.
    QVERIFY(settle(f, 3 + dials));
    QCOMPARE(after(f, 3), QList<QByteArray>(dials, "DIAL:Office"));
    // After the last failure the counter stands one past the attempts made: with 3 dials it is 4.
    // After a success it reads differently, as dialWhileDisconnectedWaitsForTheLinkDown() shows.
    QCOMPARE(f.form->Session().DialAttempts(), dials + 1);
    QVERIFY(f.dialogs.Errors.empty());
    // From then on only the poll.
    f.form->Link().Timer1Timer();
    // The timer's command is a STAT and not one more DIAL, so the failed dial is really over.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.last(), QByteArray("STAT"), kWait);
}

void TestDialing::errorLinesShareOneBox()
{
    Fixture f;
    // One attempt per click, so each of the two scripted replies answers one click.
    f.form->Ui().spnRedial->setValue(1);
    f.script->Replies["DIAL:Office"] = {"ERROR: line busy\nretrying\nERROR: no dial tone\n",
                                        "ERROR: modem\nConnected to Office\n"};
    QVERIFY(f.login(3));
    f.form->Ui().btnDial->click();
    // Three commands of the login and one DIAL. A dial that did not connect is followed by no
    // STAT.
    QVERIFY(settle(f, 4));
    // The line between the two errors is left out, and the error lines are joined with a line
    // break in a single box.
    QCOMPARE(f.dialogs.Errors, (std::vector<std::string>{"ERROR: line busy\nERROR: no dial tone"}));
    // Both an error and "connected to": the box, and the dial counts as made.
    f.form->Ui().btnDial->click();
    QVERIFY(settle(f, 6));
    QCOMPARE(f.dialogs.Errors.back(), std::string("ERROR: modem"));
    QCOMPARE(after(f, 4), (QList<QByteArray>{"DIAL:Office", "STAT"}));
}

// While the box of a failed attempt waits for the user, nothing is dialled: the line says that
// the attempt failed and its running bar is gone; the next attempt, and the bar, show once the
// box is gone.
void TestDialing::dialLineWhileTheErrorBoxWaits()
{
    Fixture f;
    // Three attempts are allowed but two are used, as the second reply reports success. The limit
    // still shows in the text, as "of 3".
    f.form->Ui().spnRedial->setValue(3);
    f.script->Replies["DIAL:Office"] = {"ERROR: line busy\n", "Connected to Office\n"};
    QVERIFY(f.login(3));
    TBusyIndicator* busy = f.form->Ui().DialBusy;
    // Asks for visibility relative to the indicator, so the answer does not depend on whether the
    // window around it is on the screen.
    const auto barRuns = [busy] {
        const auto* bar = busy->findChild<QProgressBar*>();
        return bar && bar->isVisibleTo(busy);
    };
    // Filled in by the signal handler, because the second attempt is over too soon to be looked at
    // after settle().
    QString lineAfter;
    bool barRunsAfter = false;
    // Keeps the box open until AnswerAll(), which gives the test time to look at the form while
    // the box waits.
    f.dialogs.Hold = true;
    QObject::connect(&f.form->Link(), &LinkClient::dialingChanged, &f.form->Link(), [&] {
        if (f.form->Link().dialing() && !f.form->Link().dialFailed() &&
            f.form->Link().dialAttempt() == 2) {
            lineAfter = busy->Text();
            barRunsAfter = barRuns();
        }
    });
    f.form->Ui().btnDial->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.OpenBoxes(), size_t(1), kWait);
    QCOMPARE(f.dialogs.Errors, std::vector<std::string>{"ERROR: line busy"});
    QCOMPARE(busy->Text(), QStringLiteral("Attempt 1 of 3 failed"));
    QVERIFY(!barRuns());
    f.dialogs.AnswerAll();
    // The login's three commands and two dials. The count of five shows that the second DIAL went
    // out once the box was answered.
    QVERIFY(settle(f, 5));
    QCOMPARE(lineAfter, QStringLiteral("Dialing Office, attempt 2 of 3"));
    QVERIFY(barRunsAfter);
}

void TestDialing::successInAnyLetterCase()
{
    Fixture f;
    // "error" in the middle of a line opens no box, and "connected to" is found on any line and in
    // any letter case.
    f.script->Replies["DIAL:Office"] = {"an error happened, but\nnow CoNnEcTeD To Office\n"};
    QVERIFY(f.login(3));
    f.form->Ui().btnDial->click();
    QVERIFY(settle(f, 5));
    // The STAT after the DIAL is the sign that the dial was taken as made.
    QCOMPARE(after(f, 3), (QList<QByteArray>{"DIAL:Office", "STAT"}));
    QVERIFY(f.dialogs.Errors.empty());
}

void TestDialing::dialWhileDisconnectedWaitsForTheLinkDown()
{
    Fixture f;
    // This choice makes the dial go to Mobile instead of Office, as the commands below show.
    f.form->Link().setDefaultConnection(2);
    f.form->Ui().chkRestore->setChecked(true);
    f.application.Minimize();
    QVERIFY(!f.form->isVisible());
    f.script->Replies["DIAL:Mobile"] = {"Connected to Mobile\n"};
    // Dial is disabled while disconnected; the handler is reached all the same through a dial
    // made just as the connection closed.
    f.script->Replies["STAT"] = {"DOWN\n", "UP:Mobile:64000\n"};
    // Called while there is no connection: the handler has to connect first and remember the dial,
    // which the next check sees before any reply has come.
    f.form->btnDialClick();
    QVERIFY(f.form->Session().DialPending());
    QVERIFY(settle(f, 7));
    // The first STAT says that the link is down, and that releases the waiting dial. The second
    // one says it is up, which brings TIME and CTIME.
    QCOMPARE(f.server.Commands,
             (QList<QByteArray>{"LIST", "LINFO", "STAT", "DIAL:Mobile", "STAT", "TIME", "CTIME"}));
    // One attempt that succeeded leaves the counter at 1; it moves on only after a failure.
    QCOMPARE(f.form->Session().DialAttempts(), 1);
    // Restore Window for Dials brought the window back.
    QVERIFY(f.form->isVisible());
}

void TestDialing::dialPendingDoesNothingWhileUp()
{
    Fixture f;
    f.script->Replies["STAT"] = {"UP:Home:56000\n"};
    f.form->btnDialClick();
    QVERIFY(settle(f, 5));
    // No DIAL among them: the first STAT found the link up, so the waiting dial had no down report
    // to act on.
    QCOMPARE(f.server.Commands, (QList<QByteArray>{"LIST", "LINFO", "STAT", "TIME", "CTIME"}));
    // The dial is kept and not dropped. hangUpWhileADialIsPending() shows what follows when the
    // link goes down later.
    QVERIFY(f.form->Session().DialPending());
}

void TestDialing::hangUpWithDisconnectOnKills()
{
    Fixture f;
    f.form->Ui().chkDisKills->setChecked(true);
    // The first reply serves the login, the second the STAT after the KILL.
    f.script->Replies["STAT"] = {"UP:Home:56000\n", "DOWN\n"};
    // Five commands, because a link that is up adds TIME and CTIME to the login's LIST, LINFO and
    // STAT.
    QVERIFY(f.login(5));
    f.form->Ui().btnKill->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QCOMPARE(after(f, 5), (QList<QByteArray>{"KILL", "STAT"}));
    // The down report closed the connection, yet the flag is not cleared by it.
    QVERIFY(f.form->Session().DisconnectAfterKill());
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    QVERIFY(!f.form->Link().pollTimer()->isActive());
    QCOMPARE(f.form->Ui().cboList->count(), 0);
    // It stays set: the next connection closes at its first down report too.
    f.form->Ui().btnConnect->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Connections, 2, kWait);
    // Ten is 5 for the first login, 2 for KILL and STAT, and 3 for the second login. The socket is
    // checked together with the count because it is also inactive before the new connection is
    // made.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.size() >= 10 && !f.form->Socket()->Active(), kWait);
    QCOMPARE(after(f, 7), (QList<QByteArray>{"LIST", "LINFO", "STAT"}));
}

void TestDialing::hangUpWhileADialIsPending()
{
    Fixture f;
    // With this box checked, the login's first down report leads to a dial without a click.
    f.form->Ui().chkAutoDial->setChecked(true);
    f.script->Replies["DIAL:Office"] = {"Connected to Office\n"};
    // In order: down at login, up after the automatic dial, up at the timer's poll, down after the
    // KILL, and up after the second dial. A STAT more or less along the way would shift the later
    // answers.
    f.script->Replies["STAT"] = {"DOWN\n", "UP:Office:64000\n", "UP:Office:64000\n", "DOWN\n",
                                 "UP:Office:64000\n"};
    QVERIFY(f.login(7));
    QCOMPARE(f.server.Commands,
             (QList<QByteArray>{"LIST", "LINFO", "STAT", "DIAL:Office", "STAT", "TIME", "CTIME"}));
    f.form->Link().Timer1Timer(); // the connect sequence ends; the dial stays pending
    // The poll adds two commands to the seven of the login.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 9, kWait);
    f.form->Ui().btnKill->click();
    QVERIFY(settle(f, 15));
    // The user hangs up, but the down report after the KILL releases the dial that is still
    // pending, so Office is dialled again.
    QCOMPARE(after(f, 9),
             (QList<QByteArray>{"KILL", "STAT", "DIAL:Office", "STAT", "TIME", "CTIME"}));
}

void TestDialing::refusedLockKeepsTheButtonDown()
{
    Fixture f;
    f.script->Replies["LOCK:DIAL"] = {"ERROR: not allowed\n"};
    QVERIFY(f.login(3));
    QVERIFY(f.form->Ui().btnDial->isEnabled());
    f.form->Ui().btnLockDial->click();
    // The refused LOCK is followed by LINFO and STAT just as a granted one would need, which makes
    // six with the login.
    QVERIFY(settle(f, 6));
    QCOMPARE(after(f, 3), (QList<QByteArray>{"LOCK:DIAL", "LINFO", "STAT"}));
    QCOMPARE(f.dialogs.Errors, (std::vector<std::string>{"ERROR: not allowed"}));
    // Neither the refusal nor the LINFO after it raises the button, so Dial and its menu item stay
    // disabled although the server granted nothing.
    QVERIFY(f.form->Ui().btnLockDial->isChecked());
    QVERIFY(!f.form->Ui().btnDial->isEnabled());
    QVERIFY(!f.form->Ui().Dial2->isEnabled());
}

void TestDialing::refusedUnlockSetsTheButtonDownAgain()
{
    Fixture f;
    // The leading 1 sets the dial lock's button down, at login and again after the refused unlock.
    f.script->Replies["LINFO"] = {"1:0\n"};
    f.script->Replies["UNLOCK:DIAL"] = {"ERROR: held by another client\n"};
    QVERIFY(f.login(3));
    QVERIFY(f.form->Ui().btnLockDial->isChecked());
    f.form->Ui().btnLockDial->click();
    // The click itself raises the button, before the server has answered. The LINFO reply then
    // puts it down again.
    QVERIFY(!f.form->Ui().btnLockDial->isChecked());
    QVERIFY(settle(f, 6));
    QCOMPARE(after(f, 3), (QList<QByteArray>{"UNLOCK:DIAL", "LINFO", "STAT"}));
    QVERIFY(f.form->Ui().btnLockDial->isChecked());
    QVERIFY(!f.form->Ui().btnDial->isEnabled());
}

void TestDialing::nothingSelected()
{
    Fixture f;
    // A list without a connection between its first and last line, so there is nothing to select.
    f.script->Replies["LIST"] = {"Connections:\n0 connections\n"};
    f.form->Ui().spnRedial->setValue(1);
    QVERIFY(f.login(3));
    f.form->Ui().btnDial->setEnabled(true);
    f.form->btnDialClick();
    f.form->ConnInfo1Click();
    QVERIFY(settle(f, 5));
    // The empty name is sent as it is: the commands end at their colon.
    QCOMPARE(after(f, 3), (QList<QByteArray>{"DIAL:", "CINFO:"}));
    // The title is the command followed by " Output", hence the gap after the colon.
    QCOMPARE(f.windows->frmMemo.windowTitle(), QStringLiteral("CINFO: Output"));
}

void TestDialing::informationBoxes()
{
    Fixture f;
    f.script->Replies["VERSION"] = {"dialsim 1.0\nsecond line\n"};
    // The names are separated by colons with differing blanks after them; the box below shows each
    // name on its own without colon or blank.
    f.script->Replies["WHO"] = {"ann@10.0.0.2:  bob@10.0.0.3:\tcarl\n"};
    QVERIFY(f.login(3));
    // A disabled action ignores trigger(), so the item is enabled first.
    f.form->Ui().ShowVersionInfo1->setEnabled(true);
    f.form->Ui().ShowVersionInfo1->trigger();
    f.form->Ui().CurrentClients1->trigger();
    QVERIFY(settle(f, 5));
    // Only the first line of the VERSION reply is shown. The parts of a box's text are divided by
    // carriage returns, not line feeds.
    QCOMPARE(f.dialogs.Informations,
             (std::vector<std::string>{"Ostrel Version: 1.0.0.56\rServer: dialsim 1.0",
                                       "CURRENT CLIENTS\rann@10.0.0.2\rbob@10.0.0.3\rcarl\r"}));
    // A line without a colon is one client; a reply of "READY" alone lists "READY".
    f.script->Replies["WHO"] = {"solo\n", ""};
    f.form->CurrentClients1Click();
    QVERIFY(settle(f, 6));
    f.form->CurrentClients1Click();
    QVERIFY(settle(f, 7));
    // The indices go on from the two boxes checked above, since the fixture collects them in one
    // list.
    QCOMPARE(f.dialogs.Informations[2], std::string("CURRENT CLIENTS\rsolo\r"));
    QCOMPARE(f.dialogs.Informations[3], std::string("CURRENT CLIENTS\rREADY\r"));
}

void TestDialing::outputViewer()
{
    Fixture f;
    // The first line is a heading and is not shown, "END" closes the text, and the empty line in
    // the middle has to survive.
    f.script->Replies["HISTORY"] = {"History\nfirst\n\nthird\nEND\nafter end\n"};
    f.script->Replies["LICENSE"] = {"Licence\nsome <b>terms</b>\n"};
    QVERIFY(f.login(3));
    // One viewer serves the three requests below, so each has to replace both the title and the
    // text of the one before.
    TfrmMemo& viewer = f.windows->frmMemo;
    f.form->ShowHistoryInfo1Click();
    QVERIFY(settle(f, 4));
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.windowTitle(), QStringLiteral("HISTORY Output"));
    QCOMPARE(viewer.Memo1->toPlainText(), QStringLiteral("first\n\nthird"));
    QCOMPARE(viewer.Button1->text(), QStringLiteral("&Close"));
    // A second request refills the open viewer; without "END", "READY" is shown too.
    f.form->ShowLicense1Click();
    QVERIFY(settle(f, 5));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("LICENSE Output"));
    // The tags appear as typed: the reply is treated as plain text and not as rich text.
    QCOMPARE(viewer.Memo1->toPlainText(), QStringLiteral("some <b>terms</b>\nREADY"));
    f.form->ConnInfo1Click();
    QVERIFY(settle(f, 6));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("CINFO:Office Output"));
    // "READY" alone: the viewer says that nothing came.
    QCOMPARE(viewer.Memo1->toPlainText(), QStringLiteral("(The server sent nothing.)"));
}

void TestDialing::menuItemsShareTheButtonHandlers()
{
    Fixture f;
    f.script->Replies["DIAL:Office"] = {"Connected to Office\n"};
    QVERIFY(f.login(3));
    f.form->Ui().Dial2->trigger();
    QVERIFY(settle(f, 5));
    // The STAT after the dial still reported the link as down, which leaves this item disabled,
    // and a disabled action would ignore the trigger.
    f.form->Ui().HangupKill1->setEnabled(true);
    f.form->Ui().HangupKill1->trigger();
    QVERIFY(settle(f, 7));
    // The same commands as from the buttons, in the order of the two clicks.
    QCOMPARE(after(f, 3), (QList<QByteArray>{"DIAL:Office", "STAT", "KILL", "STAT"}));
}

void TestDialing::namesGoBackByteForByte_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QByteArray>("up"); // the connection a link-up names; empty: the link is down
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("shown"); // the selected item's text
    // Two spellings in bytes of one visible name. As the text cannot tell them apart, the form has
    // to keep the bytes it received to send the right name back.
    const QByteArray latin1("B\xfcro");
    const QByteArray utf8("B\xc3\xbcro");
    QTest::newRow("Latin-1") << QList<QByteArray>{latin1} << QByteArray() << 0
                             << QStringLiteral("B\u00fcro");
    QTest::newRow("UTF-8") << QList<QByteArray>{utf8} << QByteArray() << 0
                           << QStringLiteral("B\u00fcro");
    // Not valid UTF-8, so each byte is shown as the character of the same number, and the byte 1
    // stays in the name as well.
    QTest::newRow("bytes that are no text") << QList<QByteArray>{"\xff\xfe\x01x"} << QByteArray()
                                            << 0 << QStringLiteral("\u00ff\u00fe\u0001x");
    QTest::newRow("two names shown alike, the link up on the first")
        << QList<QByteArray>{latin1, utf8} << latin1 << 0 << QStringLiteral("B\u00fcro");
    // This row separates matching by bytes from matching by text: both items look the same, so a
    // search by text would stop at index 0 instead of 1.
    QTest::newRow("two names shown alike, the link up on the second")
        << QList<QByteArray>{utf8, latin1} << latin1 << 1 << QStringLiteral("B\u00fcro");
}

void TestDialing::namesGoBackByteForByte()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QByteArray, up);
    QFETCH(int, selected);
    QFETCH(QString, shown);
    Fixture f;
    // One attempt, so a dial that is not reported as made is not repeated and the expected list
    // holds a single DIAL.
    f.form->Ui().spnRedial->setValue(1);
    // The heading and the closing line frame the names and are not connections themselves, as the
    // count below confirms.
    f.script->Replies["LIST"] = {"Connections:\n" + names.join('\n') + "\nend\n"};
    if (!up.isEmpty()) {
        f.script->Replies["STAT"] = {"UP:" + up + ":64000\n"};
        f.script->Replies["TIME"] = {"1000\n"};
        f.script->Replies["CTIME"] = {"1000\n"};
    }
    // LIST, LINFO and STAT, and with the link up also TIME and CTIME.
    const qsizetype logged = up.isEmpty() ? 3 : 5;
    QVERIFY(f.login(logged));
    QCOMPARE(f.form->Ui().cboList->count(), names.size());
    QCOMPARE(f.form->Ui().cboList->currentIndex(), selected);
    QCOMPARE(f.form->Ui().cboList->currentText(), shown);
    const QByteArray name = names[selected];
    // ItemBytes() must give the bytes as the server sent them, while currentText() above gives the
    // text made from them.
    QCOMPARE(QByteArray::fromStdString(ItemBytes(f.form->Ui().cboList, selected)), name);
    // Dial is for a link that is down; the connection's details for either.
    QList<QByteArray> sent{"CINFO:" + name};
    // With the link up a dial would do nothing, so the command is neither caused nor expected. It
    // goes to the front because it is sent before the CINFO.
    if (up.isEmpty()) {
        f.form->btnDialClick();
        sent.prepend("DIAL:" + name);
    }
    f.form->ConnInfo1Click();
    QVERIFY(settle(f, logged + sent.size()));
    QCOMPARE(after(f, logged), sent);
}

QTEST_MAIN(TestDialing)
#include "test_dialing.moc"
