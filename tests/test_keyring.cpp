// The password in a real desktop keyring: gnome-keyring-daemon's Secret Service on a private
// session bus, unlocked from a pipe, both started here. Each keyring request runs in
// keyring_probe, a process of its own, so that every case starts with a fresh connection to
// the service and a move can be killed half-way.
#include "common/Common.h"
#include "settings/Settings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One upper limit in milliseconds for the waits on processes and for the polled checks. A wait
// returns as soon as its event comes, so the full 60 s pass only when something hangs.
constexpr int kWait = 60000;
// Enough of a probe's standard error to show a sanitizer's report.
constexpr qsizetype kMaxErrors = 8000;
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
// The collection that lockedKeyring() locks. The daemon's --unlock start in startKeyring() makes
// it.
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");
// Keep this to plain printable ASCII: it goes to the probe through fromLatin1(), and readable()
// output is searched for these exact bytes. A character that a store writes in another form would
// let the "not in the file" checks pass without proving anything.
const QByteArray kPassword = "s3cret-Pa55";
// Has to agree with the user, server and port of annAt2240(). itemIsNamedForPeople() uses it
// twice, as the attribute value to search for and as the label it expects.
const QString kLabel = QStringLiteral("Ostrel: ann on 127.0.0.1:2240");

// A session bus that starts nothing on request: a service that is not running is missing.
const char kBusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=@DIR@</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// What one run of the probe printed.
struct TProbeRun
{
    // Standard output cut at the newlines, without empty lines. A probe that printed nothing
    // leaves the list empty, which is why callers use value(0) or test for it before first().
    QByteArrayList Lines;
    // It ran to its end with status 0: not killed, crashed or stopped by a sanitizer's report.
    bool Ended = false;
    // Its standard error, the start of it, for the failure message.
    QByteArray Errors;

    // What it said, and why it stopped when it did not end.
    QByteArray Told() const { return Lines.join('|') + (Ended ? QByteArray() : "\n" + Errors); }
    // Matches the start of a line only, so "moved" is found whatever follows it on that line.
    bool Has(const QByteArray& prefix) const
    {
        for (const QByteArray& line : Lines) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }
};

// The record the cases start from. Without savePass the password is empty too, so nothing can
// reach the file by way of Save(). With keep the record claims that the keyring has the password,
// but the item itself has to be written by a separate probe run.
TSettings annAt2240(bool savePass, bool keep)
{
    TSettings settings;
    settings.Server = "127.0.0.1";
    settings.Port = "2240";
    settings.UseAuth = true;
    settings.SavePass = savePass;
    settings.Username = "ann";
    settings.Password = savePass ? kPassword.toStdString() : std::string();
    settings.Redial = 5;
    settings.KeepInKeyring = keep;
    // A record that starts in the keyring holds no password in the file.
    settings.KeyringHolds = keep;
    return settings;
}

// ScramblePassword() works in place, so it gets a copy and kPassword stays as it is. moves()
// searches the files for this form beside the clear one.
QByteArray scrambled()
{
    std::string text = kPassword.toStdString();
    ScramblePassword(text);
    return QByteArray::fromStdString(text);
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so each row has a directory, a bus and
// an environment of its own. The keyring is not part of init(): a case calls startKeyring()
// itself, and leaving that out is how the "no service" rows are made.
class TestKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void jobs_data();
    void jobs();
    void itemIsNamedForPeople();
    void lockedKeyring();
    void moves_data();
    void moves();
    void killedDuringMove_data();
    void killedDuringMove();
    void loginWithTheKeyring_data();
    void loginWithTheKeyring();

private:
    void startKeyring();
    void stopKeyring();
    TProbeRun probe(const QStringList& arguments);
    // The settings file as given to the probe, and the files that hold it.
    QString fileArgument(const QString& store) const;
    QStringList settingsFiles(const QString& store) const;
    void seed(const QString& store, const TSettings& settings);
    // What a load of the file finds: the password, when the file holds one.
    std::optional<QByteArray> filePassword(const QString& store);
    // Empty for every answer but a successful read, so a locked or missing service looks the same
    // as a missing item. A case that must tell these apart compares the probe's status line
    // instead.
    std::optional<QByteArray> keyringPassword(const QString& user = QStringLiteral("ann"));
    // `strings` of the files, or their bytes where the tool is missing.
    QByteArray readable(const QString& store) const;

    QString m_keyringDaemon;
    QString m_busDaemon;
    // Holds the bus socket, the keyring's data and the settings files, so cleanup() removes it
    // only after both daemons have ended.
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    // The environment for the keyring daemon, the probe and the program under test. It leads them
    // to the private bus and to directories below m_dir; a process started without it would reach
    // the session of whoever runs the test.
    QProcessEnvironment m_env;
};

