// The reconnect after a drop nobody asked for, on the link object against a scripted server on
// 127.0.0.1, and the socket's user timeout.
#include "ScriptedServer.h"
#include "conversation/LinkClient.h"
#include "conversation/Reconnect.h"
#include "platform/ClientSocket.h"
#include "platform/TcpStream.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 30000;

// The replies of a server without locks whose link is down; a login is refused when `refuse`
// is set, and a hang-up is answered.
void answer(ScriptedServer& server, const bool& refuse)
{
    server.Responder = [&refuse](const QByteArray& command) -> QByteArray {
        if (command == "LIST")
            return "Connections:\nOffice\n1\nREADY\n";
        if (command == "LINFO")
            return "0:0\nREADY\n";
        if (command == "STAT")
            return "DOWN\nREADY\n";
        if (command == "AUTH")
            return refuse ? "NOT AUTHORIZED\nREADY\n" : "AUTHORIZED\nREADY\n";
        return "READY\n";
    };
}

// A probe that finds the server away each time it is asked.
class AwayProbe final : public IReconnectProbe
{
public:
    void Start(const QString&, quint16) override { m_busy = true; }
    void Abort() override { m_busy = false; }
    bool Busy() const override { return m_busy; }

private:
    bool m_busy = false;
};

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pauses();
    void socketGivesUpOnUnacknowledgedData();
    void endings_data();
    void endings();
    void networkBackTriesAtOnce();
    void usersConnectEndsTheRetries();
    void longestPauseIsCountedDown();
    void probesAnswer_data();
    void probesAnswer();

private:
    void connectLink(LinkClient::Options options = {});
    // Connected, then dropped while the gateway stays away: whether the retries wait.
    bool dropWithTheGatewayAway();

    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<LinkClient> m_link;
    AwayProbe m_awayProbe; // outlives the reconnect that may use it
    std::unique_ptr<TReconnect> m_reconnect;
    QStringList m_announced;
    bool m_refuse = false;
};

void TestReconnect::init()
{
    m_refuse = false;
    m_announced.clear();
    m_awayProbe.Abort();
    m_server = std::make_unique<ScriptedServer>();
    answer(*m_server, m_refuse);
    m_link = std::make_unique<LinkClient>();
    m_reconnect = std::make_unique<TReconnect>(*m_link);
    // As the program joins them: the user's Disconnect ends the retries.
    m_link->setReconnect(m_reconnect.get());
    m_reconnect->Log = [this](const std::string& text) {
        m_announced << QString::fromStdString(text);
    };
}

void TestReconnect::cleanup()
{
    m_reconnect.reset();
    m_link.reset();
    m_server.reset();
}

void TestReconnect::connectLink(LinkClient::Options options)
{
    options.Server = "127.0.0.1";
    options.PortText = m_server->portText().toStdString();
    m_link->setOptions(options);
    m_link->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_link->linkState(), LinkClient::LinkState::Down, kWait);
}

bool TestReconnect::dropWithTheGatewayAway()
{
    m_reconnect->setProbe(&m_awayProbe);
    connectLink();
    m_server->dropClient();
    return QTest::qWaitFor([this] { return m_reconnect->Waiting(); }, kWait);
}

void TestReconnect::pauses()
{
    TReconnectPause pause;
    QList<int> seen;
    for (int i = 0; i < 9; ++i)
        seen << pause.Next();
    QCOMPARE(seen, (QList<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    pause.Reset();
    QCOMPARE(pause.Next(), 1);
}

void TestReconnect::socketGivesUpOnUnacknowledgedData()
{
    connectLink();
    auto* socket = m_link->Socket()->findChild<TTcpStream*>();
    QVERIFY(socket);
    int timeout = 0;
    socklen_t size = sizeof timeout;
    QCOMPARE(::getsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_TCP,
                          TCP_USER_TIMEOUT, &timeout, &size),
             0);
    QCOMPARE(timeout, kUserTimeoutMs);
}

void TestReconnect::endings_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("retried");
    QTest::newRow("the server closes") << "server closes" << true;
    QTest::newRow("the connection is reset") << "reset" << true;
    QTest::newRow("Disconnect") << "disconnect" << false;
    QTest::newRow("the close at exit") << "exit" << false;
    QTest::newRow("refused login, then the server closes") << "refused" << false;
    QTest::newRow("hang-up with Disconnect on Kills") << "kills" << false;
}

