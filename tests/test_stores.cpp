// The settings stores below the window: what a load reads and a save writes, file by file.
#include "common/Common.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Pieces of a registry file, written by hand so that a test can put down a state without asking
// the stores to make it. Header, key line and value lines are joined in that order, with LF line
// ends. A machine key belongs in machine.reg and a user key in user.reg; the tests that need CR LF
// or UTF-16 convert the joined text afterwards.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\n\n";
const QByteArray kMachineKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Brackwyn]\n";
const QByteArray kUserKey = "[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\n";

// Gives an empty array both for a file that cannot be opened and for an empty one, so a comparison
// with expected bytes also covers a file that has gone missing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because QVERIFY and QCOMPARE leave a failing function with a plain return. That
// return ends this helper and not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Takes the exact mode: chmod, unlike a mode given at creation, is not reduced by the process's
// umask.
void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(path.toLocal8Bit().constData(), mode), 0);
}

// ScramblePassword changes its argument in place, so this works on a copy and hands that back, for
// use in the middle of an expression.
std::string scrambled(std::string text)
{
    ScramblePassword(text);
    return text;
}

// One test's folder: the registry's two files and an INI file in it.
struct Folder
{
    QString path() const { return dir.path(); }
    QString machine() const { return dir.filePath(QStringLiteral("machine.reg")); }
    QString user() const { return dir.filePath(QStringLiteral("user.reg")); }
    QString ini() const { return dir.filePath(QStringLiteral("ostrel.ini")); }
    std::unique_ptr<ISettingsStore> registry() const
    {
        // Each call makes a new store. A test that saves through one and loads through another
        // compares what reached the disk, not what a store object remembers.
        return MakeRegistryStore(path().toStdString());
    }
    std::unique_ptr<ISettingsStore> iniStore() const { return MakeIniStore(ini().toStdString()); }
    // Removes the directory and what is in it when the Folder goes, so paths and stores taken from
    // it are of no use after that. Each test row makes its own and starts with an empty directory.
    QTemporaryDir dir;
};

// Counts the file replaces made while it lives.
struct ReplaceCounter
{
    ReplaceCounter()
    {
        // Keeps the bare file name, as the directory's name differs from run to run. The hook
        // holds this object's address, so a counter has to stay where it was made until its
        // destructor clears the hook.
        SetBeforeReplaceHook([this](const std::string& path) {
            paths.push_back(QFileInfo(QString::fromStdString(path)).fileName());
        });
    }
    // Sets an empty hook and does not put back an earlier one. Two counters must therefore not
    // overlap: the end of one would silence the other.
    ~ReplaceCounter() { SetBeforeReplaceHook({}); }
    QStringList paths;
};

// A start as the program makes it: a load, and the save that a load asks for.
void loadAndMove(ISettingsStore& store)
{
    // Starts from default settings, as a first load does. A load that does not ask for a save
    // leaves the files alone here too.
    TSettings settings;
    if (store.Load(settings).SaveNow)
        store.Save(settings);
}

// The per-user values of a machine file that holds them: a password, and every value a
// default would differ from.
QByteArray machineHoldingUserValues()
{
    // The dword values are hexadecimal: Port 00000500 is 1280, POS-Height 00000190 is 400 and
    // POS-Width 00000280 is 640. The password goes in scrambled, the form in which a load expects
    // it. A value changed here has to change in expectedFromMachine() too.
    return kHeader + kMachineKey +
           "\"Server\"=\"gw.lan\"\n\"Port\"=dword:00000500\n"
           "\"AutoDial\"=dword:00000001\n\"AutoConnect\"=dword:00000001\n"
           "\"POS-Left\"=dword:00000011\n\"POS-Top\"=dword:00000012\n"
           "\"POS-Height\"=dword:00000190\n\"POS-Width\"=dword:00000280\n"
           "\"UseAuth\"=dword:00000001\n\"Username\"=\"ann\"\n\"Passwd\"=\"" +
           QByteArray::fromStdString(scrambled("s3cret")) +
           "\"\n\"StartMinimized\"=dword:00000001\n\"Redial\"=dword:00000007\n"
           "\"DisconnectKills\"=dword:00000001\n\"SavePass\"=dword:00000001\n"
           "\"RestoreWin\"=dword:00000000\n\"DefaultConn\"=dword:00000002\n";
}