// A skip in here skips the whole class, so on a machine without either daemon no case runs and
// none fails.
void TestKeyring::initTestCase()
{
    m_keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    m_busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (m_keyringDaemon.isEmpty())
        QSKIP("needs gnome-keyring-daemon (Debian: gnome-keyring) for a real Secret Service");
    if (m_busDaemon.isEmpty())
        QSKIP("needs dbus-daemon for a private session bus");
    // QtDBus can only marshal these two types once they are registered. The direct calls to
    // SearchItems and Lock pass them as arguments.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

void TestKeyring::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QDir dir(m_dir->path());
    // config/ostrel is made up front because it is the folder that the registry store is opened
    // on.
    for (const char* sub : {"bus", "data", "config/ostrel", "home", "runtime"})
        QVERIFY(dir.mkpath(QLatin1String(sub)));
    // A runtime directory is meant to be open to its owner alone (mode 0700), and programs may
    // refuse one that others can enter.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The bus makes its socket inside the directory put in for @DIR@, so buses of different rows
    // or of parallel runs do not meet.
    config.write(QByteArray(kBusConfig).replace("@DIR@", dir.filePath(u"bus"_s).toUtf8()));
    // Closing flushes the buffered text; the daemon started next has to find the whole file.
    config.close();

    // With --nofork the daemon stays the child that m_bus controls, so terminate() in cleanup()
    // reaches it. The address goes to standard output, where the loop below picks it up.
    m_bus.start(m_busDaemon, {QStringLiteral("--config-file=") + config.fileName(),
                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted(kWait));
    // Output may arrive in pieces, so this waits for a whole line. It also ends on a timeout or
    // when the daemon exits; the address is then empty and the check below fails the case.
    while (!m_bus.canReadLine() && m_bus.waitForReadyRead(kWait)) {
    }
    m_address = QString::fromUtf8(m_bus.readLine().trimmed());
    QVERIFY2(!m_address.isEmpty(), "the bus printed no address");

    // Starts from the real environment, so that PATH and the like still work, and then replaces
    // whatever would lead to the user's own session.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    m_env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    // A desktop that is none in particular: the Secret Service, not a wallet.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_KEYRING_CONTROL", "DISPLAY", "WAYLAND_DISPLAY"})
        m_env.remove(QLatin1String(name));
    // The test's own connection, apart from those of the probes. Other methods get it back by this
    // name, and cleanup() has to drop it so that the next row can use the name for a new bus.
    QDBusConnection::connectToBus(m_address, QStringLiteral("keyring-test"));
    QVERIFY(QDBusConnection(QStringLiteral("keyring-test")).isConnected());
}

// Runs after a failed row too. The order matters: the keyring goes while its bus is still there,
// then the test's connection, then the bus, and last the directory they all used.
void TestKeyring::cleanup()
{
    stopKeyring();
    QDBusConnection::disconnectFromBus(QStringLiteral("keyring-test"));
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(kWait);
    }
    m_dir.reset();
}

// Starts the daemon and returns once its service can be called. init() must have run, since the
// bus address and the data directory come from m_env.
void TestKeyring::startKeyring()
{
    m_keyring.setProcessEnvironment(m_env);
    // In the foreground the daemon remains a child of m_keyring, which stopKeyring() relies on to
    // end it.
    m_keyring.start(m_keyringDaemon,
                    {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                     QStringLiteral("--unlock")});
    QVERIFY(m_keyring.waitForStarted(kWait));
    // The login keyring's password, from a pipe: it is made and unlocked with it.
    m_keyring.write("keyring-test-password");
    // The end of the input marks the end of the password; without it the daemon would go on
    // waiting for more.
    m_keyring.closeWriteChannel();
    QDBusConnection bus(QStringLiteral("keyring-test"));
    // A started process is not yet a service. This bus starts nothing on request, so a probe that
    // ran before the name is registered would report that there is no service.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(kSecrets), kWait);
}

