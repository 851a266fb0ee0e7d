// The link object without a window: a scripted server on 127.0.0.1, the link's slots, and what
// its properties and signals report.
#include "ScriptedServer.h"
#include "conversation/LinkClient.h"
#include "platform/ClientSocket.h"
#include "platform/TcpStream.h"

#include <QHostInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Upper limit in milliseconds for each wait on the event loop. Waits end as soon as their
// condition holds, so a passing run rarely comes near it and only a failing one spends the full
// ten seconds.
constexpr int kWait = 10000;

// A host name that no lookup accepts: it fails at once, and no query leaves the machine.
constexpr const char* kUnresolvable = "bad..invalid";

// A link pointed at a scripted server that answers the login: three connections, no locks,
// the link down.
struct Fixture
{
    // Sets up the link but does not connect it: a test can still change Replies or attach spies
    // before it calls loggedIn().
    Fixture()
    {
        LinkClient::Options options;
        options.Server = "127.0.0.1";
        options.PortText = server.portText().toStdString();
        // One attempt per dial, so a single ERROR reply ends the dial instead of starting another
        // round; dialAndLocks relies on this.
        options.RedialTotal = 1;
        link.setOptions(options);
        // Ticks come only from the tests themselves.
        link.pollTimer()->setInterval(24 * 3600 * 1000);
        // A view that reads each box at once.
        for (auto shown : {&LinkClient::errorShown, &LinkClient::informationShown})
            QObject::connect(&link, shown, &link, [this](const QString&, quint64 wait) {
                // A nonzero number identifies a box that waits for an answer, and it is answered
                // from inside the signal. Zero marks a box that nobody waits on.
                if (wait != 0)
                    link.answerBox(wait);
            });
        // Replies is looked up when a command arrives, not when the fixture is built, so a test
        // can change an answer in the middle of a session.
        server.Responder = [this](const QByteArray& command) -> QByteArray {
            // The contains() check separates a scripted reply from an unknown command: value()
            // alone would give an unknown command empty bytes instead of READY.
            if (Replies.contains(command))
                return Replies.value(command);
            return "READY\n";
        };
    }
    // Returns false on a timeout, so callers wrap it in QVERIFY. Both conditions are needed: the
    // queue can be empty before the login has queued anything, and the third command can reach the
    // server before its reply has been handled.
    bool loggedIn()
    {
        link.connectToServer();
        return QTest::qWaitFor(
            [&] { return server.Commands.size() >= 3 && link.Conversation().QueueTexts().empty(); },
            kWait);
    }
    // What the Debug page would show, in order.
    QStringList echoes() const
    {
        // One echo signal may carry several lines. Splitting them makes the result independent of
        // how the text was grouped: a signal with "a\nb" and two signals with "a" and "b" both
        // give two entries.
        QStringList lines;
        for (const QList<QVariant>& call : echo)
            lines << call.at(0).toString().split(QLatin1Char('\n'));
        return lines;
    }

    // Declared before the link and so destroyed after it: the link never outlives the server it
    // talks to.
    ScriptedServer server;
    // The answers to the three login commands. The names in LIST stand between a heading and a
    // count line, neither of which may end up in the connection list. LINFO carries two lock
    // flags, the dial lock first.
    QHash<QByteArray, QByteArray> Replies{
        {"LIST", "Connections:\nOffice\nHome\nMobile\n3 connections\nREADY\n"},
        {"LINFO", "0:0\nREADY\n"},
        {"STAT", "DOWN\nREADY\n"},
    };
    // The spies below take this object's address in their initializers, so it must stay declared
    // above them.
    LinkClient link;
    QSignalSpy echo{&link, &LinkClient::echo};
    QSignalSpy errors{&link, &LinkClient::errorShown};
    QSignalSpy informations{&link, &LinkClient::informationShown};
};

// Waits until an attempt of this test's own at `host` and `port` has failed: by then the link's
// attempt there has failed too.
void waitForOwnAttemptToFail(const QString& host, quint16 port)
{
    // The probe serves as a clock: it starts after the link's attempt and takes the same route,
    // which avoids a fixed sleep.
    QTcpSocket probe;
    QSignalSpy failed(&probe, &QTcpSocket::errorOccurred);
    probe.connectToHost(host, port);
    // wait() notices only signals that arrive after it starts. The second check accepts a failure
    // already recorded while connectToHost ran.
    QVERIFY(failed.wait(kWait) || !failed.isEmpty());
}

} // namespace

