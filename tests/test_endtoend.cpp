// The built ostrel, headless, against the built dialsim: start-up from a settings file, login,
// list, automatic dial with retries, the poll, a hang-up seen through the poll, and SIGTERM.
#include "common/Common.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, as a ceiling for steps that separate processes take; the waiting checks go on as
// soon as their condition holds.
constexpr int kWait = 60000;

// A file that is missing or cannot be opened gives an empty array, so callers can poll for one
// that another process has still to write.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines of a log that contain `text`.
int count(const QByteArray& log, const QByteArray& text)
{
    // Counts occurrences: a text found twice in one line counts as 2.
    return static_cast<int>(log.count(text));
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void fullSession();
    void secondInstanceEndsAndLeavesTheFirstAlone();
};

void TestEndToEnd::fullSession()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QProcess dialsim;
    // Merged so that readAll() on the process returns what dialsim writes to either stream.
    dialsim.setProcessChannelMode(QProcess::MergedChannels);
    const QString portFile = dir.filePath(QStringLiteral("port"));
    // Port 0 lets the system pick a free port, which dialsim then reports through the port file.
    // With two failing dials and Redial=3 in the settings below, the third attempt is the one that
    // gets through.
    dialsim.start(QStringLiteral(DIALSIM_BINARY),
                  {u"--port"_s, u"0"_s, u"--port-file"_s, portFile, u"--user"_s, u"ann:s3cret"_s,
                   u"--fail-dials"_s, u"2"_s, u"--fail-text"_s, u"no answer from %1"_s,
                   u"--dial-seconds"_s, u"0.2"_s});
    QVERIFY(dialsim.waitForStarted(kWait));
    // A started process is not enough: the port is unknown until the file has text in it.
    QTRY_VERIFY_WITH_TIMEOUT(!readFile(portFile).trimmed().isEmpty(), kWait);
    const QByteArray port = readFile(portFile).trimmed();
    QByteArray serverLog;
    // readAll() hands over each byte once, so the output is kept in serverLog and later checks can
    // look back over the whole session. Waiting checks call server() to fetch more; plain ones use
    // what is already there.
    auto server = [&] {
        serverLog += dialsim.readAll();
        return serverLog;
    };

    std::string password = "s3cret";
    // Changes the string in place. The result goes into the settings file and is compared with the
    // saved file at the end.
    ScramblePassword(password);
    const QString ini = dir.filePath(QStringLiteral("ostrel.ini"));
    {
        // The enclosing block closes the file, and so writes it out, before Ostrel is started on
        // it.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // AutoConnect and AutoDial start the session without a hand at the window, and
        // DefaultConn=0 leads to Office ISDN.
        file.write("[MAIN]\nServer=127.0.0.1\nPort=" + port +
                   "\n[USER]\nAutoConnect=1\nAutoDial=1\nUseAuth=1\nSavePass=1\nUsername=ann\n"
                   "Passwd=" +
                   QByteArray::fromStdString(password) + "\nDefaultConn=0\nRedial=3\n");
    }

    QProcess ostrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Instances meet in the (temporary) state folder, not at a running Ostrel of the user's.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    // This is why the log is read from state/ostrel/ostrel.log below.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    ostrel.setProcessEnvironment(environment);
    ostrel.start(QStringLiteral(OSTREL_BINARY), {u"/f"_s, ini});
    QVERIFY(ostrel.waitForStarted(kWait));

    // Login, the list, and the automatic dial: two failures, then the link comes up.
    QTRY_VERIFY_WITH_TIMEOUT(server().contains("connected to Office ISDN"), kWait);
    QVERIFY(serverLog.contains("login of 'ann' accepted"));
    QCOMPARE(count(serverLog, "dial of Office ISDN failed"), 2);
    // Two failed attempts and the one that succeeded.
    QCOMPARE(count(serverLog, "dialing Office ISDN"), 3);

    // The poll asks the link state and the time online every two seconds.
    const int polled = count(serverLog, "<- CTIME");
    QTRY_VERIFY_WITH_TIMEOUT(count(server(), "<- CTIME") >= polled + 2, kWait);

    // Someone hangs up: the poll sees the link down and the pending dial makes it again.
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(other.waitForConnected(kWait));
    // A second client logs in as the same user and hangs up. Its replies are not read, since the
    // server's log shows the effect.
    other.write("USER:ann\r\nPASS:s3cret\r\nAUTH\r\nKILL\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(server().contains("hung up Office ISDN"), kWait);
    // The first link and the one made again after the hang-up.
    QTRY_COMPARE_WITH_TIMEOUT(count(server(), "connected to Office ISDN"), 2, kWait);
    other.disconnectFromHost();

    // On Unix this sends SIGTERM. A normal exit with code 0 shows that Ostrel ended by itself and
    // was not killed by the signal. Its log and settings are read only after it has finished, when
    // both are complete.
    ostrel.terminate();
    QVERIFY(ostrel.waitForFinished(kWait));
    QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ostrel.exitCode(), 0);
    dialsim.terminate();
    dialsim.waitForFinished(kWait);

    const QByteArray log = readFile(dir.filePath(QStringLiteral("state/ostrel/ostrel.log")));
    // The texts begin at the " - " inside a line, which leaves what stands before it open, and run
    // to the "\r\n", so nothing may follow them.
    for (const QByteArray& line :
         {QByteArray(" - --------------------------\r\n"), QByteArray(" - Ostrel Started\r\n"),
          " - Trying to connect to: 127.0.0.1 on port " + port + "\r\n",
          QByteArray(" - Socket connected to server.\r\n"), QByteArray(" - CMD: USER:ann\r\n"),
          QByteArray(" - CMD: PASSWORD (not logged)\r\n"), QByteArray(" - READ: AUTHORIZED\r\n"),
          QByteArray(" - CMD: LIST\r\n"), QByteArray(" - READ: Office ISDN\r\n"),
          QByteArray(" - CMD: LINFO\r\n")})
        QVERIFY2(log.contains(line), line.constData());
    // Three dials at the start, two of them failing, and one after the hang-up make 4, of which 2
    // connected.
    QCOMPARE(count(log, " - CMD: DIAL:Office ISDN\r\n"), 4);
    QCOMPARE(count(log, " - READ: no answer from Office ISDN\r\n"), 2);
    QCOMPARE(count(log, " - READ: Connected to Office ISDN at 64000\r\n"), 2);
    QVERIFY(!log.contains("s3cret"));
    // The poll did run, as the server's log showed, but its commands leave no CMD line here.
    QVERIFY(!log.contains("CMD: STAT") && !log.contains("CMD: CTIME"));
    QVERIFY(log.endsWith(" - Socket Disconnected from Host.\r\n"));

    const QByteArray saved = readFile(ini);
    // POS-Width was not in the file written above, so finding it shows that Ostrel saved the file
    // itself.
    for (const QByteArray& value :
         {QByteArray("Server=127.0.0.1\n"), "Port=" + port + "\n", QByteArray("Username=ann\n"),
          QByteArray("AutoDial=1\n"), QByteArray("SavePass=1\n"), QByteArray("POS-Width=")})
        QVERIFY2(saved.contains(value), value.constData());
    QVERIFY(saved.contains("Passwd=" + QByteArray::fromStdString(password) + "\n"));
    QVERIFY(!saved.contains("s3cret"));
}

