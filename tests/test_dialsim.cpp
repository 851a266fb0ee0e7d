#include "DialServer.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

constexpr int kWait = 10000;

// One client of an in-process dial server; each exchange sends a command and collects the
// reply's lines up to "READY" (not included).
class Client
{
public:
    explicit Client(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        greeting = readReply();
    }
    QStringList exchange(const QByteArray& command)
    {
        m_socket.write(command + "\r\n");
        return readReply();
    }
    QTcpSocket& socket() { return m_socket; }
    QStringList greeting;

private:
    QStringList readReply()
    {
        QStringList lines;
        while (true) {
            // The server runs on this thread: its events are handled while the client waits.
            if (!QTest::qWaitFor([this] { return m_socket.canReadLine(); }, kWait))
                return lines << QStringLiteral("(timed out)");
            const QString line = QString::fromUtf8(m_socket.readLine()).chopped(1);
            if (line == QLatin1String("READY"))
                return lines;
            lines << line;
        }
    }
    QTcpSocket m_socket;
};

std::unique_ptr<DialServer> startServer(DialServerOptions options = {})
{
    options.DialMilliseconds = 50;
    auto server = std::make_unique<DialServer>(options);
    server->Log = nullptr;
    qint64 now = 1'700'000'000;
    server->Clock = [now]() mutable { return now++; };
    if (!server->Start())
        return nullptr;
    return server;
}

} // namespace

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
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.greeting.size(), 1);
    QCOMPARE(client.exchange("LIST"), (QStringList{"Connections available:", "Office ISDN",
                                                   "Backup Modem", "Mobile", "3 connections"}));
    QCOMPARE(client.exchange("LINFO"), QStringList{"0:0"});
    QCOMPARE(client.exchange("STAT"), QStringList{"DOWN"});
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
    QCOMPARE(client.exchange("AUTH"), QStringList{"NOT AUTHORIZED"});
    QCOMPARE(client.exchange("LIST"), (QStringList{"Connections available:", "0 connections"}));
    QCOMPARE(client.exchange("DIAL:Mobile"), QStringList{"ERROR: not authorized"});
    client.exchange("PASS:s3cret");
    QCOMPARE(client.exchange("AUTH"), QStringList{"AUTHORIZED"});
    QCOMPARE(client.exchange("LIST").size(), 5);
    QCOMPARE(client.exchange("WHO"), QStringList{"ann@127.0.0.1"});
}

void TestDialSim::dialHangUpAndTime()
{
    DialServerOptions options;
    options.Speed = QStringLiteral("115200");
    auto server = serve(options);
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.exchange("DIAL:Nowhere"), QStringList{"ERROR: unknown connection 'Nowhere'"});
    const QStringList dialed = client.exchange("DIAL:Mobile");
    QCOMPARE(dialed.size(), 2);
    QVERIFY(dialed[1].toLower().contains(QStringLiteral("connected to mobile")));
    QCOMPARE(client.exchange("STAT"), QStringList{"UP:Mobile:115200"});
    const qint64 base = client.exchange("TIME").value(0).toLongLong();
    const qint64 now = client.exchange("CTIME").value(0).toLongLong();
    QVERIFY(base > 0);
    QVERIFY(now > base);
    QCOMPARE(client.exchange("DIAL:Mobile"), QStringList{"ERROR: already connected via Mobile"});
    QCOMPARE(client.exchange("KILL"), QStringList{"Hung up Mobile"});
    QCOMPARE(client.exchange("STAT"), QStringList{"DOWN"});
    QCOMPARE(client.exchange("KILL"), QStringList{"ERROR: no connection is up"});
}

void TestDialSim::failedDials()
{
    DialServerOptions options;
    options.FailDials = 2;
    auto server = serve(options);
    QVERIFY(server);
    Client client(server->Port());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QStringList lines = client.exchange("DIAL:Office ISDN");
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(QStringLiteral("ERROR")));
        QVERIFY(!lines.join(' ').toLower().contains(QStringLiteral("connected to")));
    }
    QVERIFY(client.exchange("DIAL:Office ISDN").join(' ').contains(QStringLiteral("Connected to")));
}

