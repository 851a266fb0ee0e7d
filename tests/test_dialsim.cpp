/*
 * Runs a dial server inside the test process and checks its line-based replies over real loopback
 * sockets. A test starts a server of its own with a short dial time, no log and a stepping clock,
 * then connects one or more clients that send a command and gather lines until READY. Server and
 * clients share one thread, so nothing is answered unless the waiting side lets the event loop
 * run. The order on a socket matters too: a reply has to be read to its READY before the next
 * exchange, or later replies are taken for the wrong command.
 */
#include "DialServer.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds. In readReply() the limit starts anew with each line, so it does not bound a whole
// reply.
constexpr int kWait = 10000;

// One client of an in-process dial server; each exchange sends a command and collects the
// reply's lines up to "READY" (not included).
class Client
{
public:
    explicit Client(quint16 port)
    {
        // This only begins the connection; the event loop run inside readReply() completes it and
        // lets the server accept.
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // Takes the greeting and its READY off the stream; left there, they would pass for the
        // reply to the first exchange().
        greeting = readReply();
    }
    // write() only queues the bytes; they go out while readReply() runs the event loop. Pass one
    // command per call, since a second one's reply would be left for the next exchange().
    QStringList exchange(const QByteArray& command)
    {
        m_socket.write(command + "\r\n");
        return readReply();
    }
    QTcpSocket& socket() { return m_socket; }
    QStringList greeting;

private:
    // On a timeout the lines gathered so far come back with "(timed out)" at the end, so a failed
    // comparison shows what did arrive.
    QStringList readReply()
    {
        QStringList lines;
        while (true) {
            // The server runs on this thread: its events are handled while the client waits.
            if (!QTest::qWaitFor([this] { return m_socket.canReadLine(); }, kWait))
                return lines << QStringLiteral("(timed out)");
            // Drops the "\n" only. A "\r" before it would stay and READY would not be recognized,
            // so replies must end their lines with a bare newline.
            const QString line = QString::fromUtf8(m_socket.readLine()).chopped(1);
            if (line == QLatin1String("READY"))
                return lines;
            lines << line;
        }
    }
    QTcpSocket m_socket;
};

// Whatever DialMilliseconds the caller passes is replaced by 50. Returns null when the server
// cannot start.
std::unique_ptr<DialServer> startServer(DialServerOptions options = {})
{
    options.DialMilliseconds = 50;
    auto server = std::make_unique<DialServer>(options);
    server->Log = nullptr;
    qint64 now = 1'700'000'000;
    // Successive calls return 1700000000, 1700000001 and so on, so readings differ without the
    // test waiting for real time to pass.
    server->Clock = [now]() mutable { return now++; };
    if (!server->Start())
        return nullptr;
    return server;
}

} // namespace

// Qt Test runs the slots in the order declared here. The one ending in _data is not a test: it
// fills the table for the slot of the same name without that ending.
class TestDialSim : public QObject
{
    Q_OBJECT
private slots:
    void greetingAndList();
    void login();
    void dialHangUpAndTime();
    void failedDials();
    void locksAreCountedPerClient();
    void informationTexts();
    void unknownAndHostileInput();
    void passwordsAreMaskedInAnyCase_data();
    void passwordsAreMaskedInAnyCase();
};

namespace {

std::unique_ptr<DialServer> serve(DialServerOptions options = {})
{
    return startServer(std::move(options));
}

} // namespace

void TestDialSim::greetingAndList()
{
    auto server = serve();
    // A failed start gives null; QVERIFY returns from the test before Port() is called through it.
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.greeting.size(), 1);
    QCOMPARE(client.exchange("LIST"),
             (QStringList{u"Connections available:"_s, u"Office ISDN"_s, u"Backup Modem"_s,
                          u"Mobile"_s, u"3 connections"_s}));
    // Two counts, dial locks before hang-up locks; locksAreCountedPerClient() shows them apart.
    QCOMPARE(client.exchange("LINFO"), QStringList{u"0:0"_s});
    QCOMPARE(client.exchange("STAT"), QStringList{u"DOWN"_s});
}

void TestDialSim::login()
{
    DialServerOptions options;
    options.Users.insert(QStringLiteral("ann"), QStringLiteral("s3cret"));
    auto server = serve(options);
    QVERIFY(server);
    Client client(server->Port());
    client.exchange("USER:ann");
    client.exchange("PASS:wrong");
    // AUTH gives the verdict on the name and password sent before, which is why the replies to
    // USER and PASS are not looked at.
    QCOMPARE(client.exchange("AUTH"), QStringList{u"NOT AUTHORIZED"_s});
    // Without a login LIST still answers, but with the header and a count of 0.
    QCOMPARE(client.exchange("LIST"),
             (QStringList{u"Connections available:"_s, u"0 connections"_s}));
    QCOMPARE(client.exchange("DIAL:Mobile"), QStringList{u"ERROR: not authorized"_s});
    // The name sent earlier still stands, so a new PASS alone is enough to try again.
    client.exchange("PASS:s3cret");
    QCOMPARE(client.exchange("AUTH"), QStringList{u"AUTHORIZED"_s});
    // The header, three connections and the count.
    QCOMPARE(client.exchange("LIST").size(), 5);
    QCOMPARE(client.exchange("WHO"), QStringList{u"ann@127.0.0.1"_s});
}

