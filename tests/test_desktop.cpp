// The desktop around the window: the start at login, and the status bars' modules run as the
// bars run them against a running Ostrel, on 127.0.0.1.
#include "ScriptedServer.h"
#include "desktop/Autostart.h"
#include "desktop/NetworkWatcher.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// An upper limit in milliseconds, not a delay: the waits that take it return as soon as their
// condition holds, so a large value costs time only when something fails.
constexpr int kWait = 60000;
const QByteArray kEntry = "org.ostrel.Ostrel.desktop";

// A file that cannot be opened and an empty file both give an empty array. Callers compare the
// text with what they expect, so a missing file shows up there as a mismatch.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here returns from this helper alone: the test is marked as failed, but its caller
// goes on. The file is closed when `file` goes out of scope, so the text is on disk before the
// caller lets anything else read it.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

// A gateway with one connection that dials at once.
void gateway(ScriptedServer& server, bool& up)
{
    // The lambda refers to the caller's flag, not to a copy, so the flag must live as long as the
    // server can still answer. Each reply ends with a "READY" line.
    server.Responder = [&up](const QByteArray& command) -> QByteArray {
        if (command == "LIST")
            return "Connections:\nOffice\n1 connections\nREADY\n";
        if (command == "LINFO")
            return "0:0\nREADY\n";
        // Follows the flag at the moment of asking, so the first STAT after a dial already reports
        // the link as up.
        if (command == "STAT")
            return up ? "UP:Office:64000\nREADY\n" : "DOWN\nREADY\n";
        // The online time the tests expect is the difference of the next two replies: 3823 - 100 =
        // 3723 seconds, which is 1 * 3600 + 2 * 60 + 3, shown as 01:02:03. Changing one number
        // means changing the other or the expected texts.
        if (command == "TIME")
            return "100\nREADY\n";
        if (command == "CTIME")
            return "3823\nREADY\n";
        if (command == "DIAL:Office") {
            up = true;
            return "Connected to Office at 64000\nREADY\n";
        }
        // Other commands are acknowledged without any effect. Nothing here sets the flag back, so
        // once dialled the link stays up until startOstrel() resets it.
        return "READY\n";
    };
}

// The command line of an example module: its words, with the program's name standing for
// the built program. The examples run no shell for these.
QStringList moduleCommand(const QString& line)
{
    // A plain split at spaces: quotes are not understood, so an example whose arguments need
    // quoting would come out wrong. An empty line gives an empty list; the callers compare mid(1)
    // with the expected arguments before they use first(), so they stop before touching a missing
    // element.
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.first() == QLatin1String("ostrel"))
        words.first() = QStringLiteral(OSTREL_BINARY);
    return words;
}

// The value of `key` in an example file, on a line "key=value", "key = value" or
// "\"key\": \"value\",".
QString exampleValue(const QString& example, const QString& key)
{
    // Reads the example from the source tree, so the tests check the very file that users are
    // given.
    const QByteArray text = fileText(QStringLiteral(OSTREL_SOURCE_DIR) +
                                     QStringLiteral("/packaging/examples/") + example);
    for (const QByteArray& raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        // The comma has to go before the quotes are looked at, or a JSON value would not end with
        // its quote. For example, "exec": "ostrel --watch", loses the comma, splits at the colon
        // and then loses both pairs of quotes, leaving exec and ostrel --watch.
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        // The first separator splits the line, so a value may itself contain "=" or ":", but a key
        // may not.
        const qsizetype separator = line.indexOf(QRegularExpression(QStringLiteral("[=:]")));
        if (separator < 0)
            continue;
        QString name = line.left(separator).trimmed();
        QString value = line.mid(separator + 1).trimmed();
        // Quotes are taken off in pairs, so an unquoted value such as true stays as it is. The
        // size check keeps a lone quote from counting as both the opening and the closing one.
        for (QString* part : {&name, &value}) {
            if (part->size() >= 2 && part->startsWith(QLatin1Char('"')) &&
                part->endsWith(QLatin1Char('"')))
                *part = part->mid(1, part->size() - 2);
        }
        // The first match in the file wins, whatever section or nested object it stands in.
        if (name == key)
            return value;
    }
    // A missing file and a missing key both end here with a null string, which then fails the
    // caller's comparison.
    return {};
}

} // namespace