// The settings that a load of machineHoldingUserValues() must give. Other tests use it as a ready
// set of filled-in settings to save.
TSettings expectedFromMachine()
{
    TSettings expected;
    expected.Server = "gw.lan";
    // The port is a number in the file but text in the settings, so dword 0x500 must arrive as
    // decimal "1280".
    expected.Port = "1280";
    expected.AutoDial = expected.AutoConnect = expected.UseAuth = true;
    expected.StartMinimized = expected.DisconnectKills = expected.SavePass = true;
    expected.Redial = 7;
    expected.RestoreWin = false;
    expected.DefaultConn = 2;
    expected.Username = "ann";
    expected.Password = "s3cret";
    expected.Left = 0x11;
    expected.Top = 0x12;
    expected.Height = 0x190;
    expected.Width = 0x280;
    return expected;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Where a slot has a partner ending
// in _data, that one runs first and the test is then called once for each row it added, picking up
// the columns by name with QFETCH. Most tests share one pattern: fill a Folder by hand or with a
// save, act through a fresh store, then compare the loaded settings, the bytes on disk or the
// replaces counted. The tests keep no members, so no test relies on another having run.
class TestStores : public QObject
{
    Q_OBJECT

private slots:
    void saveReplacesEachFileOnce_data();
    void saveReplacesEachFileOnce();
    void moveLosesNothingWhenKilled();
    void unreadableFileIsALoadError_data();
    void unreadableFileIsALoadError();
    void saveFailureSaysWhichFileAndWhy_data();
    void saveFailureSaysWhichFileAndWhy();
    void blankLinesAreKept_data();
    void blankLinesAreKept();
    void missingValueCostsThatValueOnly_data();
    void missingValueCostsThatValueOnly();
    void registryFileKeepsItsForm_data();
    void registryFileKeepsItsForm();
    void longValuesComeBackWhole_data();
    void longValuesComeBackWhole();
    void loadRemovesWhatAKilledSaveLeft();
    void plantedLinkIsNotFollowed();
    void passwordKeptInTheKeyring_data();
    void passwordKeptInTheKeyring();
    void usageBudgetsComeBack_data();
    void usageBudgetsComeBack();
};

void TestStores::saveReplacesEachFileOnce_data()
{
    QTest::addColumn<bool>("ini");
    // The file names are compared in order, so a registry save has to replace user.reg before
    // machine.reg. When values move from the machine file to the user file, that order means a
    // save cut off between the two leaves them in both files rather than in neither.
    QTest::addColumn<QStringList>("replaced");
    QTest::newRow("INI file") << true << QStringList{u"ostrel.ini"_s};
    QTest::newRow("registry") << false << QStringList{u"user.reg"_s, u"machine.reg"_s};
}

void TestStores::saveReplacesEachFileOnce()
{
    QFETCH(bool, ini);
    QFETCH(QStringList, replaced);
    Folder folder;
    auto store = [&] { return ini ? folder.iniStore() : folder.registry(); };
    TSettings settings = expectedFromMachine();
    store()->Save(settings); // the files exist
    // Redial is kept in user.reg and Server in machine.reg. Changing both gives each registry file
    // a reason to be written; a change to one alone would not produce the two replaces expected.
    settings.Redial = 9;
    settings.Server = "other.lan";
    {
        // The block ends this counter before the next one is made, since its destructor clears the
        // hook that the next one needs.
        ReplaceCounter counter;
        store()->Save(settings);
        QCOMPARE(counter.paths, replaced);
    }
    {
        // A load of files that exist writes nothing; a save of what they hold neither.
        ReplaceCounter counter;
        TSettings loaded;
        QVERIFY(store()->Load(loaded).Complete());
        QCOMPARE(loaded, settings);
        // Saving exactly what was loaded must be noticed as no change, and so replace no file.
        store()->Save(loaded);
        QCOMPARE(counter.paths, QStringList());
    }
}

void TestStores::moveLosesNothingWhenKilled()
{
    // A start that finds the per-user values in the machine file moves them; killed at each
    // replace of that move in turn, the next start still finds every value.
    int replaces = 0;
    {
        // A first run without a kill finds out how many replaces the move makes, which is the
        // number of kill points to try below.
        Folder folder;
        writeFile(folder.machine(), machineHoldingUserValues());
        ReplaceCounter counter;
        loadAndMove(*folder.registry());
        replaces = static_cast<int>(counter.paths.size());
    }
    QVERIFY2(replaces <= 2, qPrintable(QString::number(replaces))); // one a file
    for (int killAt = 1; killAt <= replaces; ++killAt) {
        Folder folder;
        writeFile(folder.machine(), machineHoldingUserValues());
        // The kill has to hit a process of its own, as SIGKILL cannot be caught and would end the
        // test program. The child shares the directory on disk with the parent, which looks at
        // what is left there.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int seen = 0;
            // The hook runs before the replace it announces. With killAt 1 the child dies with no
            // file replaced; with killAt 2 the first file is already new and the second still old.
            SetBeforeReplaceHook([&](const std::string&) {
                if (++seen == killAt)
                    ::raise(SIGKILL);
            });
            // The child must not leave this block by returning: its copy of folder would then
            // remove the directory that the parent is about to read. Should the kill not happen,
            // the child ends with status 0 and the signal check below fails.
            loadAndMove(*folder.registry());
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Makes sure the child died of the planned signal. A child that finished its save normally
        // would make the checks below pass without testing an interrupted move.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Loads without saving first, to show that the values can be read from the half-moved
        // files as they are, before anything repairs them.
        TSettings loaded;
        QVERIFY(folder.registry()->Load(loaded).Complete());
        QCOMPARE(loaded, expectedFromMachine());
        // And the move, done now, still ends with every value in the user file.
        loadAndMove(*folder.registry());
        TSettings moved;
        const TLoadResult result = folder.registry()->Load(moved);
        // SaveNow must be off by now: a load that kept asking for a save would repeat the move at
        // each start.
        QVERIFY(result.Complete() && !result.SaveNow);
        QCOMPARE(moved, expectedFromMachine());
        // Username stands for the moved values here: it was in the machine file at the start and
        // must be gone from it once the user file has it.
        QVERIFY(!readFile(folder.machine()).contains("Username"));
        // Nothing of the killed save is left beside the files.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{u"machine.reg"_s, u"user.reg"_s}));
    }
}

void TestStores::unreadableFileIsALoadError_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("failure"); // the load's message, %1 the file's path
    // Three files with five conditions each make fifteen rows, named like "user.reg, folder". The
    // text literals are stored as QString, which is the type the columns declare.
    for (const char* file : {"ostrel.ini", "user.reg", "machine.reg"}) {
        auto row = [&](const char* how, const char* failure) {
            QTest::addRow("%s, %s", file, how) << file << how << failure;
        };
        // The owner may write but not read it, which counts for root too.
        row("unreadable", "Unable to read %1 (Permission denied)");
        // Sparse: far past any real settings file at no cost; never read.
        row("too large", "%1 is too large (64 MB)");
        row("folder", "Unable to read %1 (Is a directory)");
        row("FIFO", "Unable to read %1 (not a regular file)");
        row("link loop", "Unable to read %1 (Too many levels of symbolic links)");
    }
}

