// The running Ostrel driven from outside: its own executable as a client of the single-instance
// socket, and the session bus. Every case runs the real program against a scripted dial server
// on 127.0.0.1.
#include "ScriptedServer.h"
#include "common/LogText.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, the upper limit of a single wait. The waits end as soon as their condition holds,
// so a long limit costs time just in a case that fails.
constexpr int kWait = 60000;

// What one run of `ostrel --command` printed, and its exit status.
struct TRun
{
    QByteArray Out;
    QByteArray Err;
    // A client that crashed leaves -1 here, which cannot be mistaken for the 0 and 1 that the
    // cases expect.
    int Status = -1;
};

// A dial server that answers as a gateway would: a list of two connections, no locks, and a
// link that dials and hangs up at once. A dial of "Broken" fails.
void gateway(ScriptedServer& server, bool& up)
{
    // Both references are kept by the responder and used long after this function returns, so the
    // server and the flag must outlive it. A case sets the flag to choose the link state before
    // the program starts; DIAL and KILL change it, and the next STAT reports the result.
    server.Responder = [&server, &up](const QByteArray& command) -> QByteArray {
        // The heading and the count line are not names: from this reply the program must list
        // exactly Office and Broken.
        if (command == "LIST")
            return "Connections:\nOffice\nBroken\n2 connections\nREADY\n";
        if (command == "LINFO")
            return "0:0\nREADY\n";
        if (command == "STAT")
            return up ? "UP:Office:64000\nREADY\n" : "DOWN\nREADY\n";
        // TIME and CTIME together give the time online: 3823 - 100 = 3723 seconds, which is
        // 01:02:03. Both replies are constant, so the difference does not grow while a case waits
        // and can be compared exactly.
        if (command == "TIME")
            return "100\nREADY\n";
        if (command == "CTIME")
            return "3823\nREADY\n";
        if (command == "DIAL:Office") {
            up = true;
            return "Connected to Office at 64000\nREADY\n";
        }
        // This test must come after the exact match for Office, which it would also catch. mid(5)
        // drops "DIAL:", so "DIAL:Broken" answers "no answer from Broken". Two error lines let a
        // case check that both reach the user.
        if (command.startsWith("DIAL:"))
            return "ERROR: no answer from " + command.mid(5) + "\nERROR: line busy\nREADY\n";
        if (command == "KILL") {
            up = false;
            return "Link hung up\nREADY\n";
        }
        Q_UNUSED(server);
        // A bare READY ends any other command; without it the command would stay in flight and
        // hold up those queued behind it.
        return "READY\n";
    };
}

// The methods (with their arguments) and properties (with their types) of the program's
// interface in an introspection document.
QStringList interfaceMembers(const QByteArray& xml)
{
    // Builds one flat string per member, so that two documents can be compared without regard to
    // layout or to the other interfaces they describe. The direction of an argument is not
    // recorded, so a change of it alone goes unnoticed.
    QStringList members;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString method;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto attributes = reader.attributes();
        // Set anew at the start of each interface element, so the members of a standard interface
        // that follows the program's own are left out again. No end tag needs to be watched.
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            inside = attributes.value(QLatin1String("name")) == QLatin1String("org.ostrel.Ostrel");
        if (!inside || !reader.isStartElement())
            continue;
        const QString name = attributes.value(QLatin1String("name")).toString();
        const QString type = attributes.value(QLatin1String("type")).toString();
        // The prefix is remembered because the arguments follow as elements of their own: a method
        // Dial with an argument of type s gives "method Dial" and then "method Dial arg", its name
        // and "s". A signal replaces the prefix in the same way.
        if (reader.name() == QLatin1String("method"))
            members << (method = QStringLiteral("method ") + name);
        else if (reader.name() == QLatin1String("signal"))
            members << (method = QStringLiteral("signal ") + name);
        else if (reader.name() == QLatin1String("arg"))
            members << method + QStringLiteral(" arg ") + name + QLatin1Char(' ') + type;
        else if (reader.name() == QLatin1String("property"))
            members << QStringLiteral("property ") + name + QLatin1Char(' ') + type;
    }
    // Sorting makes the order of declaration irrelevant; the order of a method's arguments is lost
    // with it.
    members.sort();
    return members;
}

} // namespace