// Does nothing when no keyring runs, so moves() can stop it early and cleanup() can call this
// again.
void TestKeyring::stopKeyring()
{
    if (m_keyring.state() == QProcess::NotRunning)
        return;
    m_keyring.terminate();
    // Asks first and kills only when the daemon does not end in time. The last wait collects the
    // killed process, and returns at once when it had already ended.
    if (!m_keyring.waitForFinished(kWait))
        m_keyring.kill();
    m_keyring.waitForFinished(kWait);
}

// Runs the probe once and waits for its end. It does not fail the case by itself: callers judge
// the result, and pass Told() as the message.
TProbeRun TestKeyring::probe(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(QStringLiteral(KEYRING_PROBE), arguments);
    TProbeRun run;
    // A probe that cannot start or hangs is reported as a run with no lines and Ended still false,
    // after it has been killed, so it cannot touch the keyring or the files later in the case.
    if (!process.waitForStarted(kWait) || !process.waitForFinished(kWait)) {
        process.kill();
        process.waitForFinished(kWait);
        run.Errors = "the probe did not finish in time";
        return run;
    }
    // The exit code means something only after a normal exit, so both are needed: a crash must not
    // pass as status 0.
    run.Ended = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.Errors = process.readAllStandardError().left(kMaxErrors);
    run.Lines = process.readAllStandardOutput().split('\n');
    // Output "status Done\n" splits into "status Done" and an empty piece. Dropping the empty ones
    // lets size(), last() and isEmpty() count real lines.
    run.Lines.removeAll(QByteArray());
    return run;
}

// For the registry the probe gets the bare word and no path. seed() and filePassword() open
// config/ostrel directly, which lies below the XDG_CONFIG_HOME that m_env sets for the probe.
QString TestKeyring::fileArgument(const QString& store) const
{
    return store == QLatin1String("registry") ? store : m_dir->filePath(QStringLiteral("o.ini"));
}

// The registry store is spread over two files, and a check that the password is absent has to
// cover both.
QStringList TestKeyring::settingsFiles(const QString& store) const
{
    if (store != QLatin1String("registry"))
        return {fileArgument(store)};
    return {m_dir->filePath(QStringLiteral("config/ostrel/user.reg")),
            m_dir->filePath(QStringLiteral("config/ostrel/machine.reg"))};
}

// Writes with the program's own store code in the test process, so the file has the form a real
// save gives it. No keyring is involved here.
void TestKeyring::seed(const QString& store, const TSettings& settings)
{
    auto target = store == QLatin1String("registry")
                      ? MakeRegistryStore(m_dir->filePath(u"config/ostrel"_s).toStdString())
                      : MakeIniStore(fileArgument(store).toStdString());
    target->Save(settings);
}

// Opens a new store on each call, so it sees what a probe has just written. An incomplete load, a
// password that was not read and an empty one all give no value.
std::optional<QByteArray> TestKeyring::filePassword(const QString& store)
{
    auto source = store == QLatin1String("registry")
                      ? MakeRegistryStore(m_dir->filePath(u"config/ostrel"_s).toStdString())
                      : MakeIniStore(fileArgument(store).toStdString());
    TSettings settings;
    const TLoadResult loaded = source->Load(settings);
    if (!loaded.Complete() || !loaded.PasswordRead || settings.Password.empty())
        return std::nullopt;
    return QByteArray::fromStdString(settings.Password);
}

// Reads in a new probe process, so the answer comes from the service and not from anything an
// earlier step remembered. Server and port are fixed to those of annAt2240();
// loginWithTheKeyring(), which has a port of its own, cannot use it.
std::optional<QByteArray> TestKeyring::keyringPassword(const QString& user)
{
    const TProbeRun run = probe({u"read"_s, user, u"127.0.0.1"_s, u"2240"_s});
    for (const QByteArray& line : run.Lines) {
        // The prefix with its last space is 12 characters long, so "status Done s3cret-Pa55" gives
        // "s3cret-Pa55". A bare "status Done" does not match.
        if (line.startsWith("status Done "))
            return line.mid(12);
    }
    return std::nullopt;
}