void TestStores::unreadableFileIsALoadError()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(QString, failure);
    Folder folder;
    const bool ini = file == QLatin1String("ostrel.ini");
    auto store = [&] { return ini ? folder.iniStore() : folder.registry(); };
    // Begins with good files, so that the condition set up below is the one thing wrong and, for
    // the registry, the other file stays readable.
    store()->Save(expectedFromMachine());
    const QString path = folder.dir.filePath(file);
    const QByteArray before = readFile(path);
    const QByteArray name = QFile::encodeName(path);
    if (how == QLatin1String("unreadable")) {
        setMode(path, 0200);
    } else if (how == QLatin1String("too large")) {
        // 64 << 20 is 67108864 bytes, the 64 MB of the message, so a file of exactly that size
        // must already be refused.
        QVERIFY(QFile::resize(path, 64 << 20));
    } else {
        // The remaining cases put something else under the same name. For the link loop the target
        // is the bare file name, which is looked up in the link's own folder, so the link points
        // to itself and opening it fails with too many levels.
        QVERIFY(QFile::remove(path));
        if (how == QLatin1String("folder"))
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
        else if (how == QLatin1String("FIFO"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else
            QCOMPARE(::symlink(QFile::encodeName(file).constData(), name.constData()), 0);
    }
    // lstat describes the link itself. stat would try to follow the link loop and fail.
    struct stat found
    {};
    QCOMPARE(::lstat(name.constData(), &found), 0);

    TSettings loaded;
    const TLoadResult result = store()->Load(loaded);
    QVERIFY(!result.Complete());
    // The failure text is compared whole, with the path filled in for %1, so the reason in
    // brackets has to match as well.
    QCOMPARE(QString::fromStdString(result.Failure), failure.arg(path));
    // A save is refused, and says which file and why.
    try {
        store()->Save(TSettings());
        QFAIL("no failure");
    } catch (const std::exception& refused) {
        const QString text = QString::fromUtf8(refused.what());
        // The two stores word a refused save differently: the INI store names the file it was
        // writing, while the registry store begins with the value it could not set. Both must go
        // on to give the path and a reason in brackets, which the next check looks for.
        QVERIFY2(text.startsWith(ini ? QStringLiteral("Unable to write to ")
                                     : QStringLiteral("Failed to set data for '")),
                 refused.what());
        QVERIFY2(text.contains(path + QStringLiteral(" (")), refused.what());
    }
    // Left as it was found.
    struct stat after
    {};
    QCOMPARE(::lstat(name.constData(), &after), 0);
    // The same inode shows that the file was not replaced: a new file renamed over it would have
    // another inode even with equal contents. Mode and size show that it was not changed in place
    // either.
    QCOMPARE(after.st_ino, found.st_ino);
    QCOMPARE(after.st_mode, found.st_mode);
    QCOMPARE(after.st_size, found.st_size);
    if (how == QLatin1String("unreadable")) {
        // The file has to be made readable again before its bytes can be compared, as mode 0200
        // refuses the reading to an ordinary user.
        setMode(path, 0600);
        QCOMPARE(readFile(path), before);
    }
}

void TestStores::saveFailureSaysWhichFileAndWhy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("failure"); // %1 the file's path
    // The value named in the message tells which file was being written: AutoDial belongs to
    // user.reg and Server to machine.reg. The test changes both of them, so either file has
    // something to write when its turn comes.
    QTest::newRow("read-only user.reg")
        << "user.reg"
        << "Failed to set data for 'AutoDial': %1 (Permission denied)";
    QTest::newRow("read-only machine.reg")
        << "machine.reg"
        << "Failed to set data for 'Server': %1 (Permission denied)";
    QTest::newRow("read-only INI file") << "ostrel.ini"
                                        << "Unable to write to %1 (Permission denied)";
}