void TestDialSim::locksAreCountedPerClient()
{
    auto server = serve();
    QVERIFY(server);
    Client first(server->Port());
    Client second(server->Port());
    QCOMPARE(first.exchange("LOCK:DIAL"), QStringList{"dial lock set"});
    QCOMPARE(second.exchange("LOCK:DIAL"), QStringList{"dial lock set"});
    QCOMPARE(second.exchange("LOCK:KILL"), QStringList{"hang-up lock set"});
    QCOMPARE(first.exchange("LINFO"), QStringList{"2:1"});
    QCOMPARE(first.exchange("DIAL:Mobile"), QStringList{"ERROR: dialing is locked"});
    QCOMPARE(first.exchange("UNLOCK:KILL"), QStringList{"ERROR: you hold no hang-up lock"});
    QCOMPARE(first.exchange("UNLOCK:DIAL"), QStringList{"dial lock released"});
    QCOMPARE(first.exchange("LINFO"), QStringList{"1:1"});
    // A client that goes away takes its locks with it.
    second.socket().disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(first.exchange("LINFO"), QStringList{"0:0"}, kWait);
}

void TestDialSim::informationTexts()
{
    auto server = serve();
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.exchange("VERSION").size(), 1);
    const QStringList licence = client.exchange("LICENSE");
    QCOMPARE(licence.first(), QStringLiteral("Licence"));
    QCOMPARE(licence.last(), QStringLiteral("END"));
    client.exchange("DIAL:Mobile");
    const QStringList history = client.exchange("HISTORY");
    QCOMPARE(history.first(), QStringLiteral("Dial history"));
    QVERIFY(history[1].endsWith(QStringLiteral("connected to Mobile")));
    QCOMPARE(history.last(), QStringLiteral("END"));
    QCOMPARE(client.exchange("CINFO:Mobile"), (QStringList{"Connection details", "Name: Mobile",
                                                           "Speed: 64000", "State: up", "END"}));
    QCOMPARE(client.exchange("CINFO:"),
             (QStringList{"Connection details", "ERROR: unknown connection ''", "END"}));
}

void TestDialSim::unknownAndHostileInput()
{
    auto server = serve();
    QVERIFY(server);
    Client client(server->Port());
    QCOMPARE(client.exchange("stat"), QStringList{"ERROR: unknown command 'stat'"});
    QCOMPARE(client.exchange(""), QStringList{"ERROR: empty command"});
    QCOMPARE(client.exchange(QByteArray(10000, 'x')), QStringList{"ERROR: line too long"});
    QCOMPARE(client.exchange(QByteArray("\0\xff\x01garbage", 10)).size(), 1);
    // Half a line, then a client that vanishes: the server carries on with the others.
    {
        Client rude(server->Port());
        rude.socket().write("DIAL:Mob");
        rude.socket().flush();
        rude.socket().abort();
    }
    // Commands pipelined in one write are answered in order.
    client.socket().write("LINFO\r\nSTAT\r\n");
    QStringList lines;
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (client.socket().canReadLine())
                lines << QString::fromUtf8(client.socket().readLine()).trimmed();
            return lines.size() >= 4;
        },
        kWait));
    QCOMPARE(lines, (QStringList{"0:0", "READY", "DOWN", "READY"}));
}

void TestDialSim::passwordsAreMaskedInAnyCase_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<QString>("logged");
    QTest::newRow("upper case") << QByteArray("PASS:Upper1") << QStringList{"Password received"}
                                << QStringLiteral("<- PASS:****");
    QTest::newRow("lower case") << QByteArray("pass:Lower1")
                                << QStringList{"ERROR: unknown command 'pass:****'"}
                                << QStringLiteral("<- pass:****");
    QTest::newRow("mixed case") << QByteArray("PaSs:Mixed1")
                                << QStringList{"ERROR: unknown command 'PaSs:****'"}
                                << QStringLiteral("<- PaSs:****");
    QTest::newRow("no colon") << QByteArray("passMixed1")
                              << QStringList{"ERROR: unknown command 'pass:****'"}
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
    server->Log = [&log](const QString& line) { log << line; };
    Client client(server->Port());
    QCOMPARE(client.exchange(command), reply);
    QVERIFY(log.contains(logged));
    const QString secret = QString::fromLatin1(command.mid(4)).remove(QLatin1Char(':'));
    for (const QString& line : std::as_const(log))
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestDialSim)
#include "test_dialsim.moc"