QByteArray TestKeyring::readable(const QString& store) const
{
    QByteArray text;
    const QString strings = QStandardPaths::findExecutable(QStringLiteral("strings"));
    // A file that does not exist adds nothing, so a store that wrote only one of its files still
    // works.
    for (const QString& file : settingsFiles(store)) {
        if (strings.isEmpty()) {
            QFile bytes(file);
            if (bytes.open(QIODevice::ReadOnly))
                text += bytes.readAll();
            continue;
        }
        QProcess run;
        // Three characters is the shortest run to report because moves() looks for "ann"; the
        // tool's usual minimum of four would drop it where it stands alone. -a scans the whole
        // file.
        run.start(strings, {QStringLiteral("-a"), QStringLiteral("-n"), QStringLiteral("3"), file});
        run.waitForFinished(kWait);
        text += run.readAllStandardOutput();
    }
    return text;
}

void TestKeyring::jobs_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("before"); // a probe run first
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QByteArray>("answer"); // the first line
    QTest::newRow("store") << true << QStringList()
                           << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                                          QString::fromLatin1(kPassword)}
                           << QByteArray("status Done");
    QTest::newRow("read what was stored")
        << true
        << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                       QString::fromLatin1(kPassword)}
        << QStringList{u"read"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s}
        << QByteArray("status Done " + kPassword);
    QTest::newRow("nothing stored")
        << true << QStringList() << QStringList{u"read"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s}
        << QByteArray("status NotFound");
    // This row and the next two change one part of the login each: the user, the port, the server.
    // Together they show that the lookup uses all three.
    QTest::newRow("another user has an item of its own")
        << true
        << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                       QString::fromLatin1(kPassword)}
        << QStringList{u"read"_s, u"bob"_s, u"127.0.0.1"_s, u"2240"_s}
        << QByteArray("status NotFound");
    QTest::newRow("another port has an item of its own")
        << true
        << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                       QString::fromLatin1(kPassword)}
        << QStringList{u"read"_s, u"ann"_s, u"127.0.0.1"_s, u"2241"_s}
        << QByteArray("status NotFound");
    QTest::newRow("another server has an item of its own")
        << true
        << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                       QString::fromLatin1(kPassword)}
        << QStringList{u"read"_s, u"ann"_s, u"localhost"_s, u"2240"_s}
        << QByteArray("status NotFound");
    QTest::newRow("removed") << true
                             << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                                            QString::fromLatin1(kPassword)}
                             << QStringList{u"remove"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s}
                             << QByteArray("status Done");
    QTest::newRow("no service on the bus")
        << false << QStringList() << QStringList{u"read"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s}
        << QByteArray("status NoService");
    QTest::newRow("no service to store in")
        << false << QStringList()
        << QStringList{u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s,
                       QString::fromLatin1(kPassword)}
        << QByteArray("status NoService");
}

void TestKeyring::jobs()
{
    QFETCH(bool, running);
    QFETCH(QStringList, before);
    QFETCH(QStringList, request);
    QFETCH(QByteArray, answer);
    if (running)
        startKeyring();
    // The preparing run has to succeed, or a "NotFound" afterwards would prove nothing. value(0)
    // gives an empty text when the probe printed nothing, so the comparison fails and no missing
    // element is touched.
    if (!before.isEmpty())
        QCOMPARE(probe(before).Lines.value(0), QByteArray("status Done"));
    const TProbeRun run = probe(request);
    QVERIFY2(run.Ended && !run.Lines.isEmpty(), run.Told().constData());
    // Compares the whole line, so a read that is expected to give "status NotFound" cannot pass
    // with anything after it, and a successful one has to carry the exact password.
    QCOMPARE(run.Lines.first(), answer);
    // The answer to a removal is not enough; a second process has to find the item gone.
    if (request.first() == QLatin1String("remove"))
        QCOMPARE(keyringPassword(), std::nullopt);
}

// Asks the Secret Service directly instead of through the probe, to see the item as another
// keyring program would show it.
void TestKeyring::itemIsNamedForPeople()
{
    startKeyring();
    QCOMPARE(
        probe({u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s, QString::fromLatin1(kPassword)})
            .Lines.value(0),
        QByteArray("status Done"));
    QDBusConnection bus(QStringLiteral("keyring-test"));
    QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), bus);
    const QDBusMessage found = service.call(
        QStringLiteral("SearchItems"),
        QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("server"), kLabel}}));
    QCOMPARE(found.type(), QDBusMessage::ReplyMessage);
    // SearchItems answers with two lists, the unlocked items first and the locked ones second. The
    // keyring is open here, so the single item belongs in the first.
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().value(0));
    QCOMPARE(unlocked.size(), 1);
    QDBusInterface item(kSecrets, unlocked.first().path(),
                        QStringLiteral("org.freedesktop.Secret.Item"), bus);
    QCOMPARE(item.property("Label").toString(), kLabel);
}