void TestStores::saveFailureSaysWhichFileAndWhy()
{
    QFETCH(QString, file);
    QFETCH(QString, failure);
    Folder folder;
    const bool ini = file == QLatin1String("ostrel.ini");
    auto store = [&] { return ini ? folder.iniStore() : folder.registry(); };
    store()->Save(expectedFromMachine());
    const QString path = folder.dir.filePath(file);
    // Nobody may write it: the user's wish, for root as well.
    setMode(path, 0444);
    // The changes are needed for the failure: a save of what the files already hold writes nothing
    // and would not run into the read-only mode.
    TSettings changed = expectedFromMachine();
    changed.Server = "other.lan";
    changed.AutoDial = false;
    try {
        store()->Save(changed);
        QFAIL("no failure");
    } catch (const std::exception& refused) {
        QCOMPARE(QString::fromUtf8(refused.what()), failure.arg(path));
    }
}

void TestStores::blankLinesAreKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved"); // after Redial becomes 5
    // Each row gives the whole file before and after, compared byte for byte, so a lost, added or
    // moved blank line fails as surely as a wrong value.
    QTest::newRow("before the first section, around comments")
        << QByteArray("Windows Registry Editor Version 5.00\n\n; kept\n\n; also kept\n\n" +
                      kUserKey + "\"Redial\"=dword:00000003\n")
        << QByteArray("Windows Registry Editor Version 5.00\n\n; kept\n\n; also kept\n\n" +
                      kUserKey + "\"Redial\"=dword:00000005\n");
    QTest::newRow("between values, one of them rewritten")
        << QByteArray(kHeader + kUserKey +
                      "\"Username\"=\"ann\"\n\n\"Redial\"=dword:00000003\n\n\"X\"=\"y\"\n")
        << QByteArray(kHeader + kUserKey +
                      "\"Username\"=\"ann\"\n\n\"Redial\"=dword:00000005\n\n\"X\"=\"y\"\n");
    // A value added to a section goes before the blank lines that end it.
    QTest::newRow("between sections, a value added")
        << QByteArray(kHeader + kUserKey +
                      "\"Username\"=\"ann\"\n\n\n[HKEY_CURRENT_USER\\Other]\n\"A\"=\"b\"\n\n")
        << QByteArray(kHeader + kUserKey +
                      "\"Username\"=\"ann\"\n\"Redial\"=dword:00000005\n\n\n"
                      "[HKEY_CURRENT_USER\\Other]\n\"A\"=\"b\"\n\n");
}