// Each case gets a fresh directory, dial server and environment from init(). startOstrel() writes
// the settings and starts the program, and run() starts the same executable again as a short-lived
// client in the same environment. What shapes the start must be set before startOstrel(): m_up,
// m_userSettings, the server's Responder and the private bus, whose address travels in m_env. The
// dial server lives in this process, so it answers only while this process turns its event loop.
class TestInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void connectRefused();
    void noInstance();
    void watchFollowsTheLink();
    void secondStartWithArguments();
    void reconnectsAfterADrop();
    void disconnectEndsTheRetries();
    void busMethodsAndProperties();
    void serverTextIsEscapedEverywhere();
    void budgetInTheStatusAndMonthOnTheBus();
    // A slot, so that the bus connection can reach it by name. Its parameters keep Qt Test from
    // running it as a case, although it stands among the private slots.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    // Starts the program with the scripted server's port; `autoConnect` as the settings say.
    void startOstrel(bool autoConnect, const QStringList& extra = {});
    // Starts a private session bus for the Ostrel started next, when dbus-daemon is installed
    // (`bus` stays empty when it is not), and connects `bus` to it.
    void startPrivateBus(std::optional<QDBusConnection>& bus);
    TRun run(const QStringList& arguments);
    // The status as JSON, from a new client process at each call. When the output is no JSON
    // object the result is empty, so its values read as "" or 0 and a polling check simply tries
    // again.
    QJsonObject status();
    QByteArray log() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedServer> m_server;
    // The scripted link state. The server's responder holds a reference to it, so a change here
    // shows in the next STAT reply.
    bool m_up = false;
    // Shared by the program and its clients. A change reaches just the processes started after it.
    QProcessEnvironment m_env;
    // Null in a case that starts no instance.
    std::unique_ptr<QProcess> m_ostrel;
    QProcess m_bus;
    // The changed properties of each signal, oldest first, as propertiesChanged() received them.
    QList<QVariantMap> m_changes;
    QByteArray m_userSettings; // more lines for the settings file's [USER] section
};

// Qt Test calls this before each case and each data row, so nothing a former one set may remain:
// the link state, the extra settings and the recorded signals are reset by hand, the rest is built
// anew.
void TestInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_up = false;
    m_userSettings.clear();
    m_changes.clear();
    m_server = std::make_unique<ScriptedServer>();
    gateway(*m_server, m_up);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("runtime")));
    // The XDG specification demands that a runtime directory be open to its owner alone (0700).
    QFile::setPermissions(m_dir->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Starts from the real environment so that the program still finds its libraries and tools;
    // what would lead it to the user's display, files or bus is replaced below.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->filePath(QStringLiteral("runtime")));
    // No bus unless a case brings its own: the user's must not see a test's instance.
    m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Removing the variable is not enough, since a D-Bus library may then look for a session bus
    // in other ways. An address where no socket exists makes the connection fail instead.
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=/nonexistent"));
}

// The program goes first, while its bus and, unless the case has already closed it, its dial
// server are still there. Runs after a failed case too, so it must cope with whatever was never
// started.
void TestInstance::cleanup()
{
    if (m_ostrel) {
        m_ostrel->terminate();
        // A program that does not end on the polite request is killed, so that it cannot live on
        // into the next case.
        if (!m_ostrel->waitForFinished(kWait))
            m_ostrel->kill();
        m_ostrel.reset();
    }
    if (m_bus.state() != QProcess::NotRunning) {
        // connectToBus() returns the existing connection when the name is already known. Without
        // this, the next case would be handed the connection to the daemon that is about to end.
        QDBusConnection::disconnectFromBus(QStringLiteral("test_instance"));
        m_bus.terminate();
        m_bus.waitForFinished(kWait);
    }
    m_server.reset();
}

// Must run before startOstrel(), which hands m_env to the program. A failed check returns from
// this function alone, so the caller has to ask currentTestFailed() before it goes on.
void TestInstance::startPrivateBus(std::optional<QDBusConnection>& bus)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // Without forking, the daemon stays the child that cleanup() can terminate. It prints its
    // address, chosen at start, on descriptor 1, its standard output.
    m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_bus.waitForStarted(kWait));
    // Waits for a whole line, since a partial read would give a truncated address.
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), kWait);
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // A named connection of its own, apart from the process's default session bus, which would be
    // the user's.
    bus = QDBusConnection::connectToBus(address, QStringLiteral("test_instance"));
    QVERIFY(bus->isConnected());
}