void TestKeyring::lockedKeyring()
{
    startKeyring();
    // The file says that the password is in the keyring, so the load below has to ask for it
    // there.
    seed(QStringLiteral("ini"), annAt2240(true, true));
    QCOMPARE(
        probe({u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s, QString::fromLatin1(kPassword)})
            .Lines.value(0),
        QByteArray("status Done"));
    QDBusConnection bus(QStringLiteral("keyring-test"));
    QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), bus);
    // Locked only after the item is stored, since the write needs an open collection.
    const QDBusMessage locked =
        service.call(QStringLiteral("Lock"),
                     QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)}));
    QCOMPARE(locked.type(), QDBusMessage::ReplyMessage);
    // The daemon asks the desktop to unlock it, and nobody can answer that prompt here (as
    // when the user cancels it): the start gets no password, says why, and leaves the file as
    // it was, without a password.
    const QByteArray before = readable(QStringLiteral("ini"));
    const TProbeRun run = probe({u"load"_s, fileArgument(QStringLiteral("ini"))});
    // Exactly one line is expected, the problem itself: neither a password nor a second message.
    QVERIFY2(run.Ended && run.Lines.size() == 1 &&
                 run.Lines.first().startsWith("problem The desktop's keyring is locked"),
             run.Told().constData());
    QVERIFY2(!run.Has("found"), run.Told().constData());
    QCOMPARE(readable(QStringLiteral("ini")), before);
    QCOMPARE(filePassword(QStringLiteral("ini")), std::nullopt);
    // The item itself is untouched.
    QCOMPARE(probe({u"read"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s}).Lines.value(0),
             QByteArray("status Locked"));
}

void TestKeyring::moves_data()
{
    QTest::addColumn<QString>("store");       // "ini" or "registry"
    QTest::addColumn<bool>("running");        // a keyring answers
    QTest::addColumn<bool>("savePass");       // Save Password
    QTest::addColumn<bool>("inKeyring");      // the password starts in the keyring
    QTest::addColumn<QStringList>("request"); // the probe's action
    QTest::addColumn<QByteArray>("said");     // the start of the line the probe ends with
    QTest::addColumn<bool>("inFile");         // the file holds the password afterwards
    QTest::addColumn<bool>("kept");           // the keyring holds it afterwards
    for (const char* store : {"ini", "registry"}) {
        // Names the row after the store and fills the first column, so each use below goes on with
        // "running". The result is, for example, the row "ini: into the keyring" with "ini" as its
        // store.
        auto row = [store](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", store, name) << QString::fromLatin1(store);
        };
        row("into the keyring") << true << true << false << QStringList{u"switch"_s, u"on"_s}
                                << QByteArray("moved") << false << true;
        row("back to the file") << true << true << true << QStringList{u"switch"_s, u"off"_s}
                                << QByteArray("moved") << true << false;
        // The password starts in the keyring although Save Password is off. Turning the keyring
        // off then has to leave it in neither place.
        row("off without Save Password: the item goes")
            << true << false << true << QStringList{u"switch"_s, u"off"_s} << QByteArray("moved")
            << false << false;
        row("read at the start") << true << true << true << QStringList{u"load"_s}
                                 << "found " + kPassword << false << true;
        // When the move fails, the password must not be lost: the file goes on holding it.
        row("no keyring: the file keeps it")
            << false << true << false << QStringList{u"switch"_s, u"on"_s}
            << QByteArray("problem No keyring answers") << true << false;
        row("no keyring at the start: no password, none written")
            << false << true << true << QStringList{u"load"_s}
            << QByteArray("problem No keyring answers") << false << false;
    }
}