// Each test function, and each row of a data-driven one, runs between its own init() and
// cleanup(), so no files or processes carry over. The two module tests call startOstrel() first,
// then start the module and the short-lived clients in the same environment, so that they all use
// the same folders as the running Ostrel.
class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void autostartReadsTheDisk_data();
    void autostartReadsTheDisk();
    void autostartOnAndOff();
    void networkComesBack_data();
    void networkComesBack();
    void waybarModule();
    void i3blocksModule();

private:
    // Lies below the folder that init() passes on as XDG_CONFIG_HOME, and is valid only once
    // init() has made m_dir.
    QString autostartFolder() const { return m_dir->filePath(QStringLiteral("config/autostart")); }
    void startOstrel();
    // Runs the built program as a client and returns its exit code, or -1 if it crashed.
    int run(const QStringList& arguments);
    // Reads a module's standard output until `done` holds for what came so far.
    void readUntil(QProcess& module, QByteArray& out,
                   const std::function<bool(const QByteArray&)>& done);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedServer> m_server;
    // The link state behind the scripted STAT replies. The server's responder holds a reference to
    // it.
    bool m_up = false;
    // Handed to each process a test starts. The test process itself keeps its own environment.
    QProcessEnvironment m_env;
    // Stays null in the tests that need no running Ostrel; cleanup() allows for that.
    std::unique_ptr<QProcess> m_ostrel;
};

void TestDesktop::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("runtime")));
    // The XDG Base Directory specification demands a runtime folder that its owner alone can
    // access, so the mode is set explicitly rather than left to the umask.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env = QProcessEnvironment::systemEnvironment();
    // Lets the window be created without a display.
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->filePath(QStringLiteral("runtime")));
    // No bus: the user's must not see a test's instance.
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=/nonexistent"));
}

void TestDesktop::cleanup()
{
    // Ostrel ends before the server it is connected to is destroyed, so it does not see its
    // connection break while still running. This also runs after a failed test, so a polite
    // request comes first and a kill follows if it is ignored.
    if (m_ostrel) {
        m_ostrel->terminate();
        if (!m_ostrel->waitForFinished(kWait))
            m_ostrel->kill();
        m_ostrel.reset();
    }
    m_server.reset();
}

void TestDesktop::autostartReadsTheDisk_data()
{
    QTest::addColumn<QByteArray>("entry"); // the file's text; empty: no file
    QTest::addColumn<bool>("on");
    QTest::newRow("no entry") << QByteArray() << false;
    QTest::newRow("ours") << TAutostart::EntryText() << true;
    // The added key counts as part of the main group because EntryText() ends with a line break
    // and has no later group. A key added after some other group heading would mean something
    // else, as the row "hidden in another group only" shows.
    QTest::newRow("disabled by the user") << TAutostart::EntryText() + "Hidden=true\n" << false;
    QTest::newRow("disabled by a session's own settings")
        << TAutostart::EntryText().replace("X-GNOME-Autostart-enabled=true",
                                           "X-GNOME-Autostart-enabled=false")
        << false;
    // The same key under a different heading must not turn the entry off, so a search for the line
    // in the whole text would not do.
    QTest::newRow("hidden in another group only")
        << TAutostart::EntryText() + "[Desktop Action x]\nHidden=true\n"
        << true;
    // The entry lacks the X-GNOME-Autostart-enabled key, and a missing key counts as enabled.
    QTest::newRow("an entry written by hand")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=ostrel\n") << true;
}

void TestDesktop::autostartReadsTheDisk()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, on);
    QVERIFY(QDir().mkpath(autostartFolder()));
    const TAutostart autostart(autostartFolder());
    // The row with an empty text leaves the folder there but without the entry, which reads as
    // off.
    if (!entry.isEmpty())
        writeFile(autostart.Path(), entry);
    QCOMPARE(autostart.IsOn(), on);
}