void TestInstance::startOstrel(bool autoConnect, const QStringList& extra)
{
    const QString ini = m_dir->filePath(QStringLiteral("ostrel.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The extra lines come last, so they still belong to the [USER] section. Each has to bring its
    // own line end.
    file.write("[MAIN]\nServer=127.0.0.1\nPort=" + m_server->portText().toLatin1() +
               "\n[USER]\nAutoConnect=" + QByteArray(autoConnect ? "1" : "0") + "\nRedial=0\n" +
               m_userSettings);
    file.close();
    m_ostrel = std::make_unique<QProcess>();
    m_ostrel->setProcessEnvironment(m_env);
    m_ostrel->start(
        QStringLiteral(OSTREL_BINARY),
        QStringList{u"/s"_s, u"127.0.0.1"_s, u"/p"_s, m_server->portText(), u"/f"_s, ini} + extra);
    QVERIFY(m_ostrel->waitForStarted(kWait));
    // Ready once it answers.
    QTRY_VERIFY_WITH_TIMEOUT(run({u"--status"_s}).Status == 0, kWait);
    // STAT is the last step of the login these cases rely on, after the list and the locks. It has
    // then been asked for, but its answer may not have been taken in yet, so cases that need the
    // state still poll for it.
    if (autoConnect)
        QTRY_VERIFY_WITH_TIMEOUT(m_server->Commands.contains("STAT"), kWait);
}

// Runs one client to its end and collects what it printed. It must not block with
// waitForFinished(): the client may wait for the program, which waits for the dial server in this
// very process.
TRun TestInstance::run(const QStringList& arguments)
{
    QProcess client;
    client.setProcessEnvironment(m_env);
    client.start(QStringLiteral(OSTREL_BINARY), arguments);
    TRun result;
    // The scripted server, in this process, answers while the client runs.
    if (client.state() != QProcess::NotRunning) {
        QEventLoop loop;
        connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context, so the timer is dropped with it when the client
        // finishes first.
        QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
        loop.exec();
    }
    result.Out = client.readAllStandardOutput();
    result.Err = client.readAllStandardError();
    result.Status = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    return result;
}

QJsonObject TestInstance::status()
{
    return QJsonDocument::fromJson(run({u"--status"_s, u"--json"_s}).Out).object();
}

// Read in binary, so the CR LF line ends stay as written and the cases compare them. Until the log
// exists the result is empty, which lets a case poll for a line.
QByteArray TestInstance::log() const
{
    QFile file(m_dir->filePath(QStringLiteral("state/ostrel/ostrel.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestInstance::commands_data()
{
    // The rows start from a link state and end with one: "not connected" means no connection to
    // the dial server, "down" means connected to it with the link not dialled.
    QTest::addColumn<bool>("connected"); // logged in before the command
    QTest::addColumn<bool>("up");        // the link is up before the command
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QByteArray>("out"); // contained in standard output
    QTest::addColumn<QByteArray>("err"); // standard error, whole
    QTest::addColumn<QString>("link");   // the link afterwards, as --status says
    // The whole text is expected here: 3823 - 100 = 3723 seconds online is shown as 01:02:03.
    QTest::newRow("status") << true << true << QStringList{u"--status"_s} << 0
                            << QByteArray("link: up\nconnection: Office\nspeed: 64000\n"
                                          "online: 01:02:03\nlocks: none\n")
                            << QByteArray() << "up";
    // The mixed letter case is deliberate: options are recognized however they are typed.
    QTest::newRow("status as JSON") << true << false << QStringList{u"--Status"_s, u"--JSON"_s} << 0
                                    << QByteArray(R"("link":"down")") << QByteArray() << "down";
    QTest::newRow("connect") << false << false << QStringList{u"--connect"_s} << 0 << QByteArray()
                             << QByteArray() << "down";
    // Asking for what is already so counts as success and leaves the state alone.
    QTest::newRow("connect when connected") << true << false << QStringList{u"--connect"_s} << 0
                                            << QByteArray() << QByteArray() << u"down"_s;
    QTest::newRow("disconnect") << true << false << QStringList{u"--disconnect"_s} << 0
                                << QByteArray() << QByteArray() << "not connected";
    QTest::newRow("dial a name") << true << false << QStringList{u"--dial"_s, u"Office"_s} << 0
                                 << QByteArray() << QByteArray() << "up";
    QTest::newRow("dial connects first") << false << false << QStringList{u"--dial"_s, u"Office"_s}
                                         << 0 << QByteArray() << QByteArray() << "up";
    // The scripted gateway brings the link up for Office alone, so "up" proves that this name was
    // dialled.
    QTest::newRow("dial the default") << true << false << QStringList{u"--dial"_s} << 0
                                      << QByteArray() << QByteArray() << u"up"_s;
    // Also covers the spelling with an equals sign. Both of the server's error lines must arrive,
    // in order, and the exit status is 1.
    QTest::newRow("dial that fails")
        << true << false << QStringList{u"--dial=Broken"_s} << 1 << QByteArray()
        << QByteArray("ERROR: no answer from Broken\nERROR: line busy\n") << "down";
    // The text shows who refused: the gateway would have answered "ERROR: no answer from Nowhere",
    // so the program turned the name down itself.
    QTest::newRow("dial an unknown name")
        << true << false << QStringList{u"--dial"_s, u"Nowhere"_s} << 1 << QByteArray()
        << QByteArray("The dial server lists no connection named Nowhere.\n") << "down";
    QTest::newRow("hang up") << true << true << QStringList{u"--hang-up"_s} << 0 << QByteArray()
                             << QByteArray() << "down";
    QTest::newRow("hang up, not connected")
        << false << false << QStringList{u"--hang-up"_s} << 1 << QByteArray()
        << QByteArray("Ostrel is not connected to the dial server.\n") << "not connected";
    QTest::newRow("show") << false << false << QStringList{u"--show"_s} << 0 << QByteArray()
                          << QByteArray() << "not connected";
}

void TestInstance::commands()
{
    QFETCH(bool, connected);
    QFETCH(bool, up);
    QFETCH(QStringList, command);
    QFETCH(int, exitStatus);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QString, link);
    // Set before the start, so the first STAT reply already tells the wanted state.
    m_up = up;
    startOstrel(connected);
    // startOstrel() returns once STAT has been asked for, and the time online takes further
    // replies. Without this wait the status row could run before there is a time to print.
    if (up)
        QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("online")).toString(),
                                  QStringLiteral("01:02:03"), kWait);
    const TRun result = run(command);
    QVERIFY2(result.Out.contains(out), result.Out.constData());
    QCOMPARE(result.Err, err);
    QCOMPARE(result.Status, exitStatus);
    // Polled, because the command may return before the program has seen the new link state.
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("link")).toString(), link, kWait);
    // No command builds a window of its own: the one program still runs, alone.
    QCOMPARE(m_ostrel->state(), QProcess::Running);
}

void TestInstance::connectRefused()
{
    startOstrel(false);
    // Only after the start, which needs the server's port for the settings and the command line.
    m_server.reset(); // nobody listens on the port any more
    const TRun connect = run({u"--connect"_s});
    QCOMPARE(connect.Status, 1);
    // The box's text, its CR a line break.
    QCOMPARE(connect.Err, QByteArray("Error Trying to Connect to Server! \n"
                                     "Make sure the server is running.\n"));
    // A connection the user asked for is not retried.
    const QJsonObject after = status();
    QCOMPARE(after.value(QLatin1String("link")).toString(), QStringLiteral("not connected"));
    // The key is present while a retry is pending, as disconnectEndsTheRetries() checks, so its
    // absence shows that none was scheduled.
    QVERIFY(!after.contains(QLatin1String("reconnectIn")));
}

void TestInstance::noInstance()
{
    // No case data and no startOstrel() here: these commands need a running program and must not
    // become one themselves. The message goes to standard error and standard output stays empty,
    // so a script reading it gets nothing.
    for (const char* command :
         {"--status", "--watch", "--connect", "--disconnect", "--dial", "--hang-up", "--show"}) {
        const TRun result = run({QString::fromLatin1(command)});
        QCOMPARE(result.Status, 1);
        QCOMPARE(result.Out, QByteArray());
        QCOMPARE(result.Err, QByteArray("Ostrel is not running.\n"));
    }
    // The conventions in any letter case answer at once, without an instance or a window.
    const TRun help = run({u"--HELP"_s});
    QCOMPARE(help.Status, 0);
    QVERIFY(help.Out.contains("--status [--json]"));
    QVERIFY(help.Out.contains("--hang-up"));
    const TRun version = run({u"--Version"_s});
    QCOMPARE(version.Status, 0);
    QVERIFY(version.Out.startsWith("ostrel "));
    // A log would show that one of these calls had started up as the program itself.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("state/ostrel/ostrel.log"))));
}

void TestInstance::watchFollowsTheLink()
{
    startOstrel(true);
    QProcess watch;
    watch.setProcessEnvironment(m_env);
    watch.start(QStringLiteral(OSTREL_BINARY), {u"--watch"_s, u"--json"_s});
    QVERIFY(watch.waitForStarted(kWait));
    QByteArray lines;
    // Output arrives in pieces, and a piece read once is gone from the process. Collecting
    // everything lets a later check find a line that came in during an earlier one.
    auto read = [&] {
        lines += watch.readAllStandardOutput();
        return lines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(R"("link":"down")"), kWait);
    // run() turns the event loop, so the dial server and the watching client are both served while
    // the dial is under way.
    QCOMPARE(run({u"--dial"_s, u"Office"_s}).Status, 0);
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(R"("link":"up")"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(R"("online":"01:02:03")"), kWait);
    // Each line has to parse by itself, since a reader takes the stream one line at a time.
    for (const QByteArray& line : lines.trimmed().split('\n'))
        QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
    // The watch ends with the program, as a status-bar module expects.
    m_ostrel->terminate();
    QVERIFY(m_ostrel->waitForFinished(kWait));
    QVERIFY(watch.waitForFinished(kWait));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
}

void TestInstance::secondStartWithArguments()
{
    startOstrel(false);
    // Options reach a running instance in three ways here: /DEBUG draws no complaint, while /s,
    // /nolog and /F are each named as not applying, spelled as typed and without their values. The
    // second start still exits with 0.
    const TRun second =
        run({u"/DEBUG"_s, u"/s"_s, u"10.0.0.9"_s, u"/nolog"_s, u"/F"_s, u"other.ini"_s});
    QCOMPARE(second.Status, 0);
    QCOMPARE(second.Err, QByteArray("Ostrel is already running; its window is brought forward.\n"
                                    "/s does not apply to the running Ostrel.\n"
                                    "/nolog does not apply to the running Ostrel.\n"
                                    "/F does not apply to the running Ostrel.\n"));
    // The running one goes on with its own server.
    QCOMPARE(run({u"--connect"_s}).Status, 0);
    QCOMPARE(status().value(QLatin1String("server")).toString(),
             QStringLiteral("127.0.0.1:") + m_server->portText());
}

void TestInstance::reconnectsAfterADrop()
{
    startOstrel(true);
    QCOMPARE(m_server->Connections, 1);
    // Counted before the drop, so the check below asks for exactly one more login, whatever the
    // first one sent.
    const qsizetype lists = m_server->Commands.count("LIST");
    // The gateway closes the connection without being asked.
    m_server->dropClient();
    // The first retry waits 1 s; disconnectEndsTheRetries() sees 2 s for the one after it.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(" - Reconnecting in 1 s\r\n"), kWait);
    // It logs in again as at start: the list, the locks and the link state.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Commands.count("LIST"), lists + 1, kWait);
    // A second LIST shows only that the login has begun; "down" shows that the link state has been
    // learned again.
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("link")).toString(),
                              QStringLiteral("down"), kWait);
    QVERIFY(log().contains(" - Socket Disconnected from Host.\r\n"));
}

