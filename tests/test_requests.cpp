// The link never waits on a person, and every door follows one rule: a scripted server on
// 127.0.0.1, the link without a window, a view that keeps its boxes open until the test closes
// them, and requests as the command line and the bus make them.
#include "ScriptedServer.h"
#include "conversation/LinkClient.h"
#include "conversation/Reconnect.h"
#include "platform/ClientSocket.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 10000;

// A person at the window: boxes stay open until closed; the prompt until answered.
struct LaterView final : ILinkPrompt
{
    explicit LaterView(LinkClient& link) : Link(link)
    {
        for (auto shown : {&LinkClient::errorShown, &LinkClient::informationShown})
            QObject::connect(&link, shown, &link, [this](const QString& text, quint64 wait) {
                Boxes << text;
                if (wait != 0)
                    Waits << wait;
            });
        link.setPrompt(this);
    }
    void RequestPassword(const QString& user, const QString& server) override
    {
        Prompts << user + QLatin1String(" on ") + server;
        PromptOpen = true;
    }
    void WithdrawPasswordRequest() override { PromptOpen = false; }
    void closeBoxes()
    {
        for (const quint64 wait : std::exchange(Waits, {}))
            Link.answerBox(wait);
    }

    LinkClient& Link;
    QStringList Boxes;
    QList<quint64> Waits;
    QStringList Prompts;
    bool PromptOpen = false;
};

// A link at a scripted server with three connections, the link down; a view holding its
// boxes; the poll only when the test ticks.
struct Fixture
{
    Fixture()
    {
        LinkClient::Options options;
        options.Server = "127.0.0.1";
        options.PortText = server.portText().toStdString();
        options.RedialTotal = 1;
        link.setOptions(options);
        link.pollTimer()->setInterval(24 * 3600 * 1000);
        server.Responder = [this](const QByteArray& command) -> QByteArray {
            if (Hold.contains(command))
                return {};
            QList<QByteArray>& replies = Replies[command];
            if (replies.isEmpty())
                return Fallback.value(command, "READY\n");
            return replies.size() > 1 ? replies.takeFirst() : replies.first();
        };
    }
    void setOption(const std::function<void(LinkClient::Options&)>& change)
    {
        LinkClient::Options options = link.options();
        change(options);
        link.setOptions(options);
    }
    bool loggedIn()
    {
        link.connectToServer();
        return QTest::qWaitFor(
            [&] {
                return link.linkState() != LinkClient::LinkState::Unknown &&
                       link.Conversation().QueueTexts().empty();
            },
            kWait);
    }
    // A request of a door, kept by the test; its outcome once it has one.
    TLinkRequest* request(TRequestKind kind, const QString& name = {},
                          TOrigin origin = TOrigin::CommandLine)
    {
        auto* made = new TLinkRequest(kind, origin, name, &link);
        QObject::connect(made, &TLinkRequest::message, made,
                         [this](const QString& text) { Told << text; });
        link.Submit(made);
        return made;
    }
    bool ended(TLinkRequest* request)
    {
        return QTest::qWaitFor([request] { return request->IsFinished(); }, kWait);
    }
    qsizetype sent(const QByteArray& command) const { return server.Commands.count(command); }

    ScriptedServer server;
    QHash<QByteArray, QList<QByteArray>> Replies;
    QHash<QByteArray, QByteArray> Fallback{
        {"LIST", "Connections:\nOffice\nHome\nMobile\n3 connections\nREADY\n"},
        {"LINFO", "0:0\nREADY\n"},
        {"STAT", "DOWN\nREADY\n"},
    };
    QSet<QByteArray> Hold; // commands left unanswered
    QStringList Told;      // what requests were told on the way
    LinkClient link;
    LaterView view{link};
};

} // namespace