void TestStores::blankLinesAreKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    Folder folder;
    writeFile(folder.user(), file);
    // Goes to TRegistry directly instead of through a store, so that Redial is the one value
    // written and nothing else can explain a difference in the file.
    TRegistry registry(folder.path().toStdString());
    registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
    QVERIFY(registry.OpenKey("SOFTWARE\\Tarvel\\Brackwyn", true));
    registry.WriteInteger("Redial", 5);
    // Read while the registry object still exists and its key is open: the write must have reached
    // the file by the time WriteInteger returns.
    QCOMPARE(readFile(folder.user()), saved);
}

void TestStores::missingValueCostsThatValueOnly_data()
{
    QTest::addColumn<QByteArray>("userValues");
    QTest::addColumn<QString>("lost"); // the one value that keeps its default
    const QByteArray all = "\"AutoDial\"=dword:00000001\n\"AutoConnect\"=dword:00000001\n"
                           "\"UseAuth\"=dword:00000001\n\"StartMinimized\"=dword:00000001\n"
                           "\"DisconnectKills\"=dword:00000001\n\"SavePass\"=dword:00000001\n"
                           "\"Redial\"=dword:00000007\n";
    // Four names with two kinds of damage make eight rows. The search text is the whole line with
    // its line end, so a missing value leaves no blank line behind.
    for (const char* name : {"AutoDial", "UseAuth", "DisconnectKills", "SavePass"}) {
        const QByteArray line = "\"" + QByteArray(name) + "\"=dword:00000001\n";
        QByteArray missing = all;
        missing.replace(line, "");
        QByteArray wrongType = all;
        // The right name with the wrong type: "1" as text must count as no value at all and not be
        // turned into a number.
        wrongType.replace(line, "\"" + QByteArray(name) + "\"=\"1\"\n");
        QTest::newRow(qPrintable(QStringLiteral("%1 missing").arg(QLatin1String(name))))
            << missing << name;
        QTest::newRow(qPrintable(QStringLiteral("%1 as text").arg(QLatin1String(name))))
            << wrongType << name;
    }
}

void TestStores::missingValueCostsThatValueOnly()
{
    QFETCH(QByteArray, userValues);
    QFETCH(QString, lost);
    Folder folder;
    writeFile(folder.machine(), kHeader + kMachineKey + "\"Server\"=\"gw.lan\"\n");
    writeFile(folder.user(), kHeader + kUserKey + userValues + "\"Passwd\"=\"" +
                                 QByteArray::fromStdString(scrambled("s3cret")) + "\"\n");
    TSettings loaded;
    // The load still counts as complete. A missing or mistyped value is no read error; it costs
    // that value and leaves its neighbours as stored.
    QVERIFY(folder.registry()->Load(loaded).Complete());
    TSettings expected;
    expected.Server = "gw.lan";
    expected.AutoDial = lost != u"AutoDial"_s;
    expected.AutoConnect = true;
    expected.UseAuth = lost != u"UseAuth"_s;
    expected.StartMinimized = true;
    expected.DisconnectKills = lost != u"DisconnectKills"_s;
    expected.SavePass = lost != u"SavePass"_s;
    expected.Redial = 7;
    // The password depends on SavePass. In the rows that lose SavePass the setting falls back to
    // off, and the password must come back empty although its line is still in the file.
    expected.Password = expected.SavePass ? "s3cret" : "";
    QCOMPARE(loaded, expected);
}

void TestStores::registryFileKeepsItsForm_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("savedHas"); // what the saved file holds, among the rest
    QTest::addColumn<QByteArray>("savedLacks");
    // The hex value runs over two lines joined by a backslash, so the save has to carry an unknown
    // value through with its continuation intact. The last column is a quote followed directly by
    // LF: after a CR LF file is saved, finding it would mean that a line end lost its CR.
    const QByteArray crlf = QByteArray(kHeader + kUserKey +
                                       "\"Username\"=\"ann\"\n"
                                       "\"Other\"=hex:01,02,\\\n  03\n")
                                .replace("\n", "\r\n");
    QTest::newRow("CR LF line ends")
        << crlf << QByteArray("\"Other\"=hex:01,02,\\\r\n  03\r\n") << QByteArray("\"\n");
    // Registry editors export UTF-16 with a byte-order mark.
    const QString text = QString::fromLatin1(kHeader + kUserKey).replace(u"\n"_s, u"\r\n"_s) +
                         QStringLiteral("\"Username\"=\"J\u00fcrgen\"\r\n\"Keep\"=\"me\"\r\n");
    // The bytes FF FE mark little-endian order, so the loop below appends the low byte of each
    // character first: U+00FC becomes FC 00. The saved file must not contain the mark, which means
    // it is written back as 8-bit text.
    QByteArray utf16("\xff\xfe", 2);
    for (QChar c : text)
        utf16 += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) +
                 QByteArray(1, static_cast<char>(c.unicode() >> 8));
    QTest::newRow("UTF-16 with a byte-order mark")
        << utf16 << QByteArray("\"Keep\"=\"me\"\r\n") << QByteArray("\xff\xfe");
}