void TestDesktop::autostartOnAndOff()
{
    QVERIFY(QDir().mkpath(autostartFolder()));
    // Somebody else's entries, one of them disabled, stay as they are.
    const QString other = autostartFolder() + QStringLiteral("/other.desktop");
    const QByteArray otherText = "[Desktop Entry]\nType=Application\nExec=other\nHidden=true\n";
    writeFile(other, otherText);
    // Set in the test process itself, because the TAutostart below runs here and not in a child.
    // It stays set afterwards; init() puts its own value over it in m_env for the processes of
    // later tests.
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    TAutostart autostart; // the folder the environment names
    QCOMPARE(autostart.Path(), autostartFolder() + QLatin1Char('/') + QLatin1String(kEntry));

    QString error;
    QVERIFY2(autostart.SetOn(true, &error), qPrintable(error));
    // Kept as the reference for the second time the start is turned on, further down.
    const QByteArray written = fileText(autostart.Path());
    QVERIFY(written.startsWith("[Desktop Entry]\n"));
    QVERIFY(written.contains("\nExec=ostrel\n"));
    QVERIFY(written.contains("\nX-GNOME-Autostart-enabled=true\n"));
    QVERIFY(!written.contains("Hidden"));
    QVERIFY(autostart.IsOn());

    // Turned on over an entry the user disabled: enabled again.
    writeFile(autostart.Path(), written + "Hidden=true\n");
    QVERIFY(!autostart.IsOn());
    QVERIFY(autostart.SetOn(true, &error));
    // Byte for byte the first text: the entry is written anew, and nothing of the user's change is
    // left behind.
    QCOMPARE(fileText(autostart.Path()), written);
    QVERIFY(autostart.IsOn());

    QVERIFY(autostart.SetOn(false, &error));
    QVERIFY(!QFile::exists(autostart.Path()));
    QVERIFY(!autostart.IsOn());
    // Off when already off is no failure.
    QVERIFY(autostart.SetOn(false, &error));
    // The other entry is the one file left, so turning the start off removed its own entry and
    // left no stray file.
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files), QStringList{u"other.desktop"_s});
    QCOMPARE(fileText(other), otherText);
}

void TestDesktop::networkComesBack_data()
{
    // NetworkManager's states, one after another, and how often the network is told to be back.
    QTest::addColumn<QList<uint>>("states");
    QTest::addColumn<int>("back");
    // The network is back when a state of 50 or more that the watcher knows follows a lost one.
    // Here 20 loses it and 50 brings it back, which makes one signal.
    QTest::newRow("disconnected, then the local network") << QList<uint>{20, 50} << 1;
    QTest::newRow("disconnected, then a site") << QList<uint>{20, 60} << 1;
    // 40 lies between lost and reachable and gives no signal; the one signal comes at 70.
    QTest::newRow("connecting is not reachable yet") << QList<uint>{20, 40, 70} << 1;
    QTest::newRow("asleep, then online") << QList<uint>{10, 70} << 1;
    // Moving between connected states is no return, because nothing was lost before.
    QTest::newRow("online all along") << QList<uint>{70, 60, 50} << 0;
    // The first 70 follows no loss and does not count. 30 then 70 makes one, and 20 then 50 makes
    // two.
    QTest::newRow("lost twice") << QList<uint>{70, 30, 70, 20, 50} << 2;
    // After the loss at 20, neither 65 nor 1000 brings the network back, although both are above
    // 50. Comparing with a threshold alone would fail this row.
    QTest::newRow("states it does not know") << QList<uint>{20, 0, 65, 1000} << 0;
}

void TestDesktop::networkComesBack()
{
    QFETCH(QList<uint>, states);
    QFETCH(int, back);
    // A new watcher for each row, since what it remembers of the last state decides whether the
    // next one is a return. The states are passed in directly, so no NetworkManager or bus is
    // needed.
    TNetworkWatcher watcher;
    QSignalSpy told(&watcher, &TNetworkWatcher::NetworkBack);
    for (const uint state : states)
        watcher.NetworkManagerState(state);
    // Read without running an event loop, so the signal has to be emitted from within the call.
    QCOMPARE(told.size(), back);
}

void TestDesktop::startOstrel()
{
    // The flag is reset and the server made before the settings are written, because the port
    // number goes into the file and onto the command line.
    m_up = false;
    m_server = std::make_unique<ScriptedServer>();
    gateway(*m_server, m_up);
    const QString ini = m_dir->filePath(QStringLiteral("ostrel.ini"));
    writeFile(ini, "[MAIN]\nServer=127.0.0.1\nPort=" + m_server->portText().toLatin1() +
                       "\n[USER]\nAutoConnect=1\nRedial=0\n");
    m_ostrel = std::make_unique<QProcess>();
    m_ostrel->setProcessEnvironment(m_env);
    m_ostrel->start(QStringLiteral(OSTREL_BINARY), QStringList{u"/s"_s, u"127.0.0.1"_s, u"/p"_s,
                                                               m_server->portText(), u"/f"_s, ini});
    QVERIFY(m_ostrel->waitForStarted(kWait));
    // Each try starts a new client process; it succeeds once the running instance answers it.
    QTRY_VERIFY_WITH_TIMEOUT(run({u"--status"_s}) == 0, kWait);
    // The STAT shows that Ostrel has connected to the scripted server and got as far as asking for
    // the link's state.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->Commands.contains("STAT"), kWait);
}

