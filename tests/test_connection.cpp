#include "MainWindowFixture.h"
#include "ScriptedServer.h"
#include "platform/ClientSocket.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Limit in milliseconds for a wait. A wait returns as soon as its condition holds, so the large
// value costs time only when something is wrong.
constexpr int kWait = 10000;

// A host name that no lookup accepts: it fails at once, and no query leaves the machine.
constexpr const char* kUnresolvable = "bad..invalid";

// A main window pointed at a scripted server, with the Debug page shown.
struct Fixture : MainWindowFixture
{
    Fixture() : MainWindowFixture({u"/debug"_s})
    {
        // Members are built before the constructor's body runs, so the server can already give its
        // port although it is declared at the end.
        form->Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
        form->Ui().txtPort->setText(server.portText());
    }

    // Connects and waits until the login has run its course (the server lists nothing and
    // reports the link down); the poll is then stopped and the commands so far forgotten, so
    // that a test sees only its own traffic.
    bool connectAndGreet()
    {
        // The test's own responder is set aside, or it would answer the login. A test may
        // therefore set Responder before this call and finds it in force afterwards.
        auto own = std::move(server.Responder);
        // A bare "READY" is a complete reply, so the login's commands are answered at once and the
        // queue drains by itself.
        server.Responder = [](const QByteArray&) { return QByteArray("READY\n"); };
        form->Ui().btnConnect->click();
        // An empty queue alone does not prove that the login ran, so the wait also asks for
        // "STAT", the question for the link state at the login's end.
        const bool done = QTest::qWaitFor(
            [this] {
                return form->Socket()->Active() && form->Conversation().QueueTexts().empty() &&
                       server.Commands.contains("STAT");
            },
            kWait);
        // Stopped before the record is cleared, so that no "STAT" from the timer slips in
        // afterwards and upsets a test's comparison of commands.
        form->Link().pollTimer()->stop();
        server.Commands.clear();
        server.Responder = std::move(own);
        // Returned instead of asserted here: QVERIFY leaves a function with a plain return, which
        // a function returning bool cannot do. Callers wrap the call in QVERIFY.
        return done;
    }

    // Split at line feeds: first() is the oldest line echoed, last() the newest.
    QStringList memo() const { return form->EchoText().split(u'\n'); }

    // Built after the base and destroyed before it, so the window outlives the server at the end
    // of a test.
    ScriptedServer server;
};

// Names the command in the reply and then ends it. For "WHO" the client reads "reply to WHO" and
// "READY", so the echo tells which command a line answers.
QByteArray replyTo(const QByteArray& command)
{
    return "reply to " + command + "\nREADY\n";
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void connectedState();
    void commandsWaitForTheReplyBefore();
    void pollTrafficIsNeitherEchoedNorLogged();
    void passwordNeverShown_data();
    void passwordNeverShown();
    void emptySendResendsTheCommandInFlight();
    void lineCutBetweenReadsIsRejoined();
    void readEchoAndStatus_data();
    void readEchoAndStatus();
    void refusedConnection();
    void otherSocketError();
    void invalidPortMakesNoAttempt();
    void serverClosesTheConnection();
    void menuTogglesTheConnection();
    void hostThatCannotBeLookedUp();
    void closedDuringAnAttempt_data();
    void closedDuringAnAttempt();
    void emptyServerText();
    void destinationCannotChangeWhileConnected();
    void nothingQueuedBeforeReachesANewConnection();
    void commandWithoutConnectionStaysQueued();
    void blanksOnlyCommandIsAnEmptyLine();
    void typedMarkerNamesAreCommands_data();
    void typedMarkerNamesAreCommands();
    void readingGoesOnWhileABoxIsOpen();
    void everythingSentIsReadBeforeTheDisconnect_data();
    void everythingSentIsReadBeforeTheDisconnect();
};