void TestStores::registryFileKeepsItsForm()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, savedHas);
    QFETCH(QByteArray, savedLacks);
    Folder folder;
    writeFile(folder.machine(), kHeader + kMachineKey + "\"Server\"=\"gw.lan\"\n");
    writeFile(folder.user(), file);
    TSettings loaded;
    QVERIFY(folder.registry()->Load(loaded).Complete());
    // The second name is the UTF-8 form, where U+00FC is the two bytes C3 BC. The load must
    // convert the UTF-16 text and not pass its bytes on.
    QVERIFY(loaded.Username == "ann" || loaded.Username == "J\xc3\xbcrgen");
    // A change to a per-user value forces user.reg to be written again. Without it the save would
    // leave the file alone and its form would prove nothing.
    loaded.Redial = 5;
    folder.registry()->Save(loaded);
    const QByteArray saved = readFile(folder.user());
    QVERIFY2(saved.contains(savedHas), saved);
    QVERIFY2(!saved.contains(savedLacks), saved);
    QVERIFY(saved.startsWith("Windows Registry Editor Version 5.00\r\n"));
    TSettings again;
    QVERIFY(folder.registry()->Load(again).Complete());
    QCOMPARE(again.Username, loaded.Username);
    QCOMPARE(again.Redial, 5);
}

void TestStores::longValuesComeBackWhole_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<int>("length");
    // Each length is tried with both stores, which makes eight rows. The longest is 1 << 20, or
    // 1048576 bytes; even doubled by the escaped form to 2097152 it stays far below the 64 MB at
    // which a load refuses a file.
    for (int length : {1021, 1100, 40000, 1 << 20}) {
        QTest::newRow(qPrintable(QStringLiteral("INI, %1 bytes").arg(length))) << true << length;
        QTest::newRow(qPrintable(QStringLiteral("registry, %1 bytes").arg(length)))
            << false << length;
    }
}

void TestStores::longValuesComeBackWhole()
{
    QFETCH(bool, ini);
    QFETCH(int, length);
    Folder folder;
    auto store = [&] { return ini ? folder.iniStore() : folder.registry(); };
    TSettings saved;
    saved.Server = std::string(static_cast<size_t>(length), 's');
    saved.Username = std::string(static_cast<size_t>(length), 'u');
    // Scrambled, these bytes need the INI line's escaped form, twice as long.
    saved.Password = std::string(static_cast<size_t>(length), '\x01');
    // Needed for the password to be compared at all, since a load with SavePass off gives an empty
    // one.
    saved.SavePass = true;
    store()->Save(saved);
    TSettings loaded;
    QVERIFY(store()->Load(loaded).Complete());
    // Checked ahead of the full comparison so that a cut value is reported as two lengths.
    QCOMPARE(loaded.Server.size(), saved.Server.size());
    QCOMPARE(loaded, saved);
}