void TestDialSim::dialHangUpAndTime()
{
    DialServerOptions options;
    options.Speed = QStringLiteral("115200");
    auto server = serve(options);
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.exchange("DIAL:Nowhere"),
             QStringList{u"ERROR: unknown connection 'Nowhere'"_s});
    const QStringList dialed = client.exchange("DIAL:Mobile");
    // A mismatch returns from the test, so this also guards the index in the next check.
    QCOMPARE(dialed.size(), 2);
    QVERIFY(dialed[1].toLower().contains(QStringLiteral("connected to mobile")));
    QCOMPARE(client.exchange("STAT"), QStringList{u"UP:Mobile:115200"_s});
    // value(0) gives an empty string when no line came, and that or any text that is no number
    // converts to 0, which the check on base turns into a failure.
    const qint64 base = client.exchange("TIME").value(0).toLongLong();
    const qint64 now = client.exchange("CTIME").value(0).toLongLong();
    QVERIFY(base > 0);
    // Strictly greater can be asked without a pause, since the clock from startServer() moves on
    // by one at each reading.
    QVERIFY(now > base);
    QCOMPARE(client.exchange("DIAL:Mobile"), QStringList{u"ERROR: already connected via Mobile"_s});
    QCOMPARE(client.exchange("KILL"), QStringList{u"Hung up Mobile"_s});
    QCOMPARE(client.exchange("STAT"), QStringList{u"DOWN"_s});
    QCOMPARE(client.exchange("KILL"), QStringList{u"ERROR: no connection is up"_s});
}

void TestDialSim::failedDials()
{
    DialServerOptions options;
    // The first two dials fail and the third succeeds, counted over the separate DIAL commands
    // sent below.
    options.FailDials = 2;
    auto server = serve(options);
    QVERIFY(server);
    Client client(server->Port());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QStringList lines = client.exchange("DIAL:Office ISDN");
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(QStringLiteral("ERROR")));
        // Joining the lines checks both at once, so the success text may not turn up in the first
        // line either.
        QVERIFY(!lines.join(u' ').toLower().contains(QStringLiteral("connected to")));
    }
    QVERIFY(
        client.exchange("DIAL:Office ISDN").join(u' ').contains(QStringLiteral("Connected to")));
}

void TestDialSim::locksAreCountedPerClient()
{
    auto server = serve();
    QVERIFY(server);
    Client first(server->Port());
    Client second(server->Port());
    QCOMPARE(first.exchange("LOCK:DIAL"), QStringList{u"dial lock set"_s});
    QCOMPARE(second.exchange("LOCK:DIAL"), QStringList{u"dial lock set"_s});
    QCOMPARE(second.exchange("LOCK:KILL"), QStringList{u"hang-up lock set"_s});
    // Summed over both clients: one dial lock each makes 2, and the hang-up lock of second makes
    // 1.
    QCOMPARE(first.exchange("LINFO"), QStringList{u"2:1"_s});
    QCOMPARE(first.exchange("DIAL:Mobile"), QStringList{u"ERROR: dialing is locked"_s});
    // One hang-up lock exists, but it belongs to second, so first cannot release it.
    QCOMPARE(first.exchange("UNLOCK:KILL"), QStringList{u"ERROR: you hold no hang-up lock"_s});
    QCOMPARE(first.exchange("UNLOCK:DIAL"), QStringList{u"dial lock released"_s});
    QCOMPARE(first.exchange("LINFO"), QStringList{u"1:1"_s});
    // A client that goes away takes its locks with it.
    second.socket().disconnectFromHost();
    // The server learns of the disconnect while the event loop runs, so LINFO is asked again until
    // both counts have dropped to 0.
    QTRY_COMPARE_WITH_TIMEOUT(first.exchange("LINFO"), QStringList{u"0:0"_s}, kWait);
}