void TestEndToEnd::secondInstanceEndsAndLeavesTheFirstAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QTcpServer server; // never dialed: no settings ask for a connection
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Both processes get the same arguments and environment, and so the same state folder, where
    // the second finds the first.
    const QStringList arguments{u"/s"_s, u"127.0.0.1"_s, u"/p"_s,
                                QString::number(server.serverPort())};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Instances meet in the (temporary) state folder, not at a running Ostrel of the user's.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    const QString logPath = dir.filePath(QStringLiteral("state/ostrel/ostrel.log"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(OSTREL_BINARY), arguments);
    QVERIFY(first.waitForStarted(kWait));
    // The second may start only when the first is up, or it would be left to chance which of them
    // ends.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logPath).contains(" - Ostrel Started\r\n"), kWait);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(OSTREL_BINARY), arguments);
    // Nothing asks the second to end; it has to leave by itself.
    QVERIFY(second.waitForFinished(kWait));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("already running"));

    // The first runs on, and its log was neither trimmed nor written by the second.
    QCOMPARE(first.state(), QProcess::Running);
    // A start logged by the second would make this 2, and a log begun anew could make it 0.
    QCOMPARE(count(readFile(logPath), " - Ostrel Started\r\n"), 1);
    first.terminate();
    QVERIFY(first.waitForFinished(kWait));
    QCOMPARE(first.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
