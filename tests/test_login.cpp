/*
 * Runs the main window against a scripted server in the test and checks the exact commands that
 * arrive, what the window then shows and which boxes open. A test builds its own fixture, sets
 * options, canned replies or the answer to a modal box, and then has the window log in, naming the
 * number of commands it expects. Those preparations come first because the replies are acted on
 * while the login runs. Later polls are started by calling the timer handler directly, after which
 * the test waits for the server's command list to grow or the client's queue to empty.
 */
#include "ConversationFixture.h"
#include "platform/ClientSocket.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextBytes.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Fixture = ConversationFixture;

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void withoutAuthentication();
    void withSavedPassword();
    void storedBytesGoOutUnchanged();
    void withPromptAnswered();
    void withPromptCancelled();
    void closedDuringThePrompt();
    void refusedLogin_data();
    void refusedLogin();
    void listSelection_data();
    void listSelection();
    void linkUpAskTimeThenTimeOnline();
    void linkUpNamingAnUnknownConnection();
    void upWithFewFields();
    void lowerCaseUpIsDown();
    void pollTickWaitsForQueuedCommands();
    void refreshAlwaysQueues();
    void lockReports();
    void aboutBox();
    void promptWindow();
    void outputViewerHidesOnClose();
};

void TestLogin::withoutAuthentication()
{
    Fixture f;
    // Without authentication a login sends three commands, LIST, LINFO and STAT. USER, PASS and
    // AUTH would come before them and make it six.
    QVERIFY(f.login(3));
    QCOMPARE(f.server.Commands, (QList<QByteArray>{"LIST", "LINFO", "STAT"}));
    QCOMPARE(f.form->Ui().cboList->count(), 3);
    QCOMPARE(f.form->Ui().cboList->currentText(), QStringLiteral("Office"));
    QCOMPARE(f.form->Ui().pnlConnect->text(), QStringLiteral("NOT CONNECTED!"));
    QVERIFY(f.form->Link().pollTimer()->isActive());
    // The sequence still counts as running although its replies are in; it takes the first timer
    // tick to clear the flag.
    QVERIFY(f.form->Session().ConnectSequence());
    QCOMPARE(f.form->Session().LinkState(), std::string("DOWN"));
    QVERIFY(f.sameImage(f.form->Tray()->Icon(), "DOWNICON"));
    // The link is down and the list has entries, so dialling is on offer while there is nothing to
    // hang up.
    QVERIFY(f.form->Ui().btnDial->isEnabled());
    QVERIFY(!f.form->Ui().btnKill->isEnabled());
    QVERIFY(f.form->Ui().ConnInfo1->isEnabled());
    // The first tick ends the connect sequence and polls.
    f.form->Link().Timer1Timer();
    QVERIFY(!f.form->Session().ConnectSequence());
    // The command travels through a socket, so it reaches the server only while events are
    // processed; a plain compare here would run too early.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 4, kWait);
    QCOMPARE(f.server.Commands.last(), QByteArray("STAT"));
}

// With chkSavePass ticked the password is taken from its field, and the empty list of shown
// dialogs proves that no prompt opened.
void TestLogin::withSavedPassword()
{
    Fixture f;
    f.form->Ui().chkAuth->setChecked(true);
    f.form->Ui().chkSavePass->setChecked(true);
    f.form->Ui().txtUser->setText(QStringLiteral("ann"));
    f.form->Ui().txtPasswd->setText(QStringLiteral("s3cret"));
    QVERIFY(f.login(6));
    QCOMPARE(f.server.Commands,
             (QList<QByteArray>{"USER:ann", "PASS:s3cret", "AUTH", "LIST", "LINFO", "STAT"}));
    QVERIFY(f.dialogs.Shown.empty());
}

// Neither 0xFC before "r" nor 0xE4 before "s" is valid UTF-8, so a conversion through UTF-8 on the
// way to the server would change these bytes. The letters after the escapes matter too: a hex
// escape runs on through any hex digit, and "r" and "s" are none.
void TestLogin::storedBytesGoOutUnchanged()
{
    Fixture f;
    f.form->Ui().chkAuth->setChecked(true);
    f.form->Ui().chkSavePass->setChecked(true);
    SetTextBytes(f.form->Ui().txtUser, "J\xfcrgen");
    SetTextBytes(f.form->Ui().txtPasswd, "p\xe4ss");
    QVERIFY(f.login(6));
    QCOMPARE(f.server.Commands.mid(0, 2), (QList<QByteArray>{"USER:J\xfcrgen", "PASS:p\xe4ss"}));
}