void TestStores::loadRemovesWhatAKilledSaveLeft()
{
    Folder folder;
    // Both stores get real files first, so the loads below are ordinary complete ones and the
    // removal is something they do on the side.
    folder.registry()->Save(TSettings());
    folder.iniStore()->Save(TSettings());
    // A save killed a moment ago, between naming its file and the replace.
    const QStringList left = {u".user.reg.ostrel-save-Ab3dE9"_s,
                              u".machine.reg.ostrel-save-xY7pQ2"_s,
                              u".ostrel.ini.ostrel-save-Zz9yX8"_s};
    // Names that come close but must stay. A leftover is a dot, the file's name, ".ostrel-save-"
    // and six characters; "toolong" has seven, and the other two lack the pattern altogether.
    const QStringList others = {u".user.reg.ostrel-save-toolong"_s, u"user.reg.backup"_s,
                                u"notes.txt"_s};
    for (const QString& name : left + others)
        writeFile(folder.dir.filePath(name), "scrambled password");
    TSettings loaded;
    // One registry load has to clear the leftovers of both its files, and the INI load clears its
    // own.
    QVERIFY(folder.registry()->Load(loaded).Complete());
    QVERIFY(folder.iniStore()->Load(loaded).Complete());
    for (const QString& name : left)
        QVERIFY2(!QFile::exists(folder.dir.filePath(name)), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(QFile::exists(folder.dir.filePath(name)), qPrintable(name));
}

void TestStores::plantedLinkIsNotFollowed()
{
    if (::geteuid() != 0)
        QSKIP("needs to give a folder and a link to other users");
    // Another user's link in a shared temporary folder that someone else owns, pointing at a
    // file of ours: followed, a save would write into that file.
    Folder folder;
    const QString shared = folder.dir.filePath(QStringLiteral("tmp"));
    const QString target = folder.dir.filePath(QStringLiteral("precious"));
    const QString link = shared + QStringLiteral("/ostrel.ini");
    QVERIFY(QDir().mkpath(shared));
    writeFile(target, "precious\n");
    QVERIFY(QFile::link(target, link));
    // lchown changes the link; chown would follow it and give away the target. The two user
    // numbers matter only in being different from each other and from root, who runs the test.
    QCOMPARE(::lchown(link.toLocal8Bit().constData(), 65533, 65533), 0);
    QCOMPARE(::chown(shared.toLocal8Bit().constData(), 65534, 65534), 0);
    // The sticky bit and write permission for everyone make this a folder like /tmp. Linux can
    // refuse to follow a link in such a folder unless the link belongs to the user following it or
    // to the folder's owner. Here root follows a link of 65533 in a folder of 65534, so neither
    // holds.
    setMode(shared, 01777);

    auto store = MakeIniStore(link.toStdString());
    TSettings loaded;
    QVERIFY(!store->Load(loaded).Complete());
    try {
        store->Save(TSettings());
        QFAIL("no failure");
    } catch (const std::exception& failure) {
        QCOMPARE(QString::fromLocal8Bit(failure.what()),
                 u"Unable to write to "_s + link + u" (Permission denied)"_s);
    }
    // The error alone is not enough: the target must also be unchanged, as a save that wrote first
    // and complained later would have done the harm.
    QCOMPARE(readFile(target), QByteArray("precious\n"));

    // The same link planted by the folder's owner is followed, as the kernel would.
    QCOMPARE(::lchown(link.toLocal8Bit().constData(), 65534, 65534), 0);
    TSettings saved;
    saved.Server = "gw.lan";
    MakeIniStore(link.toStdString())->Save(saved);
    // Now link and folder both belong to 65534, so the save must go through the link and the
    // settings appear in the target.
    QVERIFY(readFile(target).contains("Server=gw.lan"));
}

void TestStores::passwordKeptInTheKeyring_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<bool>("keepBefore");   // the file starts with the password in the keyring
    QTest::addColumn<bool>("keep");         // the save's choice
    QTest::addColumn<bool>("holds");        // the keyring holds the password at the save
    QTest::addColumn<bool>("passwordLine"); // the file holds a password afterwards
    // Four cases for each of the two stores, eight rows in all. The columns after the store are
    // the choice before, the new choice, whether the keyring holds the password, and whether a
    // password line is expected afterwards.
    for (const bool ini : {true, false}) {
        const char* store = ini ? "INI" : "registry";
        QTest::addRow("%s: on, the keyring holds it: the file's goes", store)
            << ini << false << true << true << false;
        // Until the keyring holds it, the file keeps its password, not a newer one.
        QTest::addRow("%s: on, not held yet: the file's stays as it was", store)
            << ini << false << true << false << true;
        QTest::addRow("%s: off: the file holds it again", store)
            << ini << true << false << false << true;
        QTest::addRow("%s: on, and in the keyring already", store)
            << ini << true << true << false << false;
    }
}