int TestDesktop::run(const QStringList& arguments)
{
    QProcess client;
    client.setProcessEnvironment(m_env);
    client.start(QStringLiteral(OSTREL_BINARY), arguments);
    // The scripted server, in this process, answers while the client runs.
    if (client.state() != QProcess::NotRunning) {
        // An event loop and not waitForFinished(), which would block this thread: the server could
        // not answer Ostrel, and a client waiting for the outcome would hang.
        QEventLoop loop;
        connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // -1 keeps a crash apart from the exit codes the tests compare with, 0 above all.
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
}

void TestDesktop::readUntil(QProcess& module, QByteArray& out,
                            const std::function<bool(const QByteArray&)>& done)
{
    // Each try adds the new output to `out`, so `done` sees the whole text, including what earlier
    // calls with the same array collected. Text awaited by a later call must therefore not have
    // appeared before. A module that has ended stops the wait early.
    QTRY_VERIFY_WITH_TIMEOUT(done(out += module.readAllStandardOutput()) ||
                                 module.state() == QProcess::NotRunning,
                             kWait);
    // Picks up what the module wrote between the last read and its end; the check below then
    // decides on the whole text.
    out += module.readAllStandardOutput();
    QVERIFY2(done(out), out.constData());
}

void TestDesktop::waybarModule()
{
    startOstrel();
    // The example as waybar runs it: JSON, escaped by the bar, no jq.
    QCOMPARE(exampleValue(QStringLiteral("waybar-config.jsonc"), QStringLiteral("return-type")),
             QStringLiteral("json"));
    QCOMPARE(exampleValue(QStringLiteral("waybar-config.jsonc"), QStringLiteral("escape")),
             QStringLiteral("true"));
    const QStringList command =
        moduleCommand(exampleValue(QStringLiteral("waybar-config.jsonc"), QStringLiteral("exec")));
    QCOMPARE(command.mid(1), (QStringList{u"--watch"_s, u"--json"_s}));
    QProcess module;
    module.setProcessEnvironment(m_env);
    module.start(command.first(), command.mid(1));
    QVERIFY(module.waitForStarted(kWait));
    QByteArray out;
    readUntil(module, out,
              [](const QByteArray& text) { return text.contains(R"("class":"down")"); });
    // A failed check inside readUntil() leaves only that function, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    // The dial comes from a separate client, so the running module has to learn of the change from
    // Ostrel.
    QCOMPARE(run({u"--dial"_s, u"Office"_s}), 0);
    // The online time needs the TIME and CTIME replies, so waiting for it lets the link-up details
    // arrive before the module is stopped.
    readUntil(module, out,
              [](const QByteArray& text) { return text.contains(R"("online":"01:02:03")"); });
    if (QTest::currentTestFailed())
        return;
    module.terminate();
    module.waitForFinished(kWait);

    // Waybar's format: one JSON object a line with u"text"_s, u"tooltip"_s and u"class"_s (a word).
    const QStringList classes{u"up"_s,         u"down"_s,    u"not-connected"_s,
                              u"connecting"_s, u"dialing"_s, u"reconnecting"_s};
    QByteArrayList lines = out.split('\n');
    // The output ends with a line break, which leaves an empty piece after the split that is no
    // JSON.
    lines.removeAll(QByteArray());
    // At least one line for the link down and one for the link up.
    QVERIFY(lines.size() >= 2);
    for (const QByteArray& line : lines) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        QVERIFY2(object.value(QLatin1String("text")).isString(), line.constData());
        // A missing key also reads as an empty string, so this covers absence as well as
        // emptiness.
        QVERIFY2(!object.value(QLatin1String("tooltip")).toString().isEmpty(), line.constData());
        QVERIFY2(classes.contains(object.value(QLatin1String("class")).toString()),
                 line.constData());
    }
    const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
    QCOMPARE(last.value(QLatin1String("class")).toString(), QStringLiteral("up"));
    QCOMPARE(last.value(QLatin1String("text")).toString(), QStringLiteral("up: Office"));
    QVERIFY(last.value(QLatin1String("tooltip")).toString().contains(QLatin1String("Office")));
}