// Qt Test runs a slot once per row of the function with the same name plus _data. The tests keep
// no members here; each builds its own link or stream, so none depends on the order they run in.
class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void loginShowsTheLink();
    void dialAndLocks();
    void lastBytesBeforeTheClose_data();
    void lastBytesBeforeTheClose();
    void failedAttemptsAreReported_data();
    void failedAttemptsAreReported();
    void shutdownDuringAnAttempt_data();
    void shutdownDuringAnAttempt();
    void streamAttempts_data();
    void streamAttempts();
    void streamDropsAnAttemptGivenUp();
    void winsockNumbers_data();
    void winsockNumbers();
};

void TestLink::loginShowsTheLink()
{
    Fixture f;
    // The spies are attached before the login, because a spy records only what is emitted after
    // its creation.
    QSignalSpy serverStates(&f.link, &LinkClient::serverStateChanged);
    QSignalSpy lists(&f.link, &LinkClient::connectionsChanged);
    QSignalSpy linkStates(&f.link, &LinkClient::linkStateChanged);
    QVERIFY(f.loggedIn());
    // The whole list is compared, so an extra, missing or reordered login command fails here.
    QCOMPARE(f.server.Commands, (QList<QByteArray>{"LIST", "LINFO", "STAT"}));
    // Exactly one signal per change: Connecting, then Connected.
    QCOMPARE(serverStates.size(), 2);
    QCOMPARE(serverStates.at(0).at(0).value<LinkClient::ServerState>(),
             LinkClient::ServerState::Connecting);
    QCOMPARE(f.link.serverState(), LinkClient::ServerState::Connected);
    QCOMPARE(f.link.server(), QStringLiteral("127.0.0.1:") + f.server.portText());
    QCOMPARE(lists.size(), 1);
    QCOMPARE(f.link.connections(), (QStringList{u"Office"_s, u"Home"_s, u"Mobile"_s}));
    // A fresh list selects its first entry; without a list the selection is -1, as checked after
    // the disconnect below.
    QCOMPARE(f.link.selectedConnection(), 0);
    QCOMPARE(linkStates.last().at(0).value<LinkClient::LinkState>(), LinkClient::LinkState::Down);
    QCOMPARE(f.link.connectText(), QStringLiteral("NOT CONNECTED!"));
    QCOMPARE(f.link.statusLine(), QStringLiteral("READY"));
    QVERIFY(f.link.pollTimer()->isActive());
    QVERIFY(f.errors.isEmpty());

    // The server goes: the link shows nothing of it any more.
    QSignalSpy disconnected(&f.link, &LinkClient::disconnected);
    f.server.dropClient();
    QVERIFY(disconnected.wait(kWait));
    QCOMPARE(f.link.serverState(), LinkClient::ServerState::NotConnected);
    QVERIFY(f.link.connections().isEmpty());
    QCOMPARE(f.link.selectedConnection(), -1);
    QCOMPARE(f.link.status(), QStringLiteral("SOCKET DISCONNECTED"));
    QVERIFY(!f.link.pollTimer()->isActive());
    // The echoed line ends in an exclamation mark, while the status text checked above has none.
    QCOMPARE(f.echoes().last(), QStringLiteral("SOCKET DISCONNECTED!"));
}