void TestKeyring::moves()
{
    QFETCH(QString, store);
    QFETCH(bool, running);
    QFETCH(bool, savePass);
    QFETCH(bool, inKeyring);
    QFETCH(QStringList, request);
    QFETCH(QByteArray, said);
    QFETCH(bool, inFile);
    QFETCH(bool, kept);
    // Started for the rows without a keyring too, because some of them first need an item in it.
    // Stopping it afterwards gives a keyring that was there once and no longer answers.
    startKeyring();
    seed(store, annAt2240(savePass, inKeyring));
    if (inKeyring)
        QCOMPARE(
            probe({u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s, QString::fromLatin1(kPassword)})
                .Lines.value(0),
            QByteArray("status Done"));
    if (!running)
        stopKeyring();

    // The operator appends to request itself: {"switch", "on"} becomes {"switch", "on",
    // "registry"}, and {"load"} becomes {"load", "registry"}. Only the last line of the answer is
    // compared, so lines before it are allowed.
    const TProbeRun run = probe(request << fileArgument(store));
    QVERIFY2(run.Ended && !run.Lines.isEmpty() && run.Lines.last().startsWith(said),
             run.Told().constData());
    QCOMPARE(filePassword(store), inFile ? std::optional(kPassword) : std::nullopt);
    const QByteArray text = readable(store);
    // For a switch the second element is the new state. For a load it is the file argument added
    // above, which is not "off", so a load counts as keeping the choice.
    const bool keep = request.value(1) != QLatin1String("off");
    if (!inFile) {
        // Neither in the clear nor scrambled; kept in the keyring, not even the empty value.
        QVERIFY2(!text.contains(kPassword), text.constData());
        QVERIFY2(!text.contains(scrambled()), text.constData());
        if (keep)
            QVERIFY2(!text.contains("Passwd"), text.constData());
    }
    // The choice itself is kept, and the other values stay.
    QCOMPARE(text.contains("KeyringPass"), keep);
    QVERIFY(text.contains("ann"));
    QVERIFY(text.contains("127.0.0.1"));
    // Without a service the read gives no value whatever was stored, so asking would show nothing.
    if (running)
        QCOMPARE(keyringPassword(), kept ? std::optional(kPassword) : std::nullopt);
}

void TestKeyring::killedDuringMove_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("direction"); // the box's new state
    for (const char* store : {"ini", "registry"}) {
        QTest::addRow("%s: into the keyring", store)
            << QString::fromLatin1(store) << QStringLiteral("on");
        QTest::addRow("%s: back to the file", store)
            << QString::fromLatin1(store) << QStringLiteral("off");
    }
}

void TestKeyring::killedDuringMove()
{
    QFETCH(QString, store);
    QFETCH(QString, direction);
    const bool into = direction == QLatin1String("on");
    startKeyring();
    // The record starts on the side the move leaves: in the file for "on", in the keyring for
    // "off". In the second case the item has to be written as well.
    seed(store, annAt2240(true, !into));
    if (!into)
        QCOMPARE(
            probe({u"write"_s, u"ann"_s, u"127.0.0.1"_s, u"2240"_s, QString::fromLatin1(kPassword)})
                .Lines.value(0),
            QByteArray("status Done"));

    // Killed at the step between the two halves: the new place holds the password, the old
    // one still does.
    QProcess move;
    move.setProcessEnvironment(m_env);
    // With --pause the probe stops after the first half of the move and prints "holds", which
    // gives the test a fixed point to kill it at.
    move.start(QStringLiteral(KEYRING_PROBE), {QStringLiteral("--pause"), QStringLiteral("switch"),
                                               direction, fileArgument(store)});
    QVERIFY(move.waitForStarted(kWait));
    QByteArray out;
    // Each read empties the pipe, so the pieces are added up in out. The wait also ends when the
    // probe exits, so that an early failure shows at once and not after the full limit.
    QTRY_VERIFY_WITH_TIMEOUT((out += move.readAllStandardOutput()).contains("holds\n") ||
                                 move.state() == QProcess::NotRunning,
                             kWait);
    QVERIFY2(out.contains("holds\n"), (out + move.readAllStandardError()).constData());
    // A kill cannot be caught, so the probe gets no chance to finish or undo the move.
    move.kill();
    QVERIFY(move.waitForFinished(kWait));
    QCOMPARE(filePassword(store), std::optional(kPassword));
    QCOMPARE(keyringPassword(), std::optional(kPassword));

    // The next start finishes a move into the keyring; a move out of it has the password in
    // the file, where it is used.
    const TProbeRun next = probe({u"load"_s, fileArgument(store)});
    QVERIFY2(next.Ended, next.Told().constData());
    // After "on" the file still had its password, and the load completes the move by clearing it.
    // After "off" the load has nothing to say and changes nothing in the file.
    if (into) {
        QVERIFY2(next.Has("moved"), next.Told().constData());
        QCOMPARE(filePassword(store), std::nullopt);
        QVERIFY(!readable(store).contains(kPassword));
    } else {
        QVERIFY2(next.Lines.isEmpty(), next.Told().constData());
        QCOMPARE(filePassword(store), std::optional(kPassword));
    }
    // Holds for both directions: the finished move put it there, and the interrupted move out
    // leaves its item behind, which the next start does not remove.
    QCOMPARE(keyringPassword(), std::optional(kPassword));
}