// After the login the connect actions are off and the disconnect actions on. btnDial is off too,
// as the list is empty and the link down.
void TestConnection::connectedState()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    QCOMPARE(f.memo().first(), QStringLiteral("Socket Connected to server.."));
    QVERIFY(f.form->Ui().btnConnect->isChecked());
    QVERIFY(!f.form->Ui().Connect1->isEnabled());
    QVERIFY(f.form->Ui().DisConnect1->isEnabled());
    QVERIFY(!f.form->Ui().Connect2->isEnabled());
    QVERIFY(f.form->Ui().Disconnect2->isEnabled());
    QVERIFY(!f.form->Ui().btnDial->isEnabled());
    QCOMPARE(f.form->Ui().lblServer->text(), u"127.0.0.1:"_s + f.server.portText());
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("READY"));
    // The last server line is the panel's; the tip tells the link.
    QTRY_COMPARE(f.form->Tray()->Hint(), std::string("Ostrel: link down"));
    // Entries of the log end in CR LF, so matching up to "\r\n" also shows that nothing follows
    // the message on its line.
    const QByteArray log = f.log();
    QVERIFY(log.contains(" - Trying to connect to: 127.0.0.1 on port " +
                         f.server.portText().toLatin1() + "\r\n"));
    QVERIFY(log.contains(" - Socket connected to server.\r\n"));
    QVERIFY(log.contains(" - READ: Dial server ready\r\n"));
}

// The replies come from the test's own send() calls, one at a time, so each step shows exactly
// which commands have gone out.
void TestConnection::commandsWaitForTheReplyBefore()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Link().sendCommand("VERSION");
    f.form->Link().sendCommand("WHO");
    f.form->Link().sendCommand("HISTORY");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands, QList<QByteArray>{"VERSION"}, kWait);
    // The command in flight still counts: it leaves the queue when its reply ends, not when it is
    // sent.
    QCOMPARE(f.form->Conversation().QueueTexts().size(), size_t{3});
    f.server.send("v1\nREADY\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands, (QList<QByteArray>{"VERSION", "WHO"}), kWait);
    f.server.send("a:b\nREADY\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 3, kWait);
    QCOMPARE(f.server.Commands.last(), QByteArray("HISTORY"));
    f.server.send("h\nEND\nREADY\n");
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    // The last reply stays readable after the queue has emptied, with the closing "READY" as its
    // last line.
    QCOMPARE(f.form->Conversation().ReplyLines(), (TStringList{"h", "END", "READY"}));
}

// The memo and the log are captured first and compared whole afterwards, so a single extra line
// from "STAT" or "CTIME" would fail the test.
void TestConnection::pollTrafficIsNeitherEchoedNorLogged()
{
    Fixture f;
    f.server.Responder = replyTo;
    QVERIFY(f.connectAndGreet());
    const QString memo = f.form->EchoText();
    const QByteArray log = f.log();
    f.form->Link().sendCommand("STAT");
    f.form->Link().sendCommand("CTIME");
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands, (QList<QByteArray>{"STAT", "CTIME"}));
    QCOMPARE(f.form->EchoText(), memo);
    QCOMPARE(f.log(), log);
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("READY"));

    // A typed lower-case "stat" is echoed and logged, and routed nowhere.
    f.form->Ui().pnlStat->setText(QStringLiteral("before"));
    f.form->Ui().Edit1->setText(QStringLiteral("stat"));
    f.form->Ui().btnSend->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QVERIFY(f.memo().contains(QStringLiteral("SENDING COMMAND: stat")));
    QVERIFY(f.memo().contains(QStringLiteral("reply to stat")));
    QVERIFY(f.log().contains(" - CMD: stat\r\n"));
    QVERIFY(f.log().contains(" - READ: reply to stat\r\n"));
    // The panel was set to "before", so this value must have come from the reply's last line.
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("READY"));
}

// The rows differ in case alone: the prefix has to be recognised in whatever case it is typed,
// while the server gets it as typed.
void TestConnection::passwordNeverShown_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("upper case") << QStringLiteral("PASS:hunter2");
    QTest::newRow("lower case") << QStringLiteral("pass:hunter2");
    QTest::newRow("mixed case") << QStringLiteral("Pass:hunter2");
}