void TestStores::passwordKeptInTheKeyring()
{
    QFETCH(bool, ini);
    QFETCH(bool, keepBefore);
    QFETCH(bool, keep);
    QFETCH(bool, holds);
    QFETCH(bool, passwordLine);
    Folder folder;
    auto store = [&] { return ini ? folder.iniStore() : folder.registry(); };
    TSettings before;
    before.Server = "gw";
    before.SavePass = true;
    before.Username = "ann";
    before.Password = "old";
    before.KeepInKeyring = keepBefore;
    // The first save has to be consistent: when the keyring is chosen from the start it also holds
    // the password, so no password line is there to begin with.
    before.KeyringHolds = keepBefore;
    store()->Save(before);
    if (ini) {
        // A line of the user's own, which no save touches.
        writeFile(folder.ini(), "; mine\n" + readFile(folder.ini()));
    }

    TSettings shown = before;
    // Old and new passwords differ so that the file shows which one it kept. With the keyring
    // chosen but not holding it yet, "old" must remain; with the keyring turned off, "new" is
    // written.
    shown.Password = "new";
    shown.KeepInKeyring = keep;
    shown.KeyringHolds = holds;
    store()->Save(shown);
    // For the registry both the choice and the password are looked for in user.reg, as they belong
    // to the user and not to the machine.
    const QByteArray text = readFile(ini ? folder.ini() : folder.user());
    QCOMPARE(text.contains("KeyringPass"), keep);
    QCOMPARE(text.contains("Passwd"), passwordLine);
    if (ini)
        QVERIFY(text.startsWith("; mine\n[MAIN]\n"));

    TSettings loaded;
    const TLoadResult result = store()->Load(loaded);
    QVERIFY(result.Complete());
    QCOMPARE(loaded.KeepInKeyring, keep);
    QCOMPARE(result.PasswordRead, passwordLine);
    // With the keyring chosen, a password line decides between the two results. In the "not held
    // yet" row the line is there, so the password was read from the file and is still to move; in
    // the two rows with the keyring chosen and no line, the load reports it as being in the
    // keyring.
    QCOMPARE(result.PasswordInKeyring, keep && !passwordLine);
    // A password left in the file while the keyring is chosen is one still to move.
    QCOMPARE(result.PasswordToMove, keep && passwordLine);
    if (passwordLine)
        QCOMPARE(loaded.Password, std::string(keep ? "old" : "new"));
    QCOMPARE(loaded.Username, std::string("ann"));
}

void TestStores::usageBudgetsComeBack_data()
{
    QTest::addColumn<bool>("ini");
    QTest::newRow("INI file") << true;
    QTest::newRow("registry") << false;
}

// The budgets, their month's start day and the hang-up: kept, and the start day read alone
// (for the usage report) without a write.
void TestStores::usageBudgetsComeBack()
{
    QFETCH(bool, ini);
    Folder folder;
    const std::string file = ini ? folder.ini().toStdString() : std::string();
    // The registry of the user's configuration folder, here the test's.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // The guard runs however the test ends, also when a failed check returns early. A variable
    // that was not set is removed again, since setting it to nothing would be a different state
    // for what runs later.
    const auto restore = qScopeGuard([&] {
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    // The store made below and StoredUsageStartDay must arrive at the same folder: the first is
    // given this path, while the second gets no folder and has to find it under XDG_CONFIG_HOME.
    const QString registryFolder = folder.dir.filePath(QStringLiteral("ostrel"));
    QVERIFY(QDir().mkpath(registryFolder));
    auto store = [&] {
        return ini ? folder.iniStore() : MakeRegistryStore(registryFolder.toStdString());
    };
    QCOMPARE(StoredUsageStartDay(file), 1); // nothing stored

    TSettings settings = expectedFromMachine();
    settings.UsageStartDay = 15;
    // Two budgets separated by a comma. The second has an escaped comma, %2C, in its name; the
    // store must return the text unchanged, because decoding it would make it look like a
    // separator.
    settings.UsageBudgets = "90:Office ISDN,5:a%2Cb";
    settings.UsageBudgetHangUp = true;
    store()->Save(settings);
    TSettings loaded;
    QVERIFY(store()->Load(loaded).Complete());
    QCOMPARE(loaded.UsageStartDay, 15);
    QCOMPARE(loaded.UsageBudgets, settings.UsageBudgets);
    QVERIFY(loaded.UsageBudgetHangUp);
    {
        // Counts from here on, after the save above, so a replace in the list could only come from
        // reading the start day.
        ReplaceCounter counter;
        QCOMPARE(StoredUsageStartDay(file), 15);
        QCOMPARE(counter.paths, QStringList());
    }
}

// Runs under a QCoreApplication, so these tests need no display. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStores)
#include "test_stores.moc"