class TestRequests : public QObject
{
    Q_OBJECT

private slots:
    void oneRuleForEveryDoor_data();
    void oneRuleForEveryDoor();
    void scriptedDialRedialsWithoutAClick();
    void refusedLoginIsTheAnswer();
    void passwordForAScript_data();
    void passwordForAScript();
    void hangUpDuringADial();
    void dialDuringTheLoginWaitsForTheList();
    void requestEndsABoxsWait();
    void dropWhileABoxWaits();
    void dropWhileThePromptIsOpen();
    void unaskedReplyIsNoAttempt();
    void oneBoxForAFloodOfErrors();
    void socketErrorIsToldAtOnce();
    void lastBytesBeforeTheCloseWithNothingInFlight();
    void reconnectDoesNotHammerAServerThatDrops();
    void reconnectUsesThePasswordTypedForThisRun();
    void snapshotTellsTheLoginApart();
};

// Each request through the one rule: what may be done now is answered at once, with the
// reason, and nothing goes on the wire for a refusal.
void TestRequests::oneRuleForEveryDoor_data()
{
    QTest::addColumn<QString>("state"); // down, up, locked, dialing, not connected
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");

    const auto dial = int(TRequestKind::Dial);
    const auto hangUp = int(TRequestKind::HangUp);
    QTest::newRow("dial while up") << "up" << dial << "Mobile" << int(TOutcome::AlreadyUp)
                                   << "The link is already up via Office.";
    QTest::newRow("dial while locked")
        << "locked" << dial << "" << int(TOutcome::Locked) << "Dials are locked.";
    QTest::newRow("dial an unknown name")
        << "down" << dial << "Nowhere" << int(TOutcome::NoSuchConnection)
        << "The dial server lists no connection named Nowhere.";
    QTest::newRow("dial a name the link cannot send")
        << "down" << dial << "Mod\rem2" << int(TOutcome::InvalidName)
        << "A connection name with a line break, or this long, cannot be sent to the dial server.";
    QTest::newRow("dial during another dial") << "dialing" << dial << "Home" << int(TOutcome::Busy)
                                              << "Ostrel is already dialing Office.";
    QTest::newRow("hang up while down")
        << "down" << hangUp << "" << int(TOutcome::Done) << "The link is already down.";
    QTest::newRow("hang up, not connected")
        << "not connected" << hangUp << "" << int(TOutcome::NotConnected)
        << "Ostrel is not connected to the dial server.";
}

void TestRequests::oneRuleForEveryDoor()
{
    QFETCH(QString, state);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    Fixture f;
    if (state == QLatin1String("up"))
        f.Fallback["STAT"] = "UP:Office:64000\nREADY\n";
    if (state != QLatin1String("not connected"))
        QVERIFY(f.loggedIn());
    if (state == QLatin1String("locked")) {
        f.link.setDialLocked(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.link.Conversation().QueueTexts().empty(), kWait);
    }
    if (state == QLatin1String("dialing")) {
        f.Hold << "DIAL:Office";
        f.link.dial();
        QTRY_COMPARE_WITH_TIMEOUT(f.sent("DIAL:Office"), 1, kWait);
    }
    const QList<QByteArray> before = f.server.Commands;
    for (const TOrigin origin : {TOrigin::CommandLine, TOrigin::DBus}) {
        TLinkRequest* asked = f.request(TRequestKind(kind), name, origin);
        QVERIFY(asked->IsFinished()); // at once
        QCOMPARE(int(asked->Result().Outcome), outcome);
        QCOMPARE(asked->Result().Text, text);
    }
    // The window's controls follow the same rule.
    if (kind == int(TRequestKind::Dial) && name.isEmpty())
        QVERIFY(f.link.Refusal(TRequestKind::Dial).has_value());
    QTest::qWait(0);
    QCOMPARE(f.server.Commands, before);
    QVERIFY(f.view.Boxes.isEmpty());
}