void TestConnection::passwordNeverShown()
{
    QFETCH(QString, command);
    Fixture f;
    // This responder repeats the command in its reply, so the server hands the password back to
    // the client as well.
    f.server.Responder = replyTo;
    QVERIFY(f.connectAndGreet());
    f.form->Ui().Edit1->setText(command);
    f.form->Ui().btnSend->click();
    // The reply to "PASS" leads on to "AUTH" and the rest of a login; any reply ends the queue.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    // More login commands may follow in the record, so its first entry is the one compared.
    QCOMPARE(f.server.Commands.first(), command.toLatin1());
    QVERIFY(f.memo().contains(QStringLiteral("SENDING PASSWORD...")));
    QVERIFY(f.log().contains(" - CMD: PASSWORD (not logged)\r\n"));
    // The server's echo of it is the server's business; ours never holds it.
    QVERIFY(!f.form->EchoText().contains(QStringLiteral("SENDING COMMAND: ") + command));
    QVERIFY(!f.log().contains("CMD: " + command.toLatin1()));
}

// An empty Send repeats the head of the queue, which is the command still waiting for its reply.
void TestConnection::emptySendResendsTheCommandInFlight()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    // Nothing queued: an empty Send sends nothing.
    f.form->Ui().btnSend->click();
    f.form->Link().sendCommand("HISTORY");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 1, kWait);
    f.form->Ui().btnSend->click();
    // The original and its repeat. A line sent by the first click, made with an empty queue, would
    // show up here as a third entry.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands, (QList<QByteArray>{"HISTORY", "HISTORY"}), kWait);
    QCOMPARE(f.form->Ui().Edit1->text(), QString());
}

// TCP keeps no message borders, so lines have to be joined from pieces. "dials" leaves 5 bytes
// held, "im 1.0\nREA" completes "dialsim 1.0" and leaves "REA", and "DY" makes the "READY" that
// ends the reply.
void TestConnection::lineCutBetweenReadsIsRejoined()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Link().sendCommand("VERSION");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 1, kWait);
    f.server.send("dials");
    // The partial line arrives on its own and is held.
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Conversation().HeldBytes(), size_t{5}, kWait);
    // Sent after the held bytes were seen; otherwise both pieces could arrive as one read and
    // nothing would have to be joined.
    f.server.send("im 1.0\nREA");
    QTRY_VERIFY_WITH_TIMEOUT(f.memo().contains(QStringLiteral("dialsim 1.0")), kWait);
    QCOMPARE(f.form->Conversation().QueueTexts().size(), size_t{1});
    f.server.send("DY");
    // This "READY" has no line end, so it counts only after a quiet time; the queue empties a
    // little later, not with the read itself.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.form->Conversation().ReplyLines(), (TStringList{"dialsim 1.0", "READY"}));
}

void TestConnection::readEchoAndStatus_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void TestConnection::readEchoAndStatus()
{
    QFETCH(QByteArray, end);
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Link().sendCommand("LICENSE");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 1, kWait);
    f.server.send("Licence" + end + "line one" + end);
    // The first read is echoed and shown until the rest arrives.
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Ui().pnlStat->text(), QStringLiteral("line one"), kWait);
    // The tray's hint follows the link's state, so the server line now in the panel leaves it
    // alone.
    QTRY_COMPARE(f.form->Tray()->Hint(), std::string("Ostrel: link down"));
    f.server.send("END" + end + "READY" + end);
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Ui().pnlStat->text(), QStringLiteral("READY"), kWait);
    const QStringList memo = f.memo();
    // The echoed command and the four reply lines are the memo's last five lines. Both kinds of
    // line end must give the same list, without a stray '\r'.
    QCOMPARE(memo.mid(memo.size() - 5), (QStringList{u"SENDING COMMAND: LICENSE"_s, u"Licence"_s,
                                                     u"line one"_s, u"END"_s, u"READY"_s}));
    // A line's end is no part of it in the log either.
    QVERIFY(f.log().contains(" - READ: Licence\r\n"));
    QVERIFY(f.log().contains(" - READ: line one\r\n"));
}