void TestLink::dialAndLocks()
{
    Fixture f;
    f.Replies["DIAL:Home"] = "ERROR: no carrier\nREADY\n";
    QVERIFY(f.loggedIn());
    // Changed only after the login, which has therefore read 0:0 and left the dial unlocked. From
    // now on the server reports the dial lock as set and the hang-up lock as clear.
    f.Replies["LINFO"] = "1:0\nREADY\n";
    QSignalSpy finished(&f.link, &LinkClient::dialFinished);
    QSignalSpy notices(&f.link, &LinkClient::notice);
    f.link.dial(QStringLiteral("Home"));
    // Home is the second name in the list, hence index 1. This and the next three checks run
    // before the event loop turns, so dial() itself must have set these values.
    QCOMPARE(f.link.selectedConnection(), 1);
    QVERIFY(f.link.dialing());
    QCOMPARE(f.link.dialAttempt(), 1);
    QCOMPARE(f.link.dialTotal(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!f.link.dialing(), kWait);
    // The reply has two lines, but only the ERROR line becomes a box; the READY after it just ends
    // the reply.
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.errors.at(0).at(0).toString(), QStringLiteral("ERROR: no carrier"));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("ERROR: no carrier"));

    // The lock: set by the call, then reported by the server, which only ever sets it.
    QSignalSpy dialLocks(&f.link, &LinkClient::dialLockedChanged);
    f.link.setDialLocked(true);
    QVERIFY(f.link.dialLocked());
    // The signal comes from the call itself, before the server has seen the command.
    QCOMPARE(dialLocks.size(), 1);
    // An arrived command is not yet an answered one, so the empty queue is awaited too.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.contains("LOCK:DIAL") &&
                                 f.link.Conversation().QueueTexts().empty(),
                             kWait);
    QVERIFY(f.link.dialLocked());
    // Still one signal: the server's agreement with a lock already set is not announced as a
    // change.
    QCOMPARE(dialLocks.size(), 1);
    QVERIFY(!f.link.hangUpLocked());
}

// What the server sends right before it closes is read, echoed, logged and handled as lines
// before the disconnect, with or without a line end.
void TestLink::lastBytesBeforeTheClose_data()
{
    // An empty command means that the server speaks unasked. The informations column counts the
    // boxes raised, which shows whether the reply was taken as complete.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QStringList>("echoed");
    QTest::addColumn<int>("informations");

    // READY ends the reply even without a line feed, so the version box still appears.
    QTest::newRow("a reply's READY without its line end")
        << QByteArray("VERSION") << QByteArray("probe 1.0\nREADY")
        << QStringList{u"probe 1.0"_s, u"READY"_s} << 1;
    QTest::newRow("a closing message without a line end")
        << QByteArray() << QByteArray("goodbye, server shutting down")
        << QStringList{u"goodbye, server shutting down"_s} << 0;
    // The fragment "sec" counts as a line of its own, but no READY came, so the unfinished reply
    // raises no box.
    QTest::newRow("a reply cut inside a line")
        << QByteArray("HISTORY") << QByteArray("History:\nfirst\nsec")
        << QStringList{u"History:"_s, u"first"_s, u"sec"_s} << 0;
}

void TestLink::lastBytesBeforeTheClose()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, last);
    QFETCH(QStringList, echoed);
    QFETCH(int, informations);
    Fixture f;
    QVERIFY(f.loggedIn());
    // Replaces the scripted replies once the login is done. The drop is queued because the bytes
    // are sent only after this function returns; dropping the client here would close the
    // connection before them.
    f.server.Responder = [&](const QByteArray&) {
        QMetaObject::invokeMethod(
            &f.server, [&] { f.server.dropClient(); }, Qt::QueuedConnection);
        return last;
    };
    QSignalSpy logged(&f.link, &LinkClient::logLine);
    QSignalSpy disconnected(&f.link, &LinkClient::disconnected);
    // Discards the login's lines so that the comparison below covers only this exchange.
    f.echo.clear();
    if (command.isEmpty()) {
        f.server.send(last);
        f.server.dropClient();
    } else {
        f.link.sendCommand(command);
    }
    QVERIFY(disconnected.wait(kWait));
    // For the VERSION row this becomes "SENDING COMMAND: VERSION", "probe 1.0", "READY", "SOCKET
    // DISCONNECTED!". The order matters: the last bytes must come before the disconnect.
    QStringList expected = echoed;
    if (!command.isEmpty())
        expected.prepend(QStringLiteral("SENDING COMMAND: ") + QString::fromLatin1(command));
    expected << QStringLiteral("SOCKET DISCONNECTED!");
    QCOMPARE(f.echoes(), expected);
    QCOMPARE(f.informations.size(), informations);
    QStringList log;
    for (const QList<QVariant>& call : logged)
        log << call.at(0).toString();
    QCOMPARE(log.last(), QStringLiteral("Socket Disconnected from Host."));
    // The entry just before the disconnect must be the final line read, for example "READ: sec"
    // for the cut reply.
    QCOMPARE(log.at(log.size() - 2), QStringLiteral("READ: ") + echoed.last());
}