void TestDesktop::i3blocksModule()
{
    startOstrel();
    QCOMPARE(exampleValue(QStringLiteral("i3blocks.conf"), QStringLiteral("interval")),
             QStringLiteral("persist"));
    const QStringList command =
        moduleCommand(exampleValue(QStringLiteral("i3blocks.conf"), QStringLiteral("command")));
    QCOMPARE(command.mid(1), QStringList{u"--watch"_s});

    // A persistent block shows each line as the block's whole text: one line a change, plain.
    QProcess module;
    module.setProcessEnvironment(m_env);
    module.start(command.first(), command.mid(1));
    QVERIFY(module.waitForStarted(kWait));
    QByteArray out;
    // The line break is part of the text looked for, so that a half-written line does not end the
    // wait.
    readUntil(module, out, [](const QByteArray& text) { return text.contains("down\n"); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run({u"--dial"_s, u"Office"_s}), 0);
    readUntil(module, out, [](const QByteArray& text) { return text.contains("01:02:03\n"); });
    if (QTest::currentTestFailed())
        return;
    module.terminate();
    module.waitForFinished(kWait);
    QByteArrayList lines = out.split('\n');
    lines.removeAll(QByteArray());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(!lines[i].contains('<') && !lines[i].contains('\r'), lines[i].constData());
        // Only neighbours are compared: the same text may come back after a different one in
        // between.
        if (i > 0)
            QVERIFY2(lines[i] != lines[i - 1], "a line repeated without a change");
    }
    QCOMPARE(lines.last(), QByteArray("up | Office | 64000 | 01:02:03"));

    // i3blocks itself, headless: it prints the i3bar protocol on standard output.
    const QString i3blocks = QStandardPaths::findExecutable(QStringLiteral("i3blocks"));
    // A skip ends the function here, after the checks of the module itself; cleanup() still runs.
    if (i3blocks.isEmpty())
        QSKIP("the block's output was checked; running i3blocks itself needs i3blocks");
    const QString config = m_dir->filePath(QStringLiteral("i3blocks.conf"));
    // The test's own configuration rather than the example, because the command has to name the
    // built program by its path.
    writeFile(config, "[ostrel]\ncommand=" + QByteArray(OSTREL_BINARY) +
                          " --watch\ninterval=persist\nmarkup=none\n");
    QProcess bar;
    bar.setProcessEnvironment(m_env);
    bar.start(i3blocks, {QStringLiteral("-c"), config});
    QVERIFY(bar.waitForStarted(kWait));
    QByteArray shown;
    // No second dial is needed: the link is still up from the first half of the test, so a new
    // watcher reports it from the start.
    readUntil(bar, shown, [](const QByteArray& text) {
        return text.contains("up | Office | 64000 | 01:02:03");
    });
    if (QTest::currentTestFailed())
        return;
    // The bar outlives a polite request while its block runs; its block ends with Ostrel.
    bar.terminate();
    // A short limit in place of kWait, since the bar is expected to ignore the request and would
    // otherwise hold the test up for a minute.
    if (!bar.waitForFinished(5000))
        bar.kill();
    bar.waitForFinished(kWait);
    // The header, the endless array, then one array of blocks per change.
    QVERIFY2(shown.startsWith("{\"version\":1"), shown.constData());
    // Ends up as the last matching line; earlier ones are overwritten.
    QByteArray block;
    for (const QByteArray& line : shown.split('\n')) {
        if (line.contains("up | Office | 64000 | 01:02:03"))
            block = line;
    }
    // In the i3bar protocol the arrays are elements of one endless array, so a later one has a
    // comma in front that must go before it can be parsed alone.
    if (block.startsWith(','))
        block.remove(0, 1);
    QJsonParseError error;
    const QJsonDocument blocks = QJsonDocument::fromJson(block, &error);
    QVERIFY2(error.error == QJsonParseError::NoError && blocks.isArray(), block.constData());
    // Found by the name i3blocks takes from the section heading [ostrel] in the configuration
    // written above.
    QJsonObject ours;
    for (const QJsonValue& each : blocks.array()) {
        if (each.toObject().value(QLatin1String("name")).toString() == QLatin1String("ostrel"))
            ours = each.toObject();
    }
    QVERIFY2(!ours.isEmpty(), block.constData());
    QCOMPARE(ours.value(QLatin1String("full_text")).toString(),
             QStringLiteral("up | Office | 64000 | 01:02:03"));
    QCOMPARE(ours.value(QLatin1String("markup")).toString(), QStringLiteral("none"));
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