// A script's dial with Redial 3 against a server that fails twice: three attempts, no box, no
// click, and the request done once the link is seen up through it.
void TestRequests::scriptedDialRedialsWithoutAClick()
{
    Fixture f;
    f.setOption([](LinkClient::Options& options) { options.RedialTotal = 3; });
    f.Replies["DIAL:Home"] = {"ERROR 17: busy\nREADY\n", "ERROR 18: no carrier\nREADY\n",
                              "Connected to Home\nREADY\n"};
    f.Replies["STAT"] = {"DOWN\nREADY\n", "UP:Home:64000\nREADY\n"};
    f.Fallback["TIME"] = "1000\nREADY\n";
    f.Fallback["CTIME"] = "1001\nREADY\n";
    // Not connected: the request connects, logs in and dials.
    TLinkRequest* dial = f.request(TRequestKind::Dial, QStringLiteral("Home"));
    QVERIFY(f.ended(dial));
    QCOMPARE(int(dial->Result().Outcome), int(TOutcome::Done));
    QCOMPARE(dial->Result().Text, QStringLiteral("The link is up via Home."));
    QCOMPARE(f.sent("DIAL:Home"), 3);
    QCOMPARE(f.Told, (QStringList{u"ERROR 17: busy"_s, u"ERROR 18: no carrier"_s}));
    QVERIFY(f.view.Boxes.isEmpty());
    // The list came before the dial.
    QVERIFY(f.server.Commands.indexOf("LIST") < f.server.Commands.indexOf("DIAL:Home"));
}

void TestRequests::refusedLoginIsTheAnswer()
{
    Fixture f;
    f.setOption([](LinkClient::Options& options) {
        options.UseAuthentication = true;
        options.SavePassword = true;
        options.User = "ann";
        options.Password = "wrong";
    });
    f.Fallback["AUTH"] = "NOT AUTHORIZED\nREADY\n";
    TLinkRequest* connect = f.request(TRequestKind::Connect);
    QVERIFY(f.ended(connect));
    QCOMPARE(int(connect->Result().Outcome), int(TOutcome::LoginRefused));
    QVERIFY(f.view.Boxes.isEmpty());
    // The session goes on as it would after the window's Connect.
    QTRY_VERIFY_WITH_TIMEOUT(f.sent("LIST") == 1, kWait);
}

// A password that is not saved: asked of a script that can answer (a terminal), never of the
// window; a script that cannot is told at once and the attempt ends.
void TestRequests::passwordForAScript_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::newRow("at a terminal") << true;
    QTest::newRow("no terminal") << false;
}

void TestRequests::passwordForAScript()
{
    QFETCH(bool, interactive);
    Fixture f;
    f.setOption([](LinkClient::Options& options) {
        options.UseAuthentication = true;
        options.User = "ann";
    });
    f.Fallback["AUTH"] = "OK\nREADY\n";
    auto* connect = new TLinkRequest(TRequestKind::Connect, TOrigin::CommandLine, {}, &f.link);
    connect->Interactive = interactive;
    QStringList asked;
    QObject::connect(connect, &TLinkRequest::passwordWanted, &f.link,
                     [&](const QString& user, const QString& server) {
                         asked << user + QLatin1String(" on ") + server;
                         f.link.answerPassword(std::string("typed"));
                     });
    f.link.Submit(connect);
    QVERIFY(f.ended(connect));
    QVERIFY(f.view.Prompts.isEmpty());
    if (interactive) {
        QCOMPARE(asked, QStringList{u"ann on 127.0.0.1:"_s + f.server.portText()});
        QCOMPARE(int(connect->Result().Outcome), int(TOutcome::Done));
        QVERIFY(f.server.Commands.contains("PASS:typed"));
    } else {
        QVERIFY(asked.isEmpty());
        QCOMPARE(int(connect->Result().Outcome), int(TOutcome::PasswordNeeded));
        QTRY_COMPARE_WITH_TIMEOUT(f.link.serverState(), LinkClient::ServerState::NotConnected,
                                  kWait);
        QVERIFY(!f.server.Commands.contains("AUTH"));
    }
}