// An attempt that fails is reported as failed, and the link can try again.
void TestLink::failedAttemptsAreReported_data()
{
    QTest::addColumn<QString>("host");
    // Only the start of the message is compared, so the second row leaves open what follows the
    // colon.
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << QStringLiteral("127.0.0.1")
                             << QStringLiteral("Error Trying to Connect to Server! \rMake sure the "
                                               "server is running.");
    QTest::newRow("host not found")
        << QString::fromLatin1(kUnresolvable) << QStringLiteral("Windows socket error: ");
}

void TestLink::failedAttemptsAreReported()
{
    QFETCH(QString, host);
    QFETCH(QString, error);
    // Qt warns when an exception escapes from an event handler; this turns such a warning into a
    // failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("exception")));
    Fixture f;
    QSignalSpy failed(&f.link, &LinkClient::connectFailed);
    // The explicit host and port send this attempt away from the fixture's server, which keeps
    // listening for the retry at the end.
    f.link.connectToServer(host, closedPort());
    QCOMPARE(f.link.serverState(), LinkClient::ServerState::Connecting);
    QVERIFY(failed.wait(kWait));
    QCOMPARE(f.link.serverState(), LinkClient::ServerState::NotConnected);
    // The box may follow connectFailed in a later turn of the event loop, so it is awaited rather
    // than checked at once.
    QTRY_VERIFY_WITH_TIMEOUT(!f.errors.isEmpty(), kWait);
    QVERIFY(f.errors.last().at(0).toString().startsWith(error));
    // Nothing is left of the attempt: the next one connects.
    f.link.connectToServer(QStringLiteral("127.0.0.1"), f.server.port());
    QTRY_COMPARE_WITH_TIMEOUT(f.link.serverState(), LinkClient::ServerState::Connected, kWait);
}

// The owner goes while an attempt runs: what the attempt would report reaches nobody, and no
// failure leaves the event loop.
void TestLink::shutdownDuringAnAttempt_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("refused") << QStringLiteral("127.0.0.1");
    QTest::newRow("host lookup") << QString::fromLatin1(kUnresolvable);
}

void TestLink::shutdownDuringAnAttempt()
{
    QFETCH(QString, host);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("exception")));
    // Taken once, so that the link and the probe try the same port.
    const quint16 port = closedPort();
    // Held by pointer so that the test can destroy it midway. No server is needed, as neither row
    // is meant to connect.
    auto link = std::make_unique<LinkClient>();
    QSignalSpy errors(link.get(), &LinkClient::errorShown);
    QSignalSpy failed(link.get(), &LinkClient::connectFailed);
    link->connectToServer(host, port);
    link->Shutdown();
    waitForOwnAttemptToFail(host, port);
    QVERIFY(errors.isEmpty());
    QVERIFY(failed.isEmpty());
    // The second half repeats the wait with the link destroyed: anything the attempt left in the
    // event loop now runs without its owner and must do no harm.
    link.reset();
    waitForOwnAttemptToFail(host, port);
}

void TestLink::streamAttempts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("listener"); // ipv4, ipv6, none
    QTest::addColumn<int>("error");        // 0: connects
    QTest::addColumn<QString>("text");
    // localhost may name ::1 first, where nothing listens: the next address is tried.
    QTest::newRow("a name, address after address") << u"localhost"_s << u"ipv4"_s << 0 << QString();
    QTest::newRow("an IPv4 address as text") << u"127.0.0.1"_s << u"ipv4"_s << 0 << QString();
    QTest::newRow("an IPv6 address as text") << u"::1"_s << u"ipv6"_s << 0 << QString();
    QTest::newRow("refused") << u"127.0.0.1"_s << u"none"_s << ECONNREFUSED
                             << u"Connection refused"_s;
    QTest::newRow("a name no lookup accepts") << QString::fromLatin1(kUnresolvable) << u"none"_s
                                              << TTcpStream::kHostNotFound << u"Host not found"_s;
}