// chkSavePass stays unticked, so the text already in txtPasswd is not used for the login and the
// prompt supplies the password instead.
void TestLogin::withPromptAnswered()
{
    Fixture f;
    f.form->Ui().chkAuth->setChecked(true);
    f.form->Ui().txtPasswd->setText(QStringLiteral("old"));
    // The callback plays the user, and its return value becomes the dialog's result. A prompt that
    // is not empty is answered with a cancel, which drops PASS from the commands compared below
    // and so fails the test.
    f.dialogs.OnModal = [&](QDialog& dialog) {
        auto& prompt = static_cast<TfrmPasswd&>(dialog);
        // The prompt opens empty.
        if (!prompt.Password->text().isEmpty())
            return int(mrCancel);
        prompt.Password->setText(QStringLiteral("typed"));
        return int(mrOk);
    };
    QVERIFY(f.login(6));
    // The user field was left blank, and USER still goes out with nothing after the colon.
    QCOMPARE(f.server.Commands,
             (QList<QByteArray>{"USER:", "PASS:typed", "AUTH", "LIST", "LINFO", "STAT"}));
    QCOMPARE(f.dialogs.Shown, std::vector<QDialog*>{&f.windows->frmPasswd});
    // The typed password replaces "old" in the options as well, not just in the command sent.
    QCOMPARE(f.form->Link().options().Password, std::string("typed"));
}

// Cancelling leaves out PASS alone: AUTH and the rest still follow, which makes five commands, and
// the stored password keeps its former value.
void TestLogin::withPromptCancelled()
{
    Fixture f;
    f.form->Ui().chkAuth->setChecked(true);
    f.form->Ui().txtUser->setText(QStringLiteral("ann"));
    f.form->Ui().txtPasswd->setText(QStringLiteral("old"));
    f.dialogs.OnModal = [](QDialog&) { return int(mrCancel); };
    QVERIFY(f.login(5));
    QCOMPARE(f.server.Commands, (QList<QByteArray>{"USER:ann", "AUTH", "LIST", "LINFO", "STAT"}));
    QCOMPARE(f.form->Link().options().Password, std::string("old"));
}

// A termination signal while the prompt is open closes the window; the prompt then ends as
// cancelled, and nothing is logged for the "AUTH" that can no longer be sent.
void TestLogin::closedDuringThePrompt()
{
    Fixture f;
    f.form->Ui().chkAuth->setChecked(true);
    f.form->Ui().txtUser->setText(QStringLiteral("ann"));
    // The window closes while the prompt's call is still on the stack, so the login code resumes
    // after the cancel with the window already closed.
    f.dialogs.OnModal = [&](QDialog&) {
        f.form->close();
        return int(mrCancel);
    };
    f.form->Ui().btnConnect->click();
    // The socket is inactive before connecting as well, so the wait also requires that the prompt
    // was shown; otherwise it could end before anything had happened.
    QTRY_VERIFY_WITH_TIMEOUT(!f.dialogs.Shown.empty() && !f.form->Socket()->Active(), kWait);
    const QByteArray log = f.log();
    QVERIFY(log.endsWith(" - Socket Disconnected from Host.\r\n"));
    QVERIFY(!log.contains("CMD: AUTH"));
    // USER is sent before the prompt opens, so it is the one command that reaches the server.
    QCOMPARE(f.server.Commands, QList<QByteArray>{"USER:ann"});
}

// The refusal must be recognised with either line end; a CR left on the text would make an exact
// comparison fail.
void TestLogin::refusedLogin_data()
{
    QTest::addColumn<QByteArray>("refusal");
    QTest::newRow("LF") << QByteArray("NOT AUTHORIZED\n");
    QTest::newRow("CR LF") << QByteArray("NOT AUTHORIZED\r\n");
}