// A refused attempt releases the toggle and keeps the commands given while it ran, unlike other
// socket errors, which empty the queue.
void TestConnection::refusedConnection()
{
    Fixture f;
    f.form->Ui().txtPort->setText(QString::number(closedPort()));
    f.form->Ui().btnConnect->click();
    f.form->Link().sendCommand("LOCK:DIAL"); // waits for the connection
    // The click puts the toggle down at once; the refusal, which needs the event loop, releases it
    // later.
    QVERIFY(f.form->Ui().btnConnect->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.Errors.size(), size_t{1}, kWait);
    QCOMPARE(f.dialogs.Errors.front(),
             std::string("Error Trying to Connect to Server! \rMake sure the server is running."));
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("ERROR Connecting."));
    QCOMPARE(f.form->Conversation().QueueTexts(), TStringList{"LOCK:DIAL"}); // kept
    QVERIFY(!f.form->Socket()->Active());
    // A command given now is echoed and logged, as before any attempt.
    f.form->Link().sendCommand("KILL");
    QVERIFY(f.memo().contains(QStringLiteral("SENDING COMMAND: KILL")));
    QVERIFY(f.log().contains(" - CMD: KILL\r\n"));
    // Pressing Connect again tries again.
    f.form->Ui().txtPort->setText(f.server.portText());
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Socket()->Active(), kWait);
}

// The error handler is called directly with a code other than the refusal's. It sets the caller's
// variable to 0, reports the code in a box and in the panel, stops the poll and empties the queue.
void TestConnection::otherSocketError()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Link().sendCommand("HISTORY");
    // connectAndGreet() stopped the poll, so it is started again to make the handler's stop
    // visible.
    f.form->Link().pollTimer()->start();
    int code = 10060;
    f.form->Link().Socket1Error(code);
    QCOMPARE(code, 0);
    QCOMPARE(f.dialogs.Errors.back(), std::string("Winsock Error Number: 10060"));
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("WINSOCK ERROR: 10060"));
    QVERIFY(!f.form->Link().pollTimer()->isActive());
    QVERIFY(f.form->Conversation().QueueTexts().empty());
    QVERIFY(f.form->Ui().btnConnect->isChecked()); // the toggle keeps its state
}

// The port text is checked before an attempt begins, so the log gains nothing. The toggle keeps
// the state that the click gave it.
void TestConnection::invalidPortMakesNoAttempt()
{
    Fixture f;
    f.form->Ui().txtPort->setText(QStringLiteral("port"));
    const QByteArray log = f.log();
    f.form->Ui().btnConnect->click();
    QCOMPARE(f.dialogs.Errors,
             (std::vector<std::string>{"Invalid Port! Please enter a port NUMBER."}));
    QVERIFY(f.form->Ui().btnConnect->isChecked());
    QCOMPARE(f.log(), log);
    // An empty name: neither a command nor an attempt has become the current one.
    QCOMPARE(f.form->Conversation().CurrentCommand().Name(), std::string());
    // A valid port afterwards makes the only connection there is.
    f.form->Ui().txtPort->setText(f.server.portText());
    f.form->Ui().btnOpen->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Socket()->Active(), kWait);
    // One and not two: the rejected click left nothing behind that connects later.
    QCOMPARE(f.server.Connections, 1);
}

