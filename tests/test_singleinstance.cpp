#include "instance/SingleInstance.h"
#include "platform/LocalSocket.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using TClaim = TSingleInstance::TClaim;
Q_DECLARE_METATYPE(TClaim)

namespace {

// A later start, as its own process would make it: on another thread, so that the first
// instance, on this one, can answer meanwhile.
TClaim claimElsewhere(const TInstanceFolders& folders, int answerWaitMs)
{
    auto claim = std::async(std::launch::async, [&] {
        TSingleInstance later(folders, answerWaitMs);
        return later.Claim();
    });
    while (claim.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return claim.get();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void laterClaims_data();
    void laterClaims();
    void requests_data();
    void requests();
    void silentClientsAreDropped();
    void clientsBeyondTheBoundAreRefused();
    void localSockets();
    void othersCannotTakeTheLastResort_data();
    void othersCannotTakeTheLastResort();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // An abstract name of this test's own: the namespace is the whole machine's.
    std::string abstractName() const
    {
        return "ostrel-test-" + QFileInfo(m_dir->path()).fileName().toStdString();
    }
    // The meeting folders of one environment: a runtime folder (or none), the state folder,
    // and the last resort.
    TInstanceFolders folders(const QString& runtime, const QString& state) const;
    // A first instance that answers requests, and a client connected to it.
    bool startFirst();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TSingleInstance> m_first;
};

void TestSingleInstance::init()
{
    m_first.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

TInstanceFolders TestSingleInstance::folders(const QString& runtime, const QString& state) const
{
    TInstanceFolders result;
    if (!runtime.isEmpty())
        result.Preferred.push_back(path(runtime).toStdString());
    result.Preferred.push_back(path(state).toStdString());
    result.AbstractName = abstractName();
    return result;
}

void TestSingleInstance::laterClaims_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<TClaim>("claim");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("first still running") << "running" << TClaim::Forwarded << true;
    QTest::newRow("first has ended") << "ended" << TClaim::First << false;
    QTest::newRow("other folders") << "other folders" << TClaim::First << false;
    QTest::newRow("socket left by a crash") << "stale socket" << TClaim::Forwarded << true;
    QTest::newRow("folder path too long for a socket") << "long path" << TClaim::Forwarded << true;
    QTest::newRow("holder that does not listen") << "no socket" << TClaim::Unreachable << false;
    // The state folder fails the log's checks; the claim does not depend on them.
    QTest::newRow("state folder writable by others")
        << "state open to others" << TClaim::Forwarded << true;
    QTest::newRow("state folder writable by others, no runtime folder")
        << "state open to others, no runtime" << TClaim::Forwarded << true;
    QTest::newRow("state folder of another user")
        << "state of another user" << TClaim::Forwarded << true;
    // A socket that cannot be made in the state folder, as on a full disk.
    QTest::newRow("no socket in the state folder")
        << "state cannot hold a socket" << TClaim::Forwarded << true;
    // The later start sees no runtime folder (another environment of the same user).
    QTest::newRow("later start without the runtime folder")
        << "later without runtime" << TClaim::Forwarded << true;
    // Nothing is left in a folder then: the abstract socket meets.
    QTest::newRow("no owner-only folder at all") << "nowhere" << TClaim::Forwarded << true;
    // The first had only the abstract socket; a later start with folders still finds it.
    QTest::newRow("first without a folder, later with one")
        << "nowhere, later with folders" << TClaim::Forwarded << true;
}

void TestSingleInstance::laterClaims()
{
    QFETCH(QString, situation);
    QFETCH(TClaim, claim);
    QFETCH(bool, forwarded);
    const bool noRuntime = situation.contains(QLatin1String("no runtime")) ||
                           situation.startsWith(QLatin1String("nowhere")) ||
                           situation == QLatin1String("long path") ||
                           situation == QLatin1String("state cannot hold a socket");
    QString state = QStringLiteral("state/ostrel");
    if (situation == QLatin1String("long path"))
        state = QString(120, QLatin1Char('d')) + QStringLiteral("/ostrel");
    const QString runtime = noRuntime ? QString() : QStringLiteral("runtime/ostrel");
    TInstanceFolders firstFolders = folders(runtime, state);
    QVERIFY(QDir().mkpath(path(state)));

    if (situation.startsWith(QLatin1String("state open to others")))
        QCOMPARE(::chmod(QFile::encodeName(path(state)).constData(), 0777), 0);
    if (situation == QLatin1String("state of another user")) {
        if (::geteuid() != 0)
            QSKIP("Only root can give a folder to another user");
        QCOMPARE(::chown(QFile::encodeName(path(state)).constData(), 65534, 65534), 0);
    }
    if (situation == QLatin1String("state cannot hold a socket"))
        QVERIFY(QDir().mkpath(path(state + QStringLiteral("/ostrel.socket/x"))));
    if (situation.startsWith(QLatin1String("nowhere")))
        QCOMPARE(::chmod(QFile::encodeName(path(state)).constData(), 0777), 0);

    auto first = std::make_unique<TSingleInstance>(firstFolders);
    int heldFolder = -1;
    if (situation == QLatin1String("no socket")) {
        // Another program holds the folder and never answers.
        int error = 0;
        heldFolder = OpenOwnFolder(firstFolders.Preferred.front(), error);
        QVERIFY(heldFolder >= 0);
        QCOMPARE(::flock(heldFolder, LOCK_EX | LOCK_NB), 0);
        first.reset();
    } else {
        if (situation == QLatin1String("stale socket")) {
            // What a killed instance leaves behind: a socket file nobody listens on.
            QVERIFY(QDir().mkpath(path(runtime)));
            QFile leftover(path(runtime + QStringLiteral("/ostrel.socket")));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        QCOMPARE(first->Claim(), TClaim::First);
        QVERIFY(!first->ServerPaths().isEmpty());
        if (situation == QLatin1String("ended"))
            first.reset();
    }

    TInstanceFolders laterFolders = firstFolders;
    if (situation == QLatin1String("other folders"))
        laterFolders = folders(QStringLiteral("other/runtime"), QStringLiteral("other/state"));
    if (situation == QLatin1String("later without runtime"))
        laterFolders = folders(QString(), state);
    if (situation == QLatin1String("nowhere, later with folders"))
        laterFolders = folders(QStringLiteral("other/runtime"), QStringLiteral("other/state"));
    std::unique_ptr<QSignalSpy> spy;
    if (first)
        spy = std::make_unique<QSignalSpy>(first.get(), &TSingleInstance::ComeForwardRequested);
    // A holder that never answers is given no time; one that does, all it needs.
    QCOMPARE(claimElsewhere(laterFolders, claim == TClaim::Unreachable ? 0 : 30000), claim);
    if (forwarded) {
        QCOMPARE(spy->size(), 1);
    } else if (spy) {
        QVERIFY(spy->isEmpty());
    }
    if (heldFolder >= 0)
        ::close(heldFolder);
}

bool TestSingleInstance::startFirst()
{
    m_first = std::make_unique<TSingleInstance>(
        folders(QStringLiteral("runtime/ostrel"), QStringLiteral("state/ostrel")));
    return m_first->Claim() == TClaim::First;
}

void TestSingleInstance::requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("forward"); // -1 none, else the Debug page asked for (0 or 1)
    QTest::addColumn<bool>("handedOut");
    QTest::newRow("show") << QByteArray(R"({"command":"show"})") << QByteArray(R"({"exit":0})") << 0
                          << false;
    QTest::newRow("show the Debug page") << QByteArray(R"({"command":"show","debug":true})")
                                         << QByteArray(R"({"exit":0})") << 1 << false;
    QTest::newRow("a bare word is no request")
        << QByteArray("forward") << QByteArray(R"({"exit":1})") << -1 << false;
    QTest::newRow("a command nobody has")
        << QByteArray(R"({"command":"reboot"})") << QByteArray(R"({"exit":1})") << -1 << false;
    QTest::newRow("a command's name in another case")
        << QByteArray(R"({"command":"Status"})") << QByteArray(R"({"exit":1})") << -1 << false;
    QTest::newRow("a command for the link")
        << QByteArray(R"({"command":"status"})") << QByteArray(R"({"exit":7})") << -1 << true;
    QTest::newRow("no JSON") << QByteArray("status") << QByteArray(R"({"exit":1})") << -1 << false;
    QTest::newRow("no command") << QByteArray(R"({"name":"x"})") << QByteArray(R"({"exit":1})")
                                << -1 << false;
}

void TestSingleInstance::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(int, forward);
    QFETCH(bool, handedOut);
    QVERIFY(startFirst());
    QSignalSpy forwards(m_first.get(), &TSingleInstance::ComeForwardRequested);
    int handed = 0;
    connect(m_first.get(), &TSingleInstance::Requested, this, [&](TInstanceRequest* r) {
        ++handed;
        r->Finish(7);
    });
    TLocalSocket client;
    QVERIFY(TSingleInstance::ConnectToRunning(
        client, folders(QStringLiteral("runtime/ostrel"), QStringLiteral("state/ostrel"))));
    client.write(request + "\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == TLocalSocket::UnconnectedState, 30000);
    QByteArray last;
    while (client.canReadLine())
        last = client.readLine().trimmed();
    QCOMPARE(last, answer);
    QCOMPARE(forwards.size(), forward < 0 ? 0 : 1);
    if (forward >= 0)
        QCOMPARE(forwards.front().front().toBool(), forward == 1);
    QCOMPARE(handed, handedOut ? 1 : 0);
}

void TestSingleInstance::silentClientsAreDropped()
{
    QVERIFY(startFirst());
    m_first->SetRequestWaitMs(100);
    const TInstanceFolders meeting =
        folders(QStringLiteral("runtime/ostrel"), QStringLiteral("state/ostrel"));
    TLocalSocket silent, unending;
    QVERIFY(TSingleInstance::ConnectToRunning(silent, meeting));
    QVERIFY(TSingleInstance::ConnectToRunning(unending, meeting));
    // A request line that never ends is dropped as well, once it is too long to be one.
    unending.write(QByteArray(TSingleInstance::kMaxRequest + 10, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), TLocalSocket::UnconnectedState, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(unending.state(), TLocalSocket::UnconnectedState, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_first->Clients(), 0, 30000);
}

void TestSingleInstance::clientsBeyondTheBoundAreRefused()
{
    QVERIFY(startFirst());
    const TInstanceFolders meeting =
        folders(QStringLiteral("runtime/ostrel"), QStringLiteral("state/ostrel"));
    std::vector<std::unique_ptr<TLocalSocket>> silent;
    for (int i = 0; i < TSingleInstance::kMaxClients + 20; ++i) {
        silent.push_back(std::make_unique<TLocalSocket>());
        QVERIFY(TSingleInstance::ConnectToRunning(*silent.back(), meeting));
        // The first accepts as it would in its own process.
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_first->Clients(), TSingleInstance::kMaxClients, 30000);
    // Once the silent ones are dropped, a later start reaches the first again.
    QTRY_COMPARE_WITH_TIMEOUT(m_first->Clients(), 0, 30000);
    QSignalSpy forwards(m_first.get(), &TSingleInstance::ComeForwardRequested);
    QCOMPARE(claimElsewhere(meeting, 30000), TClaim::Forwarded);
    QCOMPARE(forwards.size(), 1);
}

void TestSingleInstance::localSockets()
{
    // The socket's file is the user's alone whatever the umask, and Qt's own client reaches it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    TLocalServer server;
    const mode_t umask = ::umask(0);
    const bool listening = server.listen(path);
    ::umask(umask);
    QVERIFY(listening);
    struct stat status
    {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
    QSignalSpy arrived(&server, &TLocalServer::newConnection);
    QLocalSocket qtClient;
    qtClient.connectToServer(path);
    QVERIFY(qtClient.waitForConnected(30000));
    QVERIFY(arrived.wait(30000));
    std::unique_ptr<TLocalSocket> accepted(server.nextPendingConnection());
    QVERIFY(accepted);

    // What the peer wrote before it closed is read after the end is told.
    QSignalSpy ended(accepted.get(), &TLocalSocket::disconnected);
    qtClient.write("last words\n");
    qtClient.disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
    QCOMPARE(accepted->state(), TLocalSocket::UnconnectedState);
    QCOMPARE(accepted->readLine(), QByteArray("last words\n"));

    // Writing to a peer that has gone ends the connection, not the program (no SIGPIPE).
    TLocalSocket client;
    client.connectToServer(path);
    QVERIFY(client.waitForConnected(30000));
    QVERIFY(arrived.wait(30000));
    delete server.nextPendingConnection();
    QSignalSpy clientEnded(&client, &TLocalSocket::disconnected);
    client.write(QByteArray(1 << 20, 'x'));
    QVERIFY(!client.waitForBytesWritten(30000));
    QCOMPARE(client.state(), TLocalSocket::UnconnectedState);
    QCOMPARE(clientEnded.size(), 1);

    // A peer that answered and left before the request went out is still heard, and one that
    // has sent all it will (its writing side shut) still gets its answer.
    for (const bool halfClosed : {false, true}) {
        TLocalSocket asking;
        asking.connectToServer(path);
        QVERIFY(asking.waitForConnected(30000));
        QVERIFY(arrived.wait(30000));
        std::unique_ptr<TLocalSocket> answering(server.nextPendingConnection());
        if (halfClosed) {
            connect(answering.get(), &TLocalSocket::readyRead, this, [&] {
                answering->readAll();
                answering->write("answer\n");
                answering->disconnectFromServer();
            });
            asking.write("request\n");
            QVERIFY(asking.flush());
            QCOMPARE(::shutdown(asking.socketDescriptor(), SHUT_WR), 0);
        } else {
            answering->write("answer\n");
            QVERIFY(answering->waitForBytesWritten(30000));
            answering.reset();
            asking.write("request\n"); // goes out as the wait for the answer begins
        }
        if (halfClosed)
            QTRY_VERIFY_WITH_TIMEOUT(
                asking.canReadLine() || asking.state() != TLocalSocket::ConnectedState, 30000);
        else
            QVERIFY(asking.waitForReadyRead(30000));
        QCOMPARE(asking.readLine(), QByteArray("answer\n"));
    }

    // An abstract name is bound as Qt binds one: its clients reach ours.
    TLocalServer abstract;
    const QString name = QStringLiteral("ostrel-test-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(abstract.listen(QLatin1Char('@') + name));
    QLocalSocket qtAbstract;
    qtAbstract.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    qtAbstract.connectToServer(name);
    QVERIFY(qtAbstract.waitForConnected(30000));

    // Closing removes the socket's file; a file that is no socket is never removed.
    server.close();
    QVERIFY(!QFile::exists(path));
    QFile plain(path);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    TLocalServer::removeServer(path);
    QVERIFY(QFile::exists(path));
}

void TestSingleInstance::othersCannotTakeTheLastResort_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("another user's folder where the last resort was") << "folder";
    QTest::newRow("a link planted there, to a folder of ours") << "link";
    QTest::newRow("the abstract name held by another user") << "abstract";
}

void TestSingleInstance::othersCannotTakeTheLastResort()
{
    QFETCH(QString, planted);
    if (::geteuid() != 0)
        QSKIP("Only root can act as another user here");
    constexpr uid_t kOther = 65534;
    // No runtime folder, a state folder that others may write to, and a shared temporary
    // folder that another user reaches first.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    const QString state = path(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state + QStringLiteral("/ostrel")));
    QCOMPARE(::chmod(QFile::encodeName(state + QStringLiteral("/ostrel")).constData(), 0777), 0);
    const QString tmp = path(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    const QByteArray oldPlace =
        QFile::encodeName(tmp + QStringLiteral("/ostrel-%1").arg(::geteuid()));
    const QString ours = path(QStringLiteral("ours"));
    QVERIFY(QDir().mkpath(ours));
    if (planted == QLatin1String("folder")) {
        QCOMPARE(::mkdir(oldPlace.constData(), 0700), 0);
        QCOMPARE(::chown(oldPlace.constData(), kOther, kOther), 0);
    } else if (planted == QLatin1String("link")) {
        QCOMPARE(::symlink(QFile::encodeName(ours).constData(), oldPlace.constData()), 0);
        QCOMPARE(::lchown(oldPlace.constData(), kOther, kOther), 0);
    }

    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    const QByteArray tmpDir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    TInstanceFolders meeting = InstanceFolders();
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", runtime);
    restore("XDG_STATE_HOME", stateHome);
    restore("TMPDIR", tmpDir);
    QCOMPARE(meeting.AbstractName, "org.ostrel.Ostrel-" + std::to_string(::geteuid()));
    meeting.AbstractName = abstractName();

    QProcess squatter;
    if (planted == QLatin1String("abstract")) {
        // The other user takes the name first, as its own process.
        squatter.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=%1").arg(kOther),
                        QStringLiteral("--regid=%1").arg(kOther), QStringLiteral("--clear-groups"),
                        QCoreApplication::applicationFilePath(), QStringLiteral("--squat"),
                        QString::fromStdString(meeting.AbstractName)});
        QVERIFY(squatter.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(squatter.canReadLine() || squatter.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(squatter.readLine(), QByteArray("ready\n"));
    }

    TSingleInstance first(meeting);
    QCOMPARE(first.Claim(), TClaim::First);
    QSignalSpy forwards(&first, &TSingleInstance::ComeForwardRequested);
    QCOMPARE(claimElsewhere(meeting, 30000), TClaim::Forwarded);
    QCOMPARE(forwards.size(), 1);
    // Nothing was made where the other user pointed.
    QVERIFY(QDir(ours).isEmpty());
    QVERIFY(!QFile::exists(QFile::decodeName(oldPlace) + QStringLiteral("/ostrel.socket")));
    if (planted == QLatin1String("abstract")) {
        // The client trusts the user's own instance, never the other user's.
        TLocalSocket client;
        QVERIFY(TSingleInstance::ConnectToRunning(client, meeting));
        client.write("{\"command\":\"show\"}\n");
        QTRY_COMPARE_WITH_TIMEOUT(forwards.size(), 2, 30000);
        squatter.closeWriteChannel();
        QVERIFY(squatter.waitForFinished(30000));
    }
}

// Run as another user by the test above: holds an abstract name until its input ends.
int squat(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server.listen(QString::fromLocal8Bit(argv[2])))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--squat") == 0)
        return squat(argc, argv);
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_singleinstance.moc"