// A hang-up during a dial: its redials end, KILL follows the DIAL's reply, and the hang-up is
// done once the link is seen down.
void TestRequests::hangUpDuringADial()
{
    Fixture f;
    f.setOption([](LinkClient::Options& options) { options.RedialTotal = 3; });
    QVERIFY(f.loggedIn());
    f.Hold << "DIAL:Mobile";
    TLinkRequest* dial = f.request(TRequestKind::Dial, QStringLiteral("Mobile"));
    QTRY_COMPARE_WITH_TIMEOUT(f.sent("DIAL:Mobile"), 1, kWait);
    TLinkRequest* hangUp = f.request(TRequestKind::HangUp);
    QVERIFY(!hangUp->IsFinished());
    QCOMPARE(int(dial->Result().Outcome), int(TOutcome::Failed));
    QCOMPARE(f.sent("KILL"), 0); // behind the dial in flight
    f.Hold.clear();
    f.server.send("ERROR 17: busy\nREADY\n");
    QVERIFY(f.ended(hangUp));
    QVERIFY(hangUp->Result().Ok());
    QCOMPARE(f.sent("DIAL:Mobile"), 1);
    QCOMPARE(f.server.Commands.mid(f.server.Commands.indexOf("DIAL:Mobile")),
             (QList<QByteArray>{"DIAL:Mobile", "KILL", "STAT"}));
}

// A dial asked while the greeting is still awaited goes out after the list, for the default
// connection, and no "DIAL:" with an empty name goes first.
void TestRequests::dialDuringTheLoginWaitsForTheList()
{
    Fixture f;
    f.link.setDefaultConnection(1);
    f.server.Greeting.clear();
    f.link.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(f.link.serverState(), LinkClient::ServerState::Connected, kWait);
    TLinkRequest* dial = f.request(TRequestKind::Dial);
    f.Fallback["DIAL:Home"] = "Connected to Home\nREADY\n";
    f.Replies["STAT"] = {"DOWN\nREADY\n", "UP:Home:9600\nREADY\n"};
    f.server.send("late greeting\nREADY\n");
    QVERIFY(f.ended(dial));
    QVERIFY2(dial->Result().Ok(), qPrintable(dial->Result().Text));
    QCOMPARE(f.server.Commands.mid(0, 4),
             (QList<QByteArray>{"LIST", "LINFO", "STAT", "DIAL:Home"}));
}

// A box of the window's waits for the person; a script's request that arrives meanwhile ends
// that wait (the box stays as a notice), so it never queues behind it.
void TestRequests::requestEndsABoxsWait()
{
    Fixture f;
    f.setOption([](LinkClient::Options& options) { options.RedialTotal = 2; });
    QVERIFY(f.loggedIn());
    f.Replies["DIAL:Office"] = {"ERROR 17: busy\nREADY\n", "Connected to Office\nREADY\n"};
    f.link.dial();
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Waits.size(), 1, kWait);
    // The wait holds the redial and the polls.
    f.link.Timer1Timer();
    QTest::qWait(50);
    QCOMPARE(f.sent("DIAL:Office"), 1);
    QCOMPARE(f.sent("STAT"), 1);
    TLinkRequest* status = f.request(TRequestKind::HangUp);
    QCOMPARE(int(status->Result().Outcome), int(TOutcome::Done)); // the link is down
    QTRY_COMPARE_WITH_TIMEOUT(f.sent("DIAL:Office"), 2, kWait);
    // Closed later, the box does nothing more.
    f.view.closeBoxes();
    QTest::qWait(50);
    QCOMPARE(f.sent("DIAL:Office"), 2);
}