void TestConnection::serverClosesTheConnection()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    // A listed name, enabled commands and a running poll give the disconnect something to undo;
    // otherwise the checks below could pass on a state that was there before.
    f.form->Ui().cboList->addItem(QStringLiteral("Office"));
    f.form->UpdateCommandStates(true);
    f.form->Link().pollTimer()->start();
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QCOMPARE(f.form->Ui().lblServer->text(), QStringLiteral(" <DISCONNECTED> "));
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    QCOMPARE(f.memo().last(), QStringLiteral("SOCKET DISCONNECTED!"));
    QCOMPARE(f.form->Ui().cboList->count(), 0);
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
    QVERIFY(!f.form->Link().pollTimer()->isActive());
    QVERIFY(f.form->Ui().Connect1->isEnabled());
    QVERIFY(!f.form->Ui().DisConnect1->isEnabled());
    QVERIFY(!f.form->Ui().btnDial->isEnabled());
    QVERIFY(!f.form->Ui().ConnInfo1->isEnabled());
    // Equal cache keys mean that both icons share the same content, so the tray shows the window's
    // own icon again.
    QCOMPARE(f.form->Tray()->Icon().cacheKey(), f.form->windowIcon().cacheKey());
    // The log file is closed with the connection, and the disconnect is the last entry in it.
    QVERIFY(!f.form->LogFile().IsOpen());
    QVERIFY(f.log().endsWith(" - Socket Disconnected from Host.\r\n"));
}

void TestConnection::menuTogglesTheConnection()
{
    Fixture f;
    // An empty reply for whatever the login asks. connectAndGreet() is not used, because the menu
    // action itself has to start the connection.
    f.server.Responder = [](const QByteArray&) { return QByteArray("READY\n"); };
    f.form->Ui().Connect2->trigger();
    QVERIFY(f.form->Ui().btnConnect->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Socket()->Active(), kWait);
    // Waits for the login to finish, so that the disconnect below meets an idle connection.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    f.form->Ui().DisConnect1->trigger();
    // Close runs the disconnect handling before it returns.
    QVERIFY(!f.form->Socket()->Active());
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    QVERIFY(!f.form->Ui().btnConnect->isChecked());

    // The Debug page's Open leaves the toggle to the connected event.
    f.form->Ui().btnOpen->click();
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Ui().btnConnect->isChecked(), kWait);
    f.form->Ui().btnClose->click();
    QVERIFY(!f.form->Socket()->Active());
}

void TestConnection::hostThatCannotBeLookedUp()
{
    Fixture f;
    f.form->Ui().txtServer->setText(QString::fromLatin1(kUnresolvable));
    f.form->Ui().btnConnect->click();
    // How long a lookup takes is up to the system's resolver, so it gets 60 seconds instead of
    // kWait.
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.Errors.size(), size_t{1}, 60000);
    const QString error = QString::fromStdString(f.dialogs.Errors.front());
    // The two fixed ends of the message are compared; the text between them is left open.
    QVERIFY2(error.startsWith(QStringLiteral("Windows socket error: ")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral(" (11001), on API 'ASync Lookup'")), qPrintable(error));
    // The disconnect handling came first.
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
}

// The window closes while an attempt runs: what the attempt reports afterwards reaches
// nobody, and no failure leaves the event loop.
void TestConnection::closedDuringAnAttempt_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("refused") << QStringLiteral("127.0.0.1");
    QTest::newRow("host lookup") << QString::fromLatin1(kUnresolvable);
}

void TestConnection::closedDuringAnAttempt()
{
    QFETCH(QString, host);
    // Makes a warning that mentions "exception" fail the test, also one printed after the window
    // has closed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("exception")));
    Fixture f;
    // Taken once, so that the window's attempt and the probe go to the same port.
    const quint16 port = closedPort();
    f.form->Ui().txtServer->setText(host);
    f.form->Ui().txtPort->setText(QString::number(port));
    f.form->Ui().btnConnect->click();
    // No wait stands between the click and the close, so the attempt is still under way when the
    // window goes.
    QVERIFY(f.form->close());
    // An attempt of the test's own fails as the window's would have.
    QTcpSocket probe;
    QSignalSpy failed(&probe, &QTcpSocket::errorOccurred);
    probe.connectToHost(host, port);
    // wait() returns false when the signal came before the call, so the spy's record is checked
    // too.
    QVERIFY(failed.wait(kWait) || !failed.isEmpty());
    // Delivers what the window's own attempt may still have queued before the boxes are counted.
    QCoreApplication::processEvents();
    QVERIFY(f.dialogs.Errors.empty());
}