void TestReconnect::endings()
{
    QFETCH(QString, ending);
    QFETCH(bool, retried);
    LinkClient::Options options;
    if (ending == QLatin1String("refused")) {
        m_refuse = true;
        options.UseAuthentication = true;
        options.SavePassword = true;
        options.User = "ann";
    }
    if (ending == QLatin1String("kills"))
        options.DisconnectOnKills = true;
    connectLink(options);
    QSignalSpy disconnected(m_link.get(), &LinkClient::disconnected);
    if (ending == QLatin1String("server closes") || ending == QLatin1String("refused"))
        m_server->dropClient();
    else if (ending == QLatin1String("reset"))
        m_server->client()->abort();
    else if (ending == QLatin1String("disconnect"))
        m_link->disconnectFromServer();
    else if (ending == QLatin1String("exit"))
        QVERIFY(m_link->CloseToExit());
    else if (ending == QLatin1String("kills"))
        m_link->hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, kWait);
    QCOMPARE(m_reconnect->Waiting(), retried);
    QCOMPARE(m_announced, retried ? QStringList{u"Reconnecting in 1 s"_s} : QStringList{});
    if (retried) {
        // Logged in again as at start.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->Commands.count("LIST"), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_link->linkState(), LinkClient::LinkState::Down, kWait);
        QVERIFY(!m_reconnect->Waiting());
    }
}

void TestReconnect::networkBackTriesAtOnce()
{
    connectLink();
    // The server is away for a while: the pauses grow.
    const quint16 port = m_server->port();
    m_server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_announced.contains(QStringLiteral("Reconnecting in 2 s")), kWait);
    // Back on the same port; the network is reported back before the pause has run out.
    ScriptedServer back(port);
    answer(back, m_refuse);
    m_reconnect->TryNow();
    QTRY_VERIFY_WITH_TIMEOUT(back.Commands.contains("LIST"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_link->linkState(), LinkClient::LinkState::Down, kWait);
}

void TestReconnect::usersConnectEndsTheRetries()
{
    connectLink();
    m_server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_reconnect->Waiting(), kWait);
    QSignalSpy changed(m_reconnect.get(), &TReconnect::Changed);
    // The user connects (and fails): the retries end, the box is the user's.
    QSignalSpy failed(m_link.get(), &LinkClient::connectFailed);
    m_link->connectToServer();
    QVERIFY(!m_reconnect->Waiting());
    QCOMPARE(changed.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWait);
    QVERIFY(!m_reconnect->Waiting());
}

void TestReconnect::longestPauseIsCountedDown()
{
    AwayProbe& probe = m_awayProbe;
    QVERIFY(dropWithTheGatewayAway());
    // Each pause runs out and the gateway is still away: the pauses grow to the longest.
    for (int step = 0; step < 32 && m_announced.size() < 8; ++step) {
        QVERIFY(m_reconnect->Waiting());
        m_reconnect->TimeUp();
        if (probe.Busy())
            m_reconnect->ProbeFailed();
    }
    QCOMPARE(m_announced, (QStringList{u"Reconnecting in 1 s"_s, u"Reconnecting in 2 s"_s,
                                       u"Reconnecting in 4 s"_s, u"Reconnecting in 8 s"_s,
                                       u"Reconnecting in 16 s"_s, u"Reconnecting in 32 s"_s,
                                       u"Reconnecting in 60 s"_s, u"Reconnecting in 60 s"_s}));
    // The status counts down from the pause announced, never from more: a coarse timer may
    // be set a second or more later than asked.
    QCOMPARE(m_reconnect->Timer().timerType(), Qt::PreciseTimer);
    const int left = m_reconnect->SecondsLeft();
    QVERIFY2(left > 0 && left <= 60, qPrintable(QString::number(left)));
}

void TestReconnect::probesAnswer_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("attempts");
    // The server is back: the link connects again, and the wait is over for every view.
    QTest::newRow("server back") << QString() << 1;
    // The port was edited into no number: nothing to try, and no view is left "reconnecting".
    QTest::newRow("port no number any more") << u"port"_s << 0;
    // The user's own Disconnect came first: the late answer starts nothing.
    QTest::newRow("user disconnected first") << u"disconnect"_s << 0;
}

void TestReconnect::probesAnswer()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, attempts);
    AwayProbe& probe = m_awayProbe;
    QVERIFY(dropWithTheGatewayAway());
    m_reconnect->TimeUp();
    QVERIFY(probe.Busy());
    if (meanwhile == "port"_L1) {
        LinkClient::Options options = m_link->options();
        options.PortText = "two";
        m_link->setOptions(options);
    }
    if (meanwhile == "disconnect"_L1)
        m_link->disconnectFromServer();
    QSignalSpy changed(m_reconnect.get(), &TReconnect::Changed);
    QSignalSpy connecting(m_link.get(), &LinkClient::serverStateChanged);
    m_reconnect->ProbeAnswered();
    QVERIFY(!m_reconnect->Waiting());
    QCOMPARE(changed.size(), meanwhile == "disconnect"_L1 ? 0 : 1);
    QCOMPARE(connecting.size() > 0, attempts > 0);
    if (attempts > 0)
        QTRY_COMPARE_WITH_TIMEOUT(m_link->linkState(), LinkClient::LinkState::Down, kWait);
    QCOMPARE(m_reconnect->SecondsLeft(), 0);
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "test_reconnect.moc"