// The server drops while a dial's box waits: the reconnect's new connection logs in in full.
void TestRequests::dropWhileABoxWaits()
{
    Fixture f;
    TReconnect reconnect(f.link);
    f.link.setReconnect(&reconnect);
    f.setOption([](LinkClient::Options& options) { options.RedialTotal = 3; });
    QVERIFY(f.loggedIn());
    f.Replies["DIAL:Office"] = {"ERROR 17: busy\nREADY\n"};
    f.link.dial();
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Waits.size(), 1, kWait);
    f.server.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(f.sent("LIST"), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.link.linkState(), LinkClient::LinkState::Down, kWait);
    QVERIFY(!f.link.dialing());
    QCOMPARE(f.link.snapshot().StateWord(), QStringLiteral("down"));
    // The old box, closed now, sends nothing on the new connection.
    f.view.closeBoxes();
    QTest::qWait(50);
    QCOMPARE(f.sent("DIAL:Office"), 1);
}

// The prompt is open when the server closes: it closes too, and an answer typed into it
// afterwards goes nowhere; the next login asks again.
void TestRequests::dropWhileThePromptIsOpen()
{
    Fixture f;
    f.setOption([](LinkClient::Options& options) {
        options.UseAuthentication = true;
        options.User = "ann";
    });
    f.link.connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(f.view.PromptOpen, kWait);
    f.server.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(f.link.serverState(), LinkClient::ServerState::NotConnected, kWait);
    QVERIFY(!f.view.PromptOpen);
    f.link.answerPassword(std::string("late"));
    QVERIFY(!f.server.Commands.contains("PASS:late"));
    f.link.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Prompts.size(), 2, kWait);
    f.link.answerPassword(std::string("secret"));
    QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.contains("PASS:secret"), kWait);
}

// A reply nobody asked for, arriving while a dial's box waits, is read and counts for nothing:
// the dial goes on to its next attempt once the box is closed.
void TestRequests::unaskedReplyIsNoAttempt()
{
    Fixture f;
    f.setOption([](LinkClient::Options& options) { options.RedialTotal = 2; });
    QVERIFY(f.loggedIn());
    QSignalSpy finished(&f.link, &LinkClient::dialFinished);
    f.Replies["DIAL:Office"] = {"ERROR 17: busy\nREADY\n", "Connected to Office\nREADY\n"};
    f.link.dial();
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Waits.size(), 1, kWait);
    f.server.send("UNASKED-1\nREADY\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.link.statusLine(), QStringLiteral("READY"), kWait);
    QVERIFY(f.link.dialing());
    QCOMPARE(finished.size(), 0);
    f.view.closeBoxes();
    QTRY_COMPARE_WITH_TIMEOUT(f.sent("DIAL:Office"), 2, kWait);
    QCOMPARE(f.view.Boxes.size(), 1);
}

// Thousands of error lines in one reply make one box, with the first of them and the count of
// the rest; the whole reply is in the log.
void TestRequests::oneBoxForAFloodOfErrors()
{
    Fixture f;
    QVERIFY(f.loggedIn());
    QByteArray reply;
    for (int line = 0; line < 5000; ++line)
        reply += "ERROR " + QByteArray::number(line) + "\n";
    f.Replies["DIAL:Office"] = {reply + "READY\n"};
    f.link.dial();
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Boxes.size(), 1, kWait);
    const QStringList lines = f.view.Boxes.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), int(kMaxBoxedErrors) + 1);
    QCOMPARE(lines.first(), QStringLiteral("ERROR 0"));
    QCOMPARE(lines.last(), QStringLiteral("\u2026 and 4990 more lines"));
    f.view.closeBoxes();
    QTest::qWait(50);
    QCOMPARE(f.view.Boxes.size(), 1);
}