void TestLogin::refusedLogin()
{
    QFETCH(QByteArray, refusal);
    Fixture f;
    f.form->Ui().chkAuth->setChecked(true);
    f.form->Ui().chkSavePass->setChecked(true);
    f.script->Replies["AUTH"] = {refusal};
    QVERIFY(f.login(6));
    // A refusal opens one error box but does not end the conversation: LIST, LINFO and STAT still
    // follow AUTH.
    QCOMPARE(f.dialogs.Errors,
             (std::vector<std::string>{"Problem Authenticating your username/passwd!\n\nCheck the "
                                       "user name and password on the Config page, then press "
                                       "Connect."}));
    QCOMPARE(f.server.Commands.mid(2), (QList<QByteArray>{"AUTH", "LIST", "LINFO", "STAT"}));
}

// The first and last lines of the reply frame the list, and the names stand between them. Split at
// the line ends, a reply also has an empty last piece, so the count is the pieces minus three: six
// give 3 names, three give 0, and the four of the CR LF row give 1.
void TestLogin::listSelection_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("defaultConn");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    const QByteArray three = "Connections:\nOffice\nHome\nMobile\n3 connections\n";
    QTest::newRow("default -1 selects the first") << three << -1 << 3 << 0;
    QTest::newRow("default 0 selects the first") << three << 0 << 3 << 0;
    QTest::newRow("default 2") << three << 2 << 3 << 2;
    // The three names have indexes 0 to 2, so a default of 3 selects nothing and the combo box
    // reports -1.
    QTest::newRow("default past the end") << three << 3 << 3 << -1;
    QTest::newRow("three lines add nothing")
        << QByteArray("Connections:\n0 connections\n") << 0 << 0 << -1;
    QTest::newRow("CR LF names") << QByteArray("Head\r\nOffice\r\nTail\r\n") << 0 << 1 << 0;
}

void TestLogin::listSelection()
{
    QFETCH(QByteArray, list);
    QFETCH(int, defaultConn);
    QFETCH(int, count);
    QFETCH(int, selected);
    Fixture f;
    // The default is set before the login because the selection is made when the LIST reply
    // arrives.
    f.form->Link().setDefaultConnection(defaultConn);
    f.script->Replies["LIST"] = {list};
    QVERIFY(f.login(3));
    QCOMPARE(f.form->Ui().cboList->count(), count);
    QCOMPARE(f.form->Ui().cboList->currentIndex(), selected);
    // Filling the list must not overwrite the default: in the first row index 0 is selected while
    // the default stays -1.
    QCOMPARE(f.form->Link().defaultConnection(), defaultConn);
    // The CR of a CR LF line end is no part of the name.
    if (QTest::currentDataTag() == QByteArray("CR LF names"))
        QCOMPARE(f.form->Ui().cboList->itemText(0), QStringLiteral("Office"));
}