void TestInstance::disconnectEndsTheRetries()
{
    startOstrel(true);
    // The gateway goes away: each retry finds nobody, and says so only in the panel and log.
    const quint16 port = m_server->port();
    // Closes the listening port along with the connection, so unlike dropClient() it makes the
    // retries fail as well.
    m_server.reset();
    // The 2 s delay comes after the 1 s retry has failed, so by now the program has tried at least
    // once and is waiting again.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(" - Reconnecting in 2 s\r\n"), kWait);
    QJsonObject waiting = status();
    QCOMPARE(waiting.value(QLatin1String("link")).toString(), QStringLiteral("reconnecting"));
    QVERIFY(waiting.contains(QLatin1String("reconnectIn")));

    const TRun disconnect = run({u"--disconnect"_s});
    QCOMPARE(disconnect.Status, 0);
    const QJsonObject after = status();
    QCOMPARE(after.value(QLatin1String("link")).toString(), QStringLiteral("not connected"));
    // Without the pending retry the key goes too: the user's request ends the waiting, not just
    // the connection.
    QVERIFY(!after.contains(QLatin1String("reconnectIn")));
    Q_UNUSED(port);
}

void TestInstance::busMethodsAndProperties()
{
    std::optional<QDBusConnection> privateBus;
    startPrivateBus(privateBus);
    if (QTest::currentTestFailed())
        return;
    if (!privateBus)
        QSKIP("needs dbus-daemon for a private session bus");
    QDBusConnection bus = *privateBus;

    startOstrel(false);
    const QString service = QStringLiteral("org.ostrel.Ostrel");
    const QString path = QStringLiteral("/org/ostrel/Ostrel");
    // The interface object below asks the service about itself when it is built, so the name must
    // be on the bus first.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(service), kWait);
    QDBusInterface ostrel(service, path, service, bus);
    // The methods reply when their outcome is known, which takes this process's own dial
    // server: the call waits with the event loop turning.
    auto call = [&](const QString& method, const QList<QVariant>& arguments = {}) {
        QDBusPendingCall pending = ostrel.asyncCallWithArgumentList(method, arguments);
        (void)QTest::qWaitFor([&] { return pending.isFinished(); }, kWait);
        return pending.reply();
    };
    QVERIFY(ostrel.isValid());
    // Reads the value afresh on each call, so it can be polled. The Get blocks this process, which
    // works as long as its answer does not depend on the dial server here. A failed read gives an
    // empty value that equals none of the expected ones.
    auto property = [&](const char* name) {
        QDBusInterface properties(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  bus);
        const QDBusReply<QDBusVariant> reply =
            properties.call(QStringLiteral("Get"), service, QLatin1String(name));
        return reply.isValid() ? reply.value().variant() : QVariant();
    };
    // Every change of the link is told with PropertiesChanged.
    QVERIFY(bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    // The interface is the one kept in the tree.
    QDBusInterface introspectable(service, path,
                                  QStringLiteral("org.freedesktop.DBus.Introspectable"), bus);
    const QDBusReply<QString> live = introspectable.call(QStringLiteral("Introspect"));
    QVERIFY(live.isValid());
    QFile kept(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/org.ostrel.Ostrel.xml"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Compared by members, since the live document also describes the standard interfaces and is
    // laid out differently.
    QCOMPARE(interfaceMembers(live.value().toUtf8()), interfaceMembers(kept.readAll()));
    QCOMPARE(property("Link").toString(), QStringLiteral("not connected"));

    const QDBusMessage connected = call(QStringLiteral("Connect"));
    QVERIFY2(connected.type() == QDBusMessage::ReplyMessage, qPrintable(connected.errorMessage()));
    QTRY_COMPARE_WITH_TIMEOUT(property("Link").toString(), QStringLiteral("down"), kWait);
    QCOMPARE(property("Connections").toStringList(), (QStringList{u"Office"_s, u"Broken"_s}));

    QVERIFY(call(QStringLiteral("Dial"), {QStringLiteral("Office")}).type() ==
            QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(property("Link").toString(), QStringLiteral("up"), kWait);
    // 3823 - 100 from the scripted TIME and CTIME replies: the bus gives seconds where the command
    // line prints 01:02:03.
    QTRY_COMPARE_WITH_TIMEOUT(property("OnlineSeconds").toInt(), 3723, kWait);
    QCOMPARE(property("Connection").toString(), QStringLiteral("Office"));
    QCOMPARE(property("Speed").toString(), QStringLiteral("64000"));

    // The same rule as every door: refused at once, with the reason.
    const QDBusMessage again = call(QStringLiteral("Dial"), {QStringLiteral("Office")});
    QCOMPARE(again.errorName(), QStringLiteral("org.ostrel.Ostrel.Error.AlreadyUp"));
    QCOMPARE(again.errorMessage(), QStringLiteral("The link is already up via Office."));

    // Replied once the link is seen down.
    QVERIFY(call(QStringLiteral("HangUp")).type() == QDBusMessage::ReplyMessage);
    // Compared once, without polling, to hold the method to its promise: the state must already be
    // right when the reply arrives.
    QCOMPARE(property("Link").toString(), QStringLiteral("down"));
    const QDBusMessage unknown = call(QStringLiteral("Dial"), {QStringLiteral("Nowhere")});
    QCOMPARE(unknown.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(unknown.errorName(), QStringLiteral("org.ostrel.Ostrel.Error.NoSuchConnection"));
    QVERIFY(call(QStringLiteral("Show")).type() == QDBusMessage::ReplyMessage);
    QVERIFY(call(QStringLiteral("Disconnect")).type() == QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(property("Link").toString(), QStringLiteral("not connected"), kWait);
    // Searches the whole history, because "up" has long been followed by other states when this is
    // asked. A signal without the property gives an empty value, which does not match.
    auto told = [this](const char* name, const QVariant& value) {
        for (const QVariantMap& change : m_changes) {
            if (change.value(QLatin1String(name)) == value)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(told("Link", QStringLiteral("up")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(told("Connection", QStringLiteral("Office")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(told("Link", QStringLiteral("not connected")), kWait);
}

// The first character of `text` that would reach a reader unescaped although the one rule
// escapes it (line ends apart, when `lineEnds` allows them); an empty string when none.
QString unescaped(const QString& text, bool lineEnds)
{
    // Goes by code points, so a character outside the basic plane is tested as one and not as two
    // surrogates.
    for (const uint code : text.toUcs4()) {
        if (lineEnds && code == '\n')
            continue;
        // Asks the program's own rule, so this check follows any change to it. A NUL is reported
        // as "U+0000", a right-to-left override as "U+202e".
        if (EscapedCharacter(code))
            return QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return {};
}

void TestInstance::serverTextIsEscapedEverywhere()
{
    // A connection named with a NUL, C1 controls that a terminal takes for OSC, ST and CSI,
    // DEL, the marks that reorder text and a line separator.
    const QByteArray name = QByteArray("Of\0fice\xc2\x9d"
                                       "0;PWNED\xc2\x9c\xc2\x9b"
                                       "41m\x7f"
                                       "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xe2\x80\xa8\xe2\x80\xae",
                                       38);
    const QString decoded = QString::fromUtf8(name);
    // Guards the test data: a replacement character would mean broken UTF-8, and the checks below
    // would then test something else. The 38 bytes decode to 26 characters.
    QVERIFY(!decoded.contains(QChar(0xfffd)));
    QCOMPARE(decoded.size(), 26);
    // The old responder is copied before it is replaced, and the new one passes on what it does
    // not answer itself. Calling through the server instead would make it call itself without end.
    // STAT says UP here whatever m_up holds.
    auto responder = m_server->Responder;
    m_server->Responder = [name, responder](const QByteArray& command) -> QByteArray {
        if (command == "STAT")
            return "UP:" + name + ":64000\nREADY\n";
        return responder(command);
    };
    std::optional<QDBusConnection> bus;
    startPrivateBus(bus);
    if (QTest::currentTestFailed())
        return;
    startOstrel(true);
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("link")).toString(),
                              QStringLiteral("up"), kWait);

    // JSON: every such character as \uXXXX, the value itself the server's.
    const TRun json = run({u"--status"_s, u"--json"_s});
    QCOMPARE(json.Status, 0);
    // Line ends are allowed, since they belong to the output's own layout.
    QCOMPARE(unescaped(QString::fromUtf8(json.Out), true), QString());
    // Escaping may change only how the value travels: once parsed, it must equal the server's
    // name, NUL included.
    QCOMPARE(QJsonDocument::fromJson(json.Out).object().value(QLatin1String("connection")),
             QJsonValue(decoded));
    // Text: as the log would write it.
    const TRun text = run({u"--status"_s});
    QCOMPARE(unescaped(QString::fromUtf8(text.Out), true), QString());
    // The expected text comes from the same function the program uses, so this checks that the
    // rule is applied here and not how it spells a character. The std::string carries its length,
    // so the NUL does not cut it short.
    const QByteArray shown = QByteArray::fromStdString(EscapedText(name.toStdString()));
    QVERIFY2(text.Out.contains("connection: " + shown + "\n"), text.Out.constData());

    // The skip stands after the command-line checks, so those still run where no dbus-daemon is
    // installed.
    if (!bus)
        QSKIP("needs dbus-daemon for a private session bus");
    const QString service = QStringLiteral("org.ostrel.Ostrel");
    const QString path = QStringLiteral("/org/ostrel/Ostrel");
    QTRY_VERIFY_WITH_TIMEOUT(bus->interface()->isServiceRegistered(service), kWait);
    QDBusInterface properties(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                              *bus);
    const QDBusReply<QDBusVariant> reply =
        properties.call(QStringLiteral("Get"), service, QStringLiteral("Connection"));
    QVERIFY(reply.isValid());
    // Whole, past the NUL, as the command line prints it.
    QCOMPARE(reply.value().variant().toString(), QString::fromLatin1(shown));
    // A call's error reply that names the connection: the same.
    QDBusInterface ostrel(service, path, service, *bus);
    // The link is already up, so the call is refused, and the refusal names the connection in its
    // text. That is the way for the server's name to get into an error reply.
    QDBusPendingCall pending = ostrel.asyncCall(QStringLiteral("Dial"), QString());
    QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, kWait));
    const QDBusMessage refused = pending.reply();
    QCOMPARE(refused.errorName(), QStringLiteral("org.ostrel.Ostrel.Error.AlreadyUp"));
    QCOMPARE(refused.errorMessage(),
             QStringLiteral("The link is already up via %1.").arg(QString::fromLatin1(shown)));
}

// A budget for the connection up: the time left in the status, as JSON and as text; the month's
// time online per connection on the bus, told when it changes.
void TestInstance::budgetInTheStatusAndMonthOnTheBus()
{
    // 600 minutes for Office: 600 * 60 = 36000 seconds, shown as 10:00:00 in the text. It must be
    // set before startOstrel() writes the settings file.
    m_userSettings = "UsageBudgets=600:Office\n";
    std::optional<QDBusConnection> bus;
    startPrivateBus(bus);
    if (QTest::currentTestFailed())
        return;
    startOstrel(true);
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("link")).toString(),
                              QStringLiteral("down"), kWait);
    const QString service = QStringLiteral("org.ostrel.Ostrel");
    const QString path = QStringLiteral("/org/ostrel/Ostrel");
    if (bus) {
        QTRY_VERIFY_WITH_TIMEOUT(bus->interface()->isServiceRegistered(service), kWait);
        // Connected while the link is still down, so the changes that follow the dial are all
        // seen.
        QVERIFY(bus->connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    }
    QCOMPARE(run({u"--dial"_s, u"Office"_s}).Status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("link")).toString(),
                              QStringLiteral("up"), kWait);
    // Up for an hour by the server's count when first seen: that hour is this month's.
    QJsonObject now;
    // Keeps the very status that passed, because the checks below compare its values with each
    // other. A second query could already have a different count.
    QTRY_VERIFY_WITH_TIMEOUT(
        (now = status()).value(QLatin1String("budgetUsedSeconds")).toInteger() > 0, kWait);
    QCOMPARE(now.value(QLatin1String("budgetSeconds")).toInteger(), 36000);
    const qint64 left = now.value(QLatin1String("budgetLeftSeconds")).toInteger();
    // What is left and what is used must add up to the budget: with 3723 seconds used, 32277 would
    // be left.
    QCOMPARE(left, 36000 - now.value(QLatin1String("budgetUsedSeconds")).toInteger());
    QVERIFY(left < 36000);
    const TRun text = run({u"--status"_s});
    // Only the fixed parts of the line are compared, as the time left depends on when the status
    // is taken.
    QVERIFY2(text.Out.contains("budget left: "), text.Out.constData());
    QVERIFY2(text.Out.contains(" of 10:00:00\n"), text.Out.constData());

    if (!bus)
        QSKIP("needs dbus-daemon for a private session bus");
    QDBusInterface properties(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                              *bus);
    // The map arrives as a raw D-Bus argument and has to be unpacked into its type here. A failed
    // read gives an empty map, in which Office counts 0, so the check below polls on.
    auto month = [&] {
        const QDBusReply<QDBusVariant> reply =
            properties.call(QStringLiteral("Get"), service, QStringLiteral("UsageMonthSeconds"));
        if (!reply.isValid())
            return QMap<QString, qlonglong>();
        QMap<QString, qlonglong> seconds;
        reply.value().variant().value<QDBusArgument>() >> seconds;
        return seconds;
    };
    QTRY_VERIFY_WITH_TIMEOUT(month().value(QStringLiteral("Office")) > 0, kWait);
    // Looks for the property's name alone; its value was checked through Get above.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_changes.cbegin(), m_changes.cend(),
                                         [](const QVariantMap& change) {
                                             return change.contains(
                                                 QLatin1String("UsageMonthSeconds"));
                                         }),
                             kWait);
}

void TestInstance::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList&)
{
    // The signal belongs to the standard Properties interface and names the interface concerned in
    // its first argument. Names in the invalidated list are ignored, so a property announced
    // without its value is not recorded.
    if (interface == QLatin1String("org.ostrel.Ostrel"))
        m_changes << changed;
}

// An event loop without a graphical application is enough: this process needs sockets, child
// processes and D-Bus, and the windows belong to the program it starts.
QTEST_GUILESS_MAIN(TestInstance)
#include "test_instance.moc"