// The failure is handled within the click itself: box, panel and toggle are compared without a
// wait.
void TestConnection::emptyServerText()
{
    Fixture f;
    f.form->Ui().txtServer->clear();
    f.form->Ui().btnConnect->click();
    QCOMPARE(f.dialogs.Errors, (std::vector<std::string>{"No address specified."}));
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
}

// The address is fixed while the socket is active. A different text is refused with a box, and the
// running connection and the log stay as they are.
void TestConnection::destinationCannotChangeWhileConnected()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Ui().txtServer->setText(QStringLiteral("127.0.0.2"));
    const QByteArray log = f.log();
    f.form->Ui().btnOpen->click();
    QCOMPARE(f.dialogs.Errors,
             (std::vector<std::string>{"Can't change value while socket is active."}));
    QCOMPARE(f.log(), log);
    QVERIFY(f.form->Socket()->Active());

    // With the same destination the open changes nothing, and the conversation goes on as it
    // was: no greeting is awaited, the poll and the commands go out.
    f.form->Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
    f.form->Ui().btnOpen->click();
    QVERIFY(!f.form->Conversation().AwaitsGreeting());
    QCOMPARE(f.log(), log);
    // Still the first connection: opening again with the same address did not reach the server.
    QCOMPARE(f.server.Connections, 1);
    f.server.Responder = replyTo;
    // Calls the poll's timer handler directly, as connectAndGreet() stopped the timer. This is
    // where the "STAT" in the comparison comes from.
    f.form->Link().Timer1Timer();
    f.form->Link().sendCommand("WHO");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands, (QList<QByteArray>{"STAT", "WHO"}), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
}

// The texts under which the queue's own markers for connecting and closing are known.
void TestConnection::typedMarkerNamesAreCommands_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("CONNECT") << QStringLiteral("CONNECT");
    QTest::newRow("CLOSE") << QStringLiteral("CLOSE");
}

// A typed marker name has to behave like an ordinary command, with "WHO" going out after its
// reply. If "CLOSE" were taken for the closing marker, the disconnect at the end could close the
// window, which the spy on Closed would show.
void TestConnection::typedMarkerNamesAreCommands()
{
    QFETCH(QString, typed);
    Fixture f;
    f.server.Responder = replyTo;
    QVERIFY(f.connectAndGreet());
    f.form->Ui().Edit1->setText(typed);
    f.form->Ui().btnSend->click();
    f.form->Link().sendCommand("WHO");
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands, (QList<QByteArray>{typed.toLatin1(), "WHO"}));
    QVERIFY(f.memo().contains(u"SENDING COMMAND: "_s + typed));
    QVERIFY(f.log().contains(" - CMD: " + typed.toLatin1() + "\r\n"));
    // A disconnect afterwards is an ordinary one: the icon stays, the window stays open.
    QSignalSpy closed(f.form.get(), &TfrmMain::Closed);
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QVERIFY(f.form->Tray());
    QCOMPARE(closed.count(), 0);
}