void TestLogin::linkUpAskTimeThenTimeOnline()
{
    Fixture f;
    // Successive requests for a command take successive replies, so these lists are the plot of
    // the test: up, still up, down, up again. TIME is needed twice, once for each time the link
    // comes up.
    f.script->Replies["STAT"] = {"UP:Home:56000\n", "UP:Home:56000\n", "DOWN\n", "UP:Home:9600\n"};
    f.script->Replies["TIME"] = {"1000\n", "5000\n"};
    // The time online is CTIME minus TIME: 4661 - 1000 = 3661 seconds, shown as 01:01:01, then
    // 4662 - 1000 gives 01:01:02. After the second dial-up 5000 - 5000 leaves 0.
    f.script->Replies["CTIME"] = {"4661\n", "4662\n", "5000\n"};
    QVERIFY(f.login(5));
    QCOMPARE(f.server.Commands.mid(2), (QList<QByteArray>{"STAT", "TIME", "CTIME"}));
    QCOMPARE(f.form->Ui().pnlConnect->text(), QStringLiteral("CONNECTED via Home"));
    // The first entry would be Office; the name in the STAT reply moved the selection to Home.
    QCOMPARE(f.form->Ui().cboList->currentText(), QStringLiteral("Home"));
    QCOMPARE(f.form->Ui().pnlSpeed->text(), QStringLiteral("56000"));
    QCOMPARE(f.form->Ui().pnlTime->text(), QStringLiteral("01:01:01"));
    QTRY_COMPARE(f.form->Tray()->Hint(), std::string("Ostrel: link up for 1 h 1 min via Home"));
    QVERIFY(f.form->Link().pollTimer()->isActive());
    QVERIFY(f.sameImage(f.form->Tray()->Icon(), "UPICON"));
    QVERIFY(f.sameImage(QIcon(f.form->Ui().Image1->pixmap()), "UPICON"));
    QVERIFY(!f.form->Ui().btnDial->isEnabled());
    QVERIFY(f.form->Ui().btnKill->isEnabled());
    // An icon loaded and set anew would carry another cache key, so an equal key after the next
    // poll shows that the old one was left in place.
    const qint64 upIcon = f.form->Tray()->Icon().cacheKey();

    // Later polls ask the time online alone; the icon is not set again.
    f.form->Link().Timer1Timer();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 7, kWait);
    // The server sees a command before the client has its reply. The queue empties once the reply
    // is handled, and only then can the panels be compared.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands.mid(5), (QList<QByteArray>{"STAT", "CTIME"}));
    QCOMPARE(f.form->Ui().pnlTime->text(), QStringLiteral("01:01:02"));
    // The tip tells minutes: a poll that moves the seconds leaves it.
    QTRY_COMPARE(f.form->Tray()->Hint(), std::string("Ostrel: link up for 1 h 1 min via Home"));
    QCOMPARE(f.form->Tray()->Icon().cacheKey(), upIcon);

    // Down, then up again: the time base is asked anew.
    f.form->Link().Timer1Timer();
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Ui().pnlConnect->text(), QStringLiteral("NOT CONNECTED!"),
                              kWait);
    QCOMPARE(f.form->Ui().pnlTime->text(), QString());
    QCOMPARE(f.form->Ui().pnlSpeed->text(), QString());
    QVERIFY(f.sameImage(f.form->Tray()->Icon(), "DOWNICON"));
    QTRY_COMPARE(f.form->Tray()->Hint(), std::string("Ostrel: link down"));
    f.form->Link().Timer1Timer();
    // Seven commands so far, one STAT answered with DOWN, then STAT, TIME and CTIME make eleven.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 11, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands.mid(8), (QList<QByteArray>{"STAT", "TIME", "CTIME"}));
    // The same number from both: no time online to show.
    QCOMPARE(f.form->Ui().pnlTime->text(), QString());
}

// The panel shows the name as the server reports it, but with no such entry in the list the
// selection stays on the default, index 1.
void TestLogin::linkUpNamingAnUnknownConnection()
{
    Fixture f;
    f.form->Link().setDefaultConnection(1);
    f.script->Replies["STAT"] = {"UP:Elsewhere:28800\n"};
    QVERIFY(f.login(5));
    QCOMPARE(f.form->Ui().pnlConnect->text(), QStringLiteral("CONNECTED via Elsewhere"));
    QCOMPARE(f.form->Ui().cboList->currentIndex(), 1);
}

// A bare UP still counts as up and is followed by TIME and CTIME, hence five commands. The missing
// name and speed read as empty, which leaves the blank after "via".
void TestLogin::upWithFewFields()
{
    Fixture f;
    f.script->Replies["STAT"] = {"UP\n"};
    QVERIFY(f.login(5));
    QCOMPARE(f.form->Ui().pnlConnect->text(), QStringLiteral("CONNECTED via "));
    QCOMPARE(f.form->Ui().pnlSpeed->text(), QString());
    QCOMPARE(f.form->Session().LinkState(), std::string("UP"));
}

// The state is compared with case, so "up" is treated as down and no TIME or CTIME follows the
// three login commands.
void TestLogin::lowerCaseUpIsDown()
{
    Fixture f;
    f.script->Replies["STAT"] = {"up:Home:56000\n"};
    QVERIFY(f.login(3));
    QCOMPARE(f.form->Ui().pnlConnect->text(), QStringLiteral("NOT CONNECTED!"));
    QCOMPARE(f.form->Session().LinkState(), std::string("DOWN"));
}

void TestLogin::pollTickWaitsForQueuedCommands()
{
    Fixture f;
    f.script->Replies["HISTORY"] = {};
    QVERIFY(f.login(3));
    f.server.Responder = nullptr; // the next command stays in flight
    f.form->Link().sendCommand("HISTORY");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 4, kWait);
    f.form->Link().Timer1Timer();
    f.form->Link().Timer1Timer();
    // A command stays in the queue until its reply ends, so HISTORY is still listed although the
    // server already has it.
    QCOMPARE(f.form->Conversation().QueueTexts(), (TStringList{"HISTORY"}));
    // Once the reply ends, nothing follows: the ticks queued no poll.
    f.server.send("READY\n");
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands.size(), 4);
}