void TestKeyring::loginWithTheKeyring_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("link");      // what --status says once the start is over
    QTest::addColumn<QByteArray>("logged"); // a line of the log; empty: none about the keyring
    QTest::newRow("the keyring holds it") << true << "down" << QByteArray();
    // The link column stays empty because this row waits for the line in the log and does not look
    // at the status.
    QTest::newRow("no keyring: the prompt, and why")
        << false << QString() << QByteArray(" - No keyring answers on this desktop.");
}

void TestKeyring::loginWithTheKeyring()
{
    QFETCH(bool, running);
    QFETCH(QString, link);
    QFETCH(QByteArray, logged);
    if (running)
        startKeyring();
    // The real program against the bundled dial server, which lets only ann in with her
    // password; the password is nowhere but in the keyring.
    QProcess server;
    const QString portFile = m_dir->filePath(QStringLiteral("port"));
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The server writes
    // the port it got to the port file.
    server.start(QStringLiteral(DIALSIM_BINARY),
                 {u"--port"_s, u"0"_s, u"--port-file"_s, portFile, u"--user"_s,
                  u"ann:"_s + QString::fromLatin1(kPassword)});
    QVERIFY(server.waitForStarted(kWait));
    // The server has started but may not be listening yet; text in the port file tells that the
    // port is known.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(portFile).size() > 0, kWait);
    QFile portText(portFile);
    QVERIFY(portText.open(QIODevice::ReadOnly));
    const QString port = QString::fromLatin1(portText.readAll().trimmed());
    TSettings settings = annAt2240(true, true);
    // Set before the save and before the item is written: the port is part of the item's identity,
    // so both have to name the same one.
    settings.Port = port.toStdString();
    // The program dials by itself at the start; nobody is here to press a button.
    settings.AutoConnect = true;
    seed(QStringLiteral("ini"), settings);
    // The item belongs to this port's login.
    if (running)
        QCOMPARE(probe({u"write"_s, u"ann"_s, u"127.0.0.1"_s, port, QString::fromLatin1(kPassword)})
                     .Lines.value(0),
                 QByteArray("status Done"));

    // A copy, so that the additions for the program do not reach m_env and the probes.
    QProcessEnvironment env = m_env;
    // Runs the window code without a display; init() has removed the variables that name one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
    QProcess ostrel;
    ostrel.setProcessEnvironment(env);
    ostrel.start(QStringLiteral(OSTREL_BINARY), {u"/f"_s, fileArgument(QStringLiteral("ini"))});
    QVERIFY(ostrel.waitForStarted(kWait));
    const QString log = m_dir->filePath(QStringLiteral("state/ostrel/ostrel.log"));
    // Starts the program a second time, in the same environment, to print the status. It is called
    // again and again until the expected link state shows.
    auto status = [&] {
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(OSTREL_BINARY), {u"--status"_s});
        client.waitForFinished(kWait);
        return client.readAllStandardOutput();
    };
    // The log may not exist yet while the program starts. An empty text then makes the wait below
    // try again.
    auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Each row waits for its own sign that the start is over, since ending the program sooner
    // would leave the log and the file checks with nothing to judge.
    if (running)
        QTRY_VERIFY_WITH_TIMEOUT(status().contains("link: " + link.toUtf8() + "\n"), kWait);
    else
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(logged), kWait);
    // Waits for the real end, because the program saves its settings on the way out and the checks
    // below are about that last save.
    ostrel.terminate();
    QVERIFY(ostrel.waitForFinished(kWait));
    server.terminate();
    server.waitForFinished(kWait);

    const QByteArray written = logText();
    QVERIFY(!written.contains(kPassword));
    // Said once, and the file still holds no password after the exit's save.
    QCOMPARE(written.count(" - No keyring answers"), running ? 0 : 1);
    QCOMPARE(filePassword(QStringLiteral("ini")), std::nullopt);
    QVERIFY(!readable(QStringLiteral("ini")).contains(kPassword));
}

// The test itself needs no window system, only an event loop for the processes and the bus.
QTEST_GUILESS_MAIN(TestKeyring)
#include "test_keyring.moc"