// A socket error on an established connection is a notice: it holds nothing, it is logged,
// and the link is shown down at once, with the reconnect's pause.
void TestRequests::socketErrorIsToldAtOnce()
{
    Fixture f;
    TReconnect reconnect(f.link);
    f.link.setReconnect(&reconnect);
    QStringList log;
    QObject::connect(&f.link, &LinkClient::logLine, &f.link,
                     [&log](const QString& line) { log << line; });
    QVERIFY(f.loggedIn());
    // As the socket reports a gateway that vanished: lost, the error, then the close.
    TClientSocket* socket = f.link.Socket();
    emit socket->ConnectionLost();
    int code = 10060;
    emit socket->Error(code);
    QCOMPARE(f.view.Boxes, QStringList{u"Winsock Error Number: 10060"_s});
    QVERIFY(f.view.Waits.isEmpty());
    QVERIFY(log.contains(QStringLiteral("Winsock Error Number: 10060")));
    socket->Close();
    QTRY_VERIFY_WITH_TIMEOUT(f.link.snapshot().Reconnecting, kWait);
    QCOMPARE(f.link.snapshot().StateWord(), QStringLiteral("reconnecting"));
}

// What the server sends without a line end right before it closes is a line, also when nothing
// is in flight (a poll that read the link down empties the command in flight).
void TestRequests::lastBytesBeforeTheCloseWithNothingInFlight()
{
    Fixture f;
    QStringList log;
    QObject::connect(&f.link, &LinkClient::logLine, &f.link,
                     [&log](const QString& line) { log << line; });
    QVERIFY(f.loggedIn());
    QCOMPARE(f.link.Conversation().CurrentCommand().Name(), std::string());
    f.server.send("goodbye, server shutting down");
    f.server.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(f.link.serverState(), LinkClient::ServerState::NotConnected, kWait);
    const qsizetype read = log.indexOf(QStringLiteral("READ: goodbye, server shutting down"));
    QVERIFY2(read >= 0, qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(read < log.indexOf(QStringLiteral("Socket Disconnected from Host.")));
}

// A server that takes the login and drops at once: the pauses keep growing, since no connection
// lasted.
void TestRequests::reconnectDoesNotHammerAServerThatDrops()
{
    Fixture f;
    TReconnect reconnect(f.link);
    f.link.setReconnect(&reconnect);
    QVERIFY(f.loggedIn());
    QList<int> pauses;
    QObject::connect(&reconnect, &TReconnect::Announced, &f.link, [&](const QString& text) {
        pauses << text.section(QLatin1Char(' '), 2, 2).toInt();
    });
    for (int drop = 1; drop <= 2; ++drop) {
        f.server.dropClient();
        QTRY_COMPARE_WITH_TIMEOUT(pauses.size(), drop, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.sent("LIST"), drop + 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.link.linkState(), LinkClient::LinkState::Down, kWait);
    }
    QCOMPARE(pauses, (QList<int>{1, 2}));
}

// A password typed for this run logs in again after a drop, without a prompt; a Disconnect
// forgets it.
void TestRequests::reconnectUsesThePasswordTypedForThisRun()
{
    Fixture f;
    TReconnect reconnect(f.link);
    f.link.setReconnect(&reconnect);
    f.setOption([](LinkClient::Options& options) {
        options.UseAuthentication = true;
        options.User = "ann";
    });
    f.Fallback["AUTH"] = "OK\nREADY\n";
    f.link.connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(f.view.PromptOpen, kWait);
    f.link.answerPassword(std::string("secret"));
    QTRY_COMPARE_WITH_TIMEOUT(f.link.linkState(), LinkClient::LinkState::Down, kWait);
    f.server.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.count("PASS:secret"), 2, kWait);
    QCOMPARE(f.view.Prompts.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.link.linkState(), LinkClient::LinkState::Down, kWait);
    f.link.disconnectFromServer();
    QVERIFY(f.link.options().Password.empty());
    f.link.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Prompts.size(), 2, kWait);
}

// A reply that never ends on an open connection is a login under way, not a connect.
void TestRequests::snapshotTellsTheLoginApart()
{
    Fixture f;
    f.server.Greeting = "hello, still thinking\n";
    f.link.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(f.link.serverState(), LinkClient::ServerState::Connected, kWait);
    QCOMPARE(f.link.snapshot().StateWord(), QStringLiteral("logging in"));
}

QTEST_MAIN(TestRequests)
#include "test_requests.moc"