void TestDialSim::informationTexts()
{
    auto server = serve();
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.exchange("VERSION").size(), 1);
    const QStringList licence = client.exchange("LICENSE");
    QCOMPARE(licence.first(), QStringLiteral("Licence"));
    // END is a line of the reply itself; READY still follows it and is swallowed by readReply().
    QCOMPARE(licence.last(), QStringLiteral("END"));
    client.exchange("DIAL:Mobile");
    const QStringList history = client.exchange("HISTORY");
    QCOMPARE(history.first(), QStringLiteral("Dial history"));
    // Only the end is compared, which leaves the beginning of the entry open. The entry, like
    // "State: up" below, comes from the dial above.
    QVERIFY(history[1].endsWith(QStringLiteral("connected to Mobile")));
    QCOMPARE(history.last(), QStringLiteral("END"));
    QCOMPARE(client.exchange("CINFO:Mobile"),
             (QStringList{u"Connection details"_s, u"Name: Mobile"_s, u"Speed: 64000"_s,
                          u"State: up"_s, u"END"_s}));
    // An empty name counts as an unknown one, and the error still comes between the title and END,
    // so a client reading up to END is not left waiting.
    QCOMPARE(client.exchange("CINFO:"),
             (QStringList{u"Connection details"_s, u"ERROR: unknown connection ''"_s, u"END"_s}));
}

void TestDialSim::unknownAndHostileInput()
{
    auto server = serve();
    QVERIFY(server);
    Client client(server->Port());
    // Commands are case-sensitive: STAT is known, stat is not.
    QCOMPARE(client.exchange("stat"), QStringList{u"ERROR: unknown command 'stat'"_s});
    QCOMPARE(client.exchange(""), QStringList{u"ERROR: empty command"_s});
    QCOMPARE(client.exchange(QByteArray(10000, 'x')), QStringList{u"ERROR: line too long"_s});
    // The length is given because the text begins with a zero byte, where a plain C string would
    // end: three raw bytes and the seven letters of "garbage" make 10.
    QCOMPARE(client.exchange(QByteArray("\0\xff\x01garbage", 10)).size(), 1);
    // Half a line, then a client that vanishes: the server carries on with the others.
    {
        Client rude(server->Port());
        rude.socket().write("DIAL:Mob");
        // flush() sends the half line at once; abort() then drops the connection, so its line end
        // never comes.
        rude.socket().flush();
        rude.socket().abort();
    }
    // Commands pipelined in one write are answered in order.
    client.socket().write("LINFO\r\nSTAT\r\n");
    QStringList lines;
    // exchange() would stop at the first READY, so the lines are gathered here until both replies,
    // two lines each with their READY, are in.
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (client.socket().canReadLine())
                lines << QString::fromUtf8(client.socket().readLine()).trimmed();
            return lines.size() >= 4;
        },
        kWait));
    QCOMPARE(lines, (QStringList{u"0:0"_s, u"READY"_s, u"DOWN"_s, u"READY"_s}));
}

// Only the upper-case spelling is the real command. The others are refused, yet may still carry a
// password, so the mask must cover the echoed error as well as the log.
void TestDialSim::passwordsAreMaskedInAnyCase_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<QString>("logged");
    QTest::newRow("upper case") << QByteArray("PASS:Upper1") << QStringList{u"Password received"_s}
                                << QStringLiteral("<- PASS:****");
    QTest::newRow("lower case") << QByteArray("pass:Lower1")
                                << QStringList{u"ERROR: unknown command 'pass:****'"_s}
                                << QStringLiteral("<- pass:****");
    QTest::newRow("mixed case") << QByteArray("PaSs:Mixed1")
                                << QStringList{u"ERROR: unknown command 'PaSs:****'"_s}
                                << QStringLiteral("<- PaSs:****");
    // The four letters alone are enough for masking; the colon in the expected texts is not in the
    // command sent.
    QTest::newRow("no colon") << QByteArray("passMixed1")
                              << QStringList{u"ERROR: unknown command 'pass:****'"_s}
                              << QStringLiteral("<- pass:****");
}

void TestDialSim::passwordsAreMaskedInAnyCase()
{
    QFETCH(QByteArray, command);
    QFETCH(QStringList, reply);
    QFETCH(QString, logged);
    auto server = serve();
    QVERIFY(server);
    QStringList log;
    // Installed before the client connects, so the lines logged from then on are all searched for
    // the password.
    server->Log = [&log](const QString& line) { log << line; };
    Client client(server->Port());
    QCOMPARE(client.exchange(command), reply);
    // QStringList::contains() compares whole entries, so the logged line must equal the text
    // exactly.
    QVERIFY(log.contains(logged));
    // Skips the four letters and drops the colon: "PASS:Upper1" gives "Upper1" and "passMixed1"
    // gives "Mixed1".
    const QString secret = QString::fromLatin1(command.mid(4)).remove(QLatin1Char(':'));
    for (const QString& line : std::as_const(log))
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestDialSim)
#include "test_dialsim.moc"