// A line that arrives while a box is open is read, echoed and logged at once, also when the
// server closes the connection before the box is closed.
void TestConnection::readingGoesOnWhileABoxIsOpen()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Ui().spnRedial->setValue(1);
    f.form->Link().sendCommand("DIAL:Office");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 1, kWait);
    // From here on a box stays open until AnswerAll(), which gives the server time to go on
    // talking behind it.
    f.dialogs.Hold = true;
    f.server.send("ERROR: busy\nREADY\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.OpenBoxes(), size_t(1), kWait);
    // The box is open: the server says one more line and goes.
    f.server.send("late line\n");
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(f.log().contains(" - READ: late line\r\n"), kWait);
    QVERIFY(f.memo().contains(QStringLiteral("late line")));
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QCOMPARE(f.dialogs.OpenBoxes(), size_t(1));
    const QByteArray log = f.log();
    // The position in the log proves the order: the late line was read before the disconnect was
    // handled.
    QVERIFY(log.indexOf("READ: late line") < log.indexOf("Socket Disconnected from Host."));
    // Answered after its connection went, the box is only a notice.
    f.dialogs.AnswerAll();
    // Still the one "DIAL:Office": answering the box after the disconnect did not dial again.
    QCOMPARE(f.server.Commands.size(), 1);
}

void TestConnection::everythingSentIsReadBeforeTheDisconnect_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << 1;
    // More than one turn of the event loop handles: the disconnect waits for the last slice.
    QTest::newRow("a burst of short lines") << 100000;
}

// The close follows the data directly, so the client may learn of it while lines are still to be
// handled. They must all be shown before the disconnect is.
void TestConnection::everythingSentIsReadBeforeTheDisconnect()
{
    QFETCH(int, lines);
    Fixture f;
    QVERIFY(f.connectAndGreet());
    QByteArray burst;
    for (int i = 0; i < lines; ++i)
        burst += "line " + QByteArray::number(i) + '\n';
    f.server.send(burst);
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    const QStringList memo = f.memo();
    QCOMPARE(memo.last(), QStringLiteral("SOCKET DISCONNECTED!"));
    QCOMPARE(memo[memo.size() - 2], u"line "_s + QString::number(lines - 1));
    const QByteArray log = f.log();
    const qsizetype lastRead =
        log.indexOf(" - READ: line " + QByteArray::number(lines - 1) + "\r\n");
    // indexOf() gives -1 for a missing text, and -1 would pass the comparison of positions below,
    // so the line's presence is checked first.
    QVERIFY(lastRead >= 0);
    QVERIFY(lastRead < log.indexOf("Socket Disconnected from Host."));
}

// A new attempt starts with a queue of its own, so a command left over from the time without a
// connection is dropped, not sent late.
void TestConnection::nothingQueuedBeforeReachesANewConnection()
{
    Fixture f;
    // Queued with no connection: echoed and logged, not sent.
    f.form->Link().sendCommand("LOCK:DIAL");
    QVERIFY(f.memo().contains(QStringLiteral("SENDING COMMAND: LOCK:DIAL")));
    QVERIFY(f.connectAndGreet());
    f.server.Responder = replyTo;
    f.form->Link().sendCommand("WHO");
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands, QList<QByteArray>{"WHO"});
}

// With nothing before it in the queue, the unsent command is at its head and so becomes the
// current one as well.
void TestConnection::commandWithoutConnectionStaysQueued()
{
    Fixture f;
    f.form->Link().sendCommand("KILL");
    QCOMPARE(f.form->Conversation().QueueTexts(), (TStringList{"KILL"}));
    QCOMPARE(f.form->Conversation().CurrentCommand().Name(), std::string("KILL"));
    QVERIFY(f.log().contains(" - CMD: KILL\r\n"));
}

// Trimming happens on sending, not on queuing. Two blanks and a tab go out as an empty line, which
// is a command that needs its own "READY"; " WHO \t" waits behind it and goes out as "WHO".
void TestConnection::blanksOnlyCommandIsAnEmptyLine()
{
    Fixture f;
    QVERIFY(f.connectAndGreet());
    f.form->Link().sendCommand("  \t");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands, QList<QByteArray>{""}, kWait);
    f.form->Link().sendCommand(" WHO \t");
    f.server.send("READY\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands, (QList<QByteArray>{"", "WHO"}), kWait);
    QCOMPARE(f.form->Conversation().QueueTexts().front(),
             std::string(" WHO \t")); // stored untrimmed
}

QTEST_MAIN(TestConnection)
#include "test_connection.moc"