// Unlike a timer tick, the button queues STAT even behind a command that is still waiting for its
// reply.
void TestLogin::refreshAlwaysQueues()
{
    Fixture f;
    QVERIFY(f.login(3));
    f.server.Responder = nullptr;
    f.form->Link().sendCommand("HISTORY");
    f.form->Ui().btnRefresh->click();
    QCOMPARE(f.form->Conversation().QueueTexts(), (TStringList{"HISTORY", "STAT"}));
}

void TestLogin::lockReports()
{
    Fixture f;
    // The first field is the dial lock and the second the kill lock, so 1:0 presses btnLockDial
    // alone.
    f.script->Replies["LINFO"] = {"1:0\n"};
    QVERIFY(f.login(3));
    QVERIFY(f.form->Ui().btnLockDial->isChecked());
    QVERIFY(!f.form->Ui().btnLockKill->isChecked());
    QVERIFY(!f.form->Ui().btnDial->isEnabled());
    QVERIFY(!f.form->Ui().Dial1->isEnabled());

    // A report of no locks raises nothing; one field only changes nothing.
    for (const QByteArray& report : {QByteArray("0:0\n"), QByteArray("5\n")}) {
        f.script->Replies["LINFO"] = {report};
        f.form->Link().sendCommand("LINFO");
        QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
        QVERIFY(f.form->Ui().btnLockDial->isChecked());
        QVERIFY(!f.form->Ui().btnLockKill->isChecked());
    }
    // The button was pressed by a report from the server, and that must not send a lock command
    // back.
    QCOMPARE(f.server.Commands.count("LOCK:DIAL"), 0);
}

void TestLogin::aboutBox()
{
    Fixture f;
    f.form->Ui().AboutBrackwyn1->trigger();
    // The second trigger shows the box again, so it has to remain usable after its first showing.
    f.form->Ui().AboutBrackwyn1->trigger();
    const TfrmAbout& about = f.windows->frmAbout;
    QCOMPARE(f.dialogs.Shown.size(), size_t{2});
    QCOMPARE(about.windowTitle(), QStringLiteral("About Ostrel"));
    QCOMPARE(about.lblTitle->text(), QStringLiteral("Ostrel"));
    QCOMPARE(about.lblVersion->text(), QStringLiteral("Version: 1.0.0.56"));
    QVERIFY(TfrmAbout::LinkAddress(about.lblWeb).isLocalFile());
    QVERIFY(TfrmAbout::LinkAddress(about.lblMail).isLocalFile());
    QVERIFY(!about.lblWeb->text().contains(QLatin1Char('/')));
    QVERIFY(!about.lblCopyright->text().isEmpty());
    QCOMPARE(about.lblTitle->textFormat(), Qt::PlainText);
}

void TestLogin::promptWindow()
{
    Fixture f;
    TfrmPasswd& prompt = f.windows->frmPasswd;
    QCOMPARE(prompt.windowTitle(), QStringLiteral("Password Dialog"));
    QCOMPARE(prompt.Password->echoMode(), QLineEdit::Password);
    // Enter gives OK; Escape and the close button give Cancel.
    for (const auto& [key, result] : {std::pair{Qt::Key_Return, QDialog::Accepted},
                                      std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
        // exec blocks until the dialog ends, so the key press is queued beforehand and delivered
        // by the dialog's own event loop. The capture "key = key" copies the structured binding,
        // which C++17 does not let a lambda capture by name.
        QTimer::singleShot(0, &prompt,
                           [&prompt, key = key] { QTest::keyClick(prompt.Password, key); });
        QCOMPARE(prompt.exec(), int(result));
    }
    QTimer::singleShot(0, &prompt, [&prompt] { prompt.close(); });
    QCOMPARE(prompt.exec(), int(QDialog::Rejected));
}

void TestLogin::outputViewerHidesOnClose()
{
    Fixture f;
    TfrmMemo& viewer = f.windows->frmMemo;
    viewer.show();
    viewer.close();
    QVERIFY(!viewer.isVisible());
    // Showing the window again after a close works only if closing hides it and does not delete
    // it.
    viewer.show();
    viewer.Button1->click();
    QVERIFY(!viewer.isVisible());
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