void TestLink::streamAttempts()
{
    QFETCH(QString, host);
    QFETCH(QString, listener);
    QFETCH(int, error);
    QFETCH(QString, text);
    QTcpServer server;
    quint16 port = 0;
    // The port is taken from closedPort() when a failure is expected; otherwise listen() picks a
    // free one, which is read back below.
    if (listener == u"none"_s) {
        port = closedPort();
    } else {
        // A machine without IPv6 loopback skips that row instead of failing it.
        if (!server.listen(listener == u"ipv6"_s ? QHostAddress::LocalHostIPv6
                                                 : QHostAddress::LocalHost))
            QSKIP("no loopback address of that family here");
        port = server.serverPort();
    }
    TTcpStream stream;
    QSignalSpy connected(&stream, &TTcpStream::connected);
    QSignalSpy failed(&stream, &TTcpStream::errorOccurred);
    QSignalSpy ended(&stream, &TTcpStream::disconnected);
    stream.connectToHost(host, port);
    // Every outcome comes from the event loop, never from inside the call.
    QCOMPARE(connected.size() + failed.size(), 0);
    // Counting both signals together waits for whichever outcome comes; the branches below check
    // that it was the right one.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size() + failed.size(), 1, kWait);
    if (error == 0) {
        QCOMPARE(connected.size(), 1);
        QCOMPARE(stream.state(), TTcpStream::ConnectedState);
        // The system can complete a connection before QTcpServer has noticed it, so a connection
        // not yet pending is waited for.
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(kWait));
    } else {
        QCOMPARE(failed.front().front().toInt(), error);
        QCOMPARE(stream.errorString(), text);
        QCOMPARE(stream.state(), TTcpStream::UnconnectedState);
    }
    // Neither a failed attempt nor a fresh connection may report a disconnect.
    QCOMPARE(ended.size(), 0);
}

void TestLink::streamDropsAnAttemptGivenUp()
{
    QTcpServer server;
    // A real listener makes the attempt one that would succeed, so silence afterwards is due to
    // abort() and not to a failure.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TTcpStream stream;
    QSignalSpy connected(&stream, &TTcpStream::connected);
    QSignalSpy failed(&stream, &TTcpStream::errorOccurred);
    stream.connectToHost(u"127.0.0.1"_s, server.serverPort());
    // Called before the event loop has run, so no outcome can have been delivered yet.
    stream.abort();
    // The attempt's outcome is delivered at this turn, and dropped.
    QCoreApplication::processEvents();
    QCOMPARE(connected.size() + failed.size(), 0);
    QCOMPARE(stream.state(), TTcpStream::UnconnectedState);
    QCOMPARE(stream.socketDescriptor(), -1);
}

void TestLink::winsockNumbers_data()
{
    // The numbers the user sees for the system's errors: Winsock's own for the same failure.
    QTest::addColumn<int>("error");
    // Several errors may share a number: a peer that closed and a reset both give 10054.
    QTest::addColumn<int>("winsock");
    QTest::newRow("refused") << ECONNREFUSED << 10061;
    QTest::newRow("timed out: no answer, or data never acknowledged") << ETIMEDOUT << 10060;
    QTest::newRow("no such host") << int(TTcpStream::kHostNotFound) << 11001;
    QTest::newRow("the peer closed") << int(TTcpStream::kRemoteClosed) << 10054;
    QTest::newRow("reset") << ECONNRESET << 10054;
    QTest::newRow("network unreachable") << ENETUNREACH << 10051;
    QTest::newRow("network down") << ENETDOWN << 10051;
    QTest::newRow("host unreachable") << EHOSTUNREACH << 10065;
    // Stands for errors without a number of their own, which fall back to 10053.
    QTest::newRow("anything else") << EADDRNOTAVAIL << 10053;
}

void TestLink::winsockNumbers()
{
    QFETCH(int, error);
    QFETCH(int, winsock);
    // The mapping is called on the class, so no socket has to be opened or made to fail.
    QCOMPARE(TClientSocket::WinsockError(error), winsock);
}

// The guiless main provides an event loop without a window system, so these tests run without a
// display.
QTEST_GUILESS_MAIN(TestLink)
#include "test_link.moc"
