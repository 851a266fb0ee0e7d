/*
 * Exercises how the program keeps its settings: the registry kept in text files, the INI file, the
 * command line, and the main window that loads and saves through them. A test first builds a
 * temporary folder tree and points the XDG variables at it, then plants files there, starts a
 * window or the built program, and compares the files' bytes, modes and reported errors
 * afterwards. Where a test checks what was stored, it reads the file itself or opens a new store
 * or window, so that a value still held in memory cannot pass for a saved one. Slots ending in
 * _data fill the rows that the slot of the same name fetches.
 */
#include "MainWindowFixture.h"
#include "ScriptedServer.h"
#include "common/Common.h"
#include "common/Text.h"
#include "platform/ClientSocket.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "settings/CommandLine.h"
#include "settings/Settings.h"
#include "ui/TextBytes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TCommandLine)

namespace {

// Milliseconds allowed for a connection or a process start. The waits poll and return as soon as
// their condition holds, so a generous limit costs time only when a test fails.
constexpr int kWait = 10000;
// The path below a root, without the root's name: OpenKey and KeyExists take it in this form after
// SetRootKey, while the text files planted by the tests spell it out after HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE.
const std::string kKey = "SOFTWARE\\Tarvel\\Brackwyn";

// An absent or unreadable file gives the same empty bytes as an empty one. Where that difference
// matters, a test must check for the file's existence as well; incompleteLoad relies on the
// equality for rows that have no user file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces whatever the file held. The bytes are on disk once this
// returns, because the local QFile closes. A QVERIFY that fails here marks the test as failed but
// returns from this helper alone, so the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Folders for one test, with the registry's files and an INI path in them.
struct Folders
{
    // The member dir is built before this body runs, so its path can already be used. The
    // variables are process-wide: they steer windows created later in this process and are
    // inherited by child processes, and they keep their values until the next Folders overwrites
    // them.
    Folders()
    {
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    // Must name the folder that the window derives from XDG_CONFIG_HOME, since tests plant and
    // inspect files here while the window finds them by way of the environment.
    QString config() const { return dir.filePath(QStringLiteral("config/ostrel")); }
    QString machine() const { return config() + QStringLiteral("/machine.reg"); }
    QString user() const { return config() + QStringLiteral("/user.reg"); }
    QString ini() const { return dir.filePath(QStringLiteral("ostrel.ini")); }
    // Gives a new object at each call, built on the explicit folder rather than on the
    // environment. Tests use a second one to see what an earlier one left on disk.
    TRegistry registry() const { return TRegistry(config().toStdString()); }
    // Owns the whole tree and removes it when the struct is destroyed. A Folders is therefore
    // declared before the windows and processes that use it, so that it is destroyed after them.
    QTemporaryDir dir;
};

// A window created in the given folders; the folders outlive it.
std::unique_ptr<MainWindowFixture> start(QStringList arguments = {})
{
    // No folder is passed in: the window finds its files through the variables set by Folders, so
    // a Folders must exist before this is called.
    return std::make_unique<MainWindowFixture>(std::move(arguments), false);
}

// Keeps only the nine permission bits and prints them in octal, so 0100640 from stat becomes
// "640". The call follows links, which lets a test ask for a link's target, and a file that cannot
// be examined leaves the zeroed struct and gives "0".
QString modeOf(const QString& path)
{
    struct stat info
    {};
    ::stat(path.toLocal8Bit().constData(), &info);
    return QString::number(info.st_mode & 0777, 8);
}

// The text is read in base 8, so "640" becomes 0640, which is 416 in decimal; read as decimal it
// would set quite different bits.
void setMode(const QString& path, const QString& octal)
{
    QVERIFY(::chmod(path.toLocal8Bit().constData(), octal.toUInt(nullptr, 8)) == 0);
}

// The settings files a test writes through: an INI file, or one of the registry's roots.
enum class Store
{
    Ini,
    User,
    Machine
};

// Machine is handled by the default branch, so the function returns a path for each of the three
// values.
QString pathOf(const Folders& folders, Store store)
{
    switch (store) {
    case Store::Ini:
        return folders.ini();
    case Store::User:
        return folders.user();
    default:
        return folders.machine();
    }
}

// Writes "Server" through the store's own routines; the failure's text, empty on success.
QString writeServer(const Folders& folders, Store store, const std::string& server)
{
    // Failures arrive as exceptions. Turning them into text lets a test compare one string for
    // both outcomes, with the empty string standing for success.
    try {
        if (store == Store::Ini) {
            TIniFile(folders.ini().toStdString()).WriteString("MAIN", "Server", server);
        } else {
            TRegistry registry = folders.registry();
            // The root decides which file is written: the current user's root goes to user.reg and
            // the local machine's to machine.reg.
            registry.SetRootKey(store == Store::User ? TRegistry::HKEY_CURRENT_USER
                                                     : TRegistry::HKEY_LOCAL_MACHINE);
            // With true the key is created when it does not exist yet, which happens here whenever
            // the planted registry file is empty or absent.
            registry.OpenKey(kKey, true);
            registry.WriteString("Server", server);
        }
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    }
    return {};
}

// Takes its argument by value because ScramblePassword changes the text in place; the caller's
// string stays readable.
std::string scrambledText(std::string text)
{
    ScramblePassword(text);
    return text;
}

// Hidden is needed because the temporary files of a save begin with a dot and would otherwise go
// unseen. Sorting by name makes two listings comparable with a plain equality.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

// Lets Store travel through the test table's columns and QFETCH. It stands outside the unnamed
// namespace because the macro specialises a Qt template, which has to be done at global scope.
Q_DECLARE_METATYPE(Store)

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // The stand-ins.
    void registryTypesAndFailures();
    void handWrittenRegistryFileSurvives();
    void iniReadsAndWrites();
    void iniKeepsEveryOtherByte();
    void commandLine_data();
    void commandLine();
    void writesFollowLinks_data();
    void writesFollowLinks();
    void writesKeepPermissions_data();
    void writesKeepPermissions();
    void killedSaveLeavesNoDebris_data();
    void killedSaveLeavesNoDebris();
    void passwordComesBackExactly_data();
    void passwordComesBackExactly();

    // The settings of the main window.
    void registryFirstAndSecondStart();
    void registryRoundTrip();
    void typedPasswordComesBack_data();
    void typedPasswordComesBack();
    void portStoredAsTextGives224();
    void missingValueCostsThatValueOnly();
    void machineKeyHoldingUserValuesIsMoved();
    void moveOutOfMachineKeyWritesUserFirst();
    void machineRootThatCannotBeWritten();
    void incompleteLoad_data();
    void incompleteLoad();
    void unreadableFileIsReportedAndKept_data();
    void unreadableFileIsReportedAndKept();
    void startFailuresAreToldAndKeepTheLog_data();
    void startFailuresAreToldAndKeepTheLog();
    void iniFirstStartAndDefaults();
    void iniConversions();
    void commandLineTextsAreNeverStored();
    void closingSavesOnce();
    void sigtermWhileConnected();
    void terminationEndsTheProgram_data();
    void terminationEndsTheProgram();
    void desktopBoxesOnTheConfigPage();

    // Texts as bytes.
    void bytesInABox_data();
    void bytesInABox();
    void storedTextsComeBackUnchanged_data();
    void storedTextsComeBackUnchanged();
};

// Walks one key through creation, typed writes, failed reads and deletes, then opens the same
// folder with a second object to see what reached the file. The exact failure texts matter because
// they are what the window shows to the user.
void TestSettings::registryTypesAndFailures()
{
    Folders folders;
    TRegistry registry = folders.registry();
    registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
    QVERIFY(!registry.KeyExists(kKey));
    QVERIFY(registry.OpenKey(kKey, true));
    QVERIFY(registry.KeyExists(kKey));
    // A missing text reads as empty, while a missing number is a failure: callers can tell an
    // absent number from zero, but need ValueExists to tell an absent text from an empty one.
    QCOMPARE(registry.ReadString("Missing"), std::string());
    QVERIFY_THROWS_EXCEPTION(std::exception, registry.ReadInteger("Missing"));
    // The check above has already proved that this read throws, so this second call serves only to
    // compare the message and needs no QFAIL after it.
    try {
        registry.ReadInteger("Missing");
    } catch (const std::exception& failure) {
        QCOMPARE(QByteArray(failure.what()), QByteArray("Failed to get data for 'Missing'"));
    }
    // Quotes and backslashes delimit and escape texts in the file format, so this value comes back
    // whole only if writing and reading escape them in matching ways.
    registry.WriteString("Text", "a \"quoted\" \\ value");
    registry.WriteInteger("Number", -5);
    registry.WriteBool("Flag", true);
    QVERIFY(registry.ValueExists("Text"));
    try {
        // There is no conversion between types: a stored number is refused as text, and below a
        // stored text is refused as a number, even though both values exist.
        registry.ReadString("Number");
        QFAIL("no failure");
    } catch (const std::exception& failure) {
        QCOMPARE(QByteArray(failure.what()), QByteArray("Invalid data type for 'Number'"));
    }
    try {
        registry.ReadInteger("Text");
        QFAIL("no failure");
    } catch (const std::exception& failure) {
        QCOMPARE(QByteArray(failure.what()), QByteArray("Invalid data type for 'Text'"));
    }
    // A text holding line ends and zero bytes keeps them through the file; a read ends at the
    // first zero byte.
    registry.WriteString("Odd", std::string("a\nb\0c", 5));
    // Deleting a value that does not exist has to pass quietly; an exception here would end the
    // test as a failure.
    registry.DeleteValue("Missing");
    registry.DeleteValue("Flag");

    // No root is set on this object, yet it finds the key written under the current user: that is
    // the root a new TRegistry starts with. The first object is still alive, so the writes must
    // have reached the file without waiting for its destruction.
    TRegistry again = folders.registry();
    QVERIFY(again.OpenKey(kKey, false));
    QCOMPARE(again.ReadString("Text"), std::string("a \"quoted\" \\ value"));
    QCOMPARE(again.ReadInteger("Number"), -5);
    QVERIFY(!again.ValueExists("Flag"));
    // Five bytes were written, a, line feed, b, zero and c; the read stops at the zero and gives
    // the first three.
    QCOMPARE(again.ReadString("Odd"), std::string("a\nb"));
    QCOMPARE(modeOf(folders.user()), QStringLiteral("600"));
    QVERIFY(readFile(folders.user()).startsWith("Windows Registry Editor Version 5.00\n"));
}

// A file edited by hand may hold comments, foreign keys, unknown types and damaged lines. Reading
// has to step over what it cannot use, and a later write has to carry all of that along rather
// than rebuild the file from the values it understood.
void TestSettings::handWrittenRegistryFileSurvives()
{
    Folders folders;
    // The mix is deliberate: CR LF line ends, blanks around an equals sign, a hex value continued
    // over two lines by a backslash, a default value, a line without any syntax, a number that is
    // not hexadecimal and a name whose quote is never closed.
    const QByteArray original = "Windows Registry Editor Version 5.00\r\n"
                                "; written by hand\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                "\"Keep\"=\"me\"\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\r\n"
                                "  \"AutoDial\" = dword:00000001\r\n"
                                "\"Blob\"=hex:01,02,\\\r\n"
                                "  03,04\r\n"
                                "\"Wide\"=hex(2):41,00,00,00\r\n"
                                "@=\"default\"\r\n"
                                "this line is damaged\r\n"
                                "\"Broken\"=dword:xyz\r\n"
                                "\"Unclosed=\"text\r\n"
                                "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n"
                                "\"x\"=dword:1\r\n";
    writeFile(folders.user(), original);
    {
        TRegistry registry = folders.registry();
        QVERIFY(registry.OpenKey(kKey, false));
        // Blanks before the name and around the equals sign do not hide the value, and the key is
        // found although another one precedes it.
        QCOMPARE(registry.ReadBool("AutoDial"), true);
        // The bytes 41,00,00,00 are UTF-16 with the low byte first: 0041 is the letter A and 0000
        // ends the text.
        QCOMPARE(registry.ReadString("Wide"), std::string("A")); // expandable text reads
        // A damaged number counts as absent rather than as zero, so a caller falls back to its
        // default. The binary value on the next line does exist, but reading it as text fails.
        QVERIFY(!registry.ValueExists("Broken"));
        QVERIFY_THROWS_EXCEPTION(std::exception, registry.ReadString("Blob"));
        // This one write makes the whole file be saved again, which is what puts the odd lines at
        // risk.
        registry.WriteInteger("Redial", 4);
    }
    // Fragments are looked for instead of comparing the whole file, since the save adds a line.
    // "03,04" checks that the continuation line of the binary value survived too.
    const QByteArray saved = readFile(folders.user());
    for (const QByteArray& kept :
         {QByteArray("; written by hand"), QByteArray("\"Keep\"=\"me\""),
          QByteArray("[HKEY_CURRENT_USER\\Software\\Other]"), QByteArray("this line is damaged"),
          QByteArray("\"Broken\"=dword:xyz"), QByteArray("\"Unclosed=\"text"), QByteArray("03,04"),
          QByteArray("@=\"default\""), QByteArray("[HKEY_LOCAL_MACHINE\\Elsewhere]"),
          QByteArray("\"Redial\"=dword:00000004")})
        QVERIFY2(saved.contains(kept), kept.constData());
    TRegistry again = folders.registry();
    QVERIFY(again.OpenKey(kKey, false));
    QCOMPARE(again.ReadInteger("Redial"), 4);
    QCOMPARE(again.ReadBool("AutoDial"), true);
}

// Covers the lenient side of INI reading, the form in which new files are written, and the message
// when a path cannot be written.
void TestSettings::iniReadsAndWrites()
{
    Folders folders;
    writeFile(folders.ini(),
              "[main]\n Server =  \"gw.lan\" \nPort=0x10\n[USER]\nA=yes\nB=2\nC=$ff\n"
              "Long=" +
                  QByteArray(3000, 'x') + "\n");
    TIniFile ini(folders.ini().toStdString());
    // Section and key match whatever their case, blanks around the name and the value are dropped,
    // and one pair of surrounding quotes is removed. This trimming is why some scrambled passwords
    // cannot be stored as they stand.
    QCOMPARE(ini.ReadString("MAIN", "server", "none"), std::string("gw.lan"));
    // Numbers may be hexadecimal in two notations: 0x10 gives 16 here, and $ff gives 255 below.
    QCOMPARE(ini.ReadInteger("Main", "Port", 224), 16);
    // "yes" is not a number, so the caller's default is returned. Asking with both defaults shows
    // this; a single call could not tell it from a word understood as true.
    QCOMPARE(ini.ReadBool("USER", "A", true), true);
    QCOMPARE(ini.ReadBool("USER", "A", false), false);
    // A flag is read as a number, and a number other than 0, here 2, counts as true.
    QCOMPARE(ini.ReadBool("USER", "B", false), true);
    QCOMPARE(ini.ReadInteger("USER", "C", 0), 255);
    // A long value must arrive whole, without being cut at some buffer length.
    QCOMPARE(ini.ReadString("USER", "Long", ""), std::string(3000, 'x'));
    QCOMPARE(ini.ReadString("NONE", "x", "fallback"), std::string("fallback"));

    // The folder "sub" does not exist yet; the first write has to create it along with the file.
    TIniFile fresh(folders.dir.filePath(QStringLiteral("sub/new.ini")).toStdString());
    fresh.WriteInteger("USER", "Redial", 5);
    fresh.WriteBool("MAIN", "Flag", true);
    // Sections stand in the order they were first written, and a flag is stored as 1. The new file
    // is readable and writable by its owner alone, because it may come to hold a password.
    QCOMPARE(readFile(folders.dir.filePath(QStringLiteral("sub/new.ini"))),
             QByteArray("[USER]\nRedial=5\n[MAIN]\nFlag=1\n"));
    QCOMPARE(modeOf(folders.dir.filePath(QStringLiteral("sub/new.ini"))), QStringLiteral("600"));

    // The path runs through ostrel.ini, which is a regular file, so no folder can be created there
    // and the system answers "Not a directory". The message must carry the full path and that
    // reason.
    TIniFile blocked(folders.dir.filePath(QStringLiteral("ostrel.ini/x.ini")).toStdString());
    try {
        blocked.WriteString("MAIN", "Server", "x");
        QFAIL("no failure");
    } catch (const std::exception& failure) {
        QCOMPARE(QString::fromLocal8Bit(failure.what()),
                 u"Unable to write to "_s +
                     folders.dir.filePath(QStringLiteral("ostrel.ini/x.ini")) +
                     u" (Not a directory)"_s);
    }
}

// Three writes touch a changed line, an added line and an added section; the bytes around them
// must stay as they were, including the blanks before "Other" and the empty line.
void TestSettings::iniKeepsEveryOtherByte()
{
    Folders folders;
    const QByteArray original = "; comment\r\n[MAIN]\r\nServer = old   \r\n  Other=1\r\n\r\n"
                                "[USER]\r\nName=x\r\n[Third]\r\nz=9";
    writeFile(folders.ini(), original);
    TIniFile ini(folders.ini().toStdString());
    // The line is found in spite of its different case and is rewritten with the key as the caller
    // spells it and without the old blanks. The section header keeps its own spelling.
    ini.WriteString("main", "SERVER", "new");
    // A new key goes at the end of its own section, ahead of [Third], and takes over the file's CR
    // LF line ends.
    ini.WriteString("USER", "Added", "1");
    // The last line, z=9, has no line end. One must be added before the new header, or the two
    // would run together on one line.
    ini.WriteString("Fourth", "k", "v");
    QCOMPARE(readFile(folders.ini()),
             QByteArray("; comment\r\n[MAIN]\r\nSERVER=new\r\n  Other=1\r\n\r\n"
                        "[USER]\r\nName=x\r\nAdded=1\r\n[Third]\r\nz=9\r\n[Fourth]\r\nk=v\r\n"));
}

// The rows fix the parser's rules: which spellings count as options, what a value may look like
// and what remains when one is absent. "-USEREG" is the file name that results when no file is
// given.
void TestSettings::commandLine_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("noLog");
    QTest::newRow("none") << QStringList{} << false << "-USEREG"
                          << ""
                          << "" << false;
    // An option that expects a value but stands last has none to take, so the default stays.
    QTest::newRow("/f last") << QStringList{u"/f"_s} << false << u"-USEREG"_s << ""
                             << "" << false;
    // The word after /f is taken as the file name, and is then examined again as an option of its
    // own, so a single /debug both names the file and turns debugging on.
    QTest::newRow("/f then /debug")
        << QStringList{u"/f"_s, u"/debug"_s} << true << u"/debug"_s << ""
        << "" << false;
    // Option names match whatever their case. The value does not: the next row keeps the
    // lower-case "-usereg" exactly as typed, which makes it a file name different from "-USEREG".
    QTest::newRow("/file -USEREG")
        << QStringList{u"/FILE"_s, u"-USEREG"_s} << false << u"-USEREG"_s << ""
        << "" << false;
    QTest::newRow("-usereg names a file")
        << QStringList{u"/f"_s, u"-usereg"_s} << false << u"-usereg"_s << ""
        << "" << false;
    // /s and /SERVER are the same option, and the later of two values wins.
    QTest::newRow("repeated server")
        << QStringList{u"/s"_s, u"one"_s, u"/SERVER"_s, u"two"_s} << false << u"-USEREG"_s << "two"
        << "" << false;
    // Blanks, tabs and line ends around an option name are ignored, but a value keeps them: " 22 "
    // stays four characters long.
    QTest::newRow("values unchanged")
        << QStringList{u" /p "_s, u" 22 "_s, u"\t/NoLog\n"_s} << false << u"-USEREG"_s << ""
        << " 22 " << true;
    QTest::newRow("value examined as an option")
        << QStringList{u"/s"_s, u"/nolog"_s} << false << u"-USEREG"_s << "/nolog"
        << "" << true;
    // A dash does not introduce an option, an unknown one is skipped without complaint, and the
    // final /p has no value to take.
    QTest::newRow("others passed over")
        << QStringList{u"-debug"_s, u"/x"_s, u"/p"_s} << false << u"-USEREG"_s << ""
        << "" << false;
}

void TestSettings::commandLine()
{
    QFETCH(QStringList, parameters);
    QFETCH(bool, debug);
    QFETCH(QString, file);
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(bool, noLog);
    std::vector<std::string> list;
    for (const QString& parameter : parameters)
        list.push_back(parameter.toStdString());
    const TCommandLine parsed = ParseCommandLine(list);
    QCOMPARE(parsed.Debug, debug);
    QCOMPARE(QString::fromStdString(parsed.SettingsFile), file);
    QCOMPARE(QString::fromStdString(parsed.Server), server);
    QCOMPARE(QString::fromStdString(parsed.Port), port);
    QCOMPARE(parsed.NoLog, noLog);
}

// Each row combines a store with a kind of link. The chain applies to a relative link, since the
// test computes both of its hops as relative paths.
void TestSettings::writesFollowLinks_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("chain");
    QTest::newRow("INI file, absolute link") << Store::Ini << false << false;
    QTest::newRow("INI file, relative link") << Store::Ini << true << false;
    QTest::newRow("INI file, link to a link") << Store::Ini << true << true;
    QTest::newRow("user.reg, relative link") << Store::User << true << false;
    QTest::newRow("machine.reg, absolute link") << Store::Machine << false << false;
}

// People keep settings files in a folder of their own and link to them. A save that put a new file
// in the link's place would cut that tie, so the write has to land in the final target and leave
// the link as it is.
void TestSettings::writesFollowLinks()
{
    QFETCH(Store, store);
    QFETCH(bool, relative);
    QFETCH(bool, chain);
    Folders folders;
    const QString dotfiles = folders.dir.filePath(QStringLiteral("dotfiles"));
    const QString target = dotfiles + QStringLiteral("/kept");
    const QString link = pathOf(folders, store);
    QDir().mkpath(dotfiles);
    QDir().mkpath(QFileInfo(link).path());
    // An empty file is a valid start for the registry, while the INI file gets an old value for
    // the write to replace.
    writeFile(target, store == Store::Ini ? "[MAIN]\nServer=old\n" : "");
    // 640 differs from the 600 given to new files, so the later check shows that the target's own
    // mode was kept and not a fresh one assigned.
    setMode(target, QStringLiteral("640"));
    // A relative link is resolved from the folder that holds it, so the path is computed from
    // there: for ostrel.ini it is "dotfiles/kept", for config/ostrel/user.reg it is
    // "../../dotfiles/kept".
    QString pointsTo = relative ? QDir(QFileInfo(link).path()).relativeFilePath(target) : target;
    if (chain) {
        // The link now leads to "middle", which itself leads to "kept" beside it. Following a
        // single hop would replace "middle" by a file.
        const QString middle = dotfiles + QStringLiteral("/middle");
        QVERIFY(QFile::link(QStringLiteral("kept"), middle));
        pointsTo = QDir(QFileInfo(link).path()).relativeFilePath(middle);
    }
    QVERIFY(::symlink(pointsTo.toLocal8Bit().constData(), link.toLocal8Bit().constData()) == 0);
    // Taken after the link exists and before the write, so that a file left over from the save is
    // the only thing that could make the later listing differ.
    const QStringList besideLink = filesIn(QFileInfo(link).path());

    QCOMPARE(writeServer(folders, store, "new.lan"), QString());

    QVERIFY(QFileInfo(link).isSymLink());
    // Both paths are resolved completely, which proves that the link still ends at the same file
    // even through the chain.
    QCOMPARE(QFileInfo(link).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    QVERIFY(readFile(target).contains(store == Store::Ini ? "Server=new.lan" : "\"new.lan\""));
    QCOMPARE(modeOf(target), QStringLiteral("640"));
    // Nothing was left beside the link or the target.
    QCOMPARE(filesIn(QFileInfo(link).path()), besideLink);
    QCOMPARE(filesIn(dotfiles),
             chain ? QStringList({u"kept"_s, u"middle"_s}) : QStringList({QStringLiteral("kept")}));
}

// An empty mode means the file does not exist before the write. An empty failure means that the
// write has to succeed.
void TestSettings::writesKeepPermissions_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("mode"); // of the file before the write; empty: no file
    QTest::addColumn<QString>("failure");
    QTest::newRow("new INI file") << Store::Ini << QString() << QString();
    QTest::newRow("new user.reg") << Store::User << QString() << QString();
    QTest::newRow("INI file readable by all") << Store::Ini << "644" << QString();
    QTest::newRow("user.reg readable by the group") << Store::User << "640" << QString();
    QTest::newRow("machine.reg readable by all") << Store::Machine << "644" << QString();
    QTest::newRow("read-only INI file") << Store::Ini << "444"
                                        << "Unable to write to %1 (Permission denied)";
    QTest::newRow("read-only user.reg")
        << Store::User << "400"
        << "Failed to set data for 'Server': %1 (Permission denied)";
}

// A successful save keeps the mode the file had, and gives 600 to a file it creates. A file its
// owner has made read-only is refused, with both its content and its mode left alone.
void TestSettings::writesKeepPermissions()
{
    QFETCH(Store, store);
    QFETCH(QString, mode);
    QFETCH(QString, failure);
    Folders folders;
    const QString path = pathOf(folders, store);
    const QByteArray before = store == Store::Ini ? "[MAIN]\nServer=old\n" : "";
    if (!mode.isEmpty()) {
        writeFile(path, before);
        setMode(path, mode);
    }
    // The path is put in only where the text has a %1, since the rows for a success are empty and
    // have no place for it.
    QCOMPARE(writeServer(folders, store, "new.lan"),
             failure.contains(QStringLiteral("%1")) ? failure.arg(path) : failure);
    if (failure.isEmpty()) {
        QCOMPARE(modeOf(path), mode.isEmpty() ? QStringLiteral("600") : mode);
        QVERIFY(readFile(path).contains("new.lan"));
    } else {
        // Had the save written a new file and renamed it over the old one, a writable folder would
        // have been enough to replace a read-only file; this check and the next rule that out.
        QCOMPARE(modeOf(path), mode);
        QCOMPARE(readFile(path), before);
    }
}

void TestSettings::killedSaveLeavesNoDebris_data()
{
    QTest::addColumn<Store>("store");
    QTest::newRow("INI file") << Store::Ini;
    QTest::newRow("user.reg") << Store::User;
    QTest::newRow("machine.reg") << Store::Machine;
}

// A save cut short can leave its temporary file behind, scrambled password included. The next save
// has to clear it away without touching a file that another instance may be writing at that
// moment.
void TestSettings::killedSaveLeavesNoDebris()
{
    QFETCH(Store, store);
    Folders folders;
    const QString path = pathOf(folders, store);
    const QString folder = QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
    writeFile(path, store == Store::Ini ? "[MAIN]\nServer=old\n" : "");
    // What a save killed an hour ago left, one being written now by another instance, and
    // files of other names that merely look alike.
    const QString stale = folder + u"/."_s + name + u".ostrel-save-Ab3dE9"_s;
    // Has the same name pattern as the stale file but keeps its fresh time, so its age is the one
    // thing that protects it.
    const QString running = folder + u"/."_s + name + u".ostrel-save-Zz9yX8"_s;
    // The first ends in seven characters where a save uses six, and the others lack the pattern.
    // They are made an hour old below, so that their names alone protect them.
    const QStringList others = {folder + u"/."_s + name + u".ostrel-save-toolong"_s,
                                folder + u"/"_s + name + u".backup"_s, folder + u"/notes.txt"_s};
    for (const QString& file : QStringList{stale, running} + others)
        writeFile(file, "scrambled");
    // The two entries are the access time and the modification time, both set 3600 seconds back.
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const QString& file : QStringList{stale} + others)
        QVERIFY(::utimensat(AT_FDCWD, file.toLocal8Bit().constData(), anHourAgo, 0) == 0);

    QCOMPARE(writeServer(folders, store, "new.lan"), QString());
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(running));
    for (const QString& file : others)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    // The save itself leaves nothing: the folder holds what it held, less the stale file.
    QStringList expected = filesIn(folder);
    // The first save spared this file, so it is taken off the disk and out of the expected list.
    // The second save must then leave the folder with exactly the remaining names.
    QFile::remove(running);
    expected.removeAll(QFileInfo(running).fileName());
    QCOMPARE(writeServer(folders, store, "newer.lan"), QString());
    QCOMPARE(filesIn(folder), expected);
}

// The scrambled bytes are what goes into the file, so the rows choose bytes that would break a
// line, be trimmed off, or be mistaken for syntax.
void TestSettings::passwordComesBackExactly_data()
{
    // Rows give the scrambled form; the password is what scrambles to it.
    QTest::addColumn<Store>("store");
    QTest::addColumn<QByteArray>("scrambled");
    QTest::addColumn<bool>("escaped"); // INI: the line holds the escaped form
    // The length is given because the bytes include a zero, at which a plain C string would end.
    const QByteArray zero("\xff\x1e\x00\x2e\x7f", 5);
    const QByteArray lineFeed("\xe6\x8c\xb6\x35\x22\x2e\x0a", 7);
    const QByteArray carriageReturn("\x5d\x69\x97\x90\x72\x0d", 6);
    for (Store store : {Store::User, Store::Ini}) {
        const char* prefix = store == Store::User ? "registry: " : "INI: ";
        // The escaped form belongs to the INI store alone, so for the registry rows the flag is
        // cleared whatever the row says.
        auto row = [&](const char* name, const QByteArray& scrambled, bool escaped) {
            QTest::newRow(qPrintable(QLatin1String(prefix) + QLatin1String(name)))
                << store << scrambled << (store == Store::Ini && escaped);
        };
        row("zero byte", zero, true);
        row("line feed at the end", lineFeed, true);
        row("line feed inside", QByteArray("\xc1\n\xc2", 3), true);
        row("carriage return", carriageReturn, true);
        // INI reading drops blanks at both ends and a surrounding pair of quotes, so this row and
        // the next three would come back shortened if they were stored as they are.
        row("leading blank", " \xc1\xc2", true);
        row("trailing tab", "\xc1\xc2\t", true);
        row("double quotes around", "\"\xc1\"", true);
        row("single quotes around", "'\xc1'", true);
        // Stored unescaped, this text would be taken for the escaped form and read back as the
        // single byte 41, the letter A.
        row("begins like the escaped form", "hex:41", true);
        // A quote that does not enclose the whole value is not stripped, so the INI line needs no
        // escape. For the registry's file the same bytes test the escaping of quotes and
        // backslashes.
        row("backslash and quote", "\\\"\xc1", false);
        row("plain", "\xc1\xd2\xe3", false);
        row("empty", "", false);
    }
}

void TestSettings::passwordComesBackExactly()
{
    QFETCH(Store, store);
    QFETCH(QByteArray, scrambled);
    QFETCH(bool, escaped);
    Folders folders;
    std::string password = scrambled.toStdString();
    // Scrambling undoes itself, so applying it to the wanted stored bytes yields the password
    // whose saved form is those bytes.
    ScramblePassword(password);
    // Makes a new store at each call, so that the load below takes its values from the file and
    // not from the object that saved them.
    auto open = [&] {
        return store == Store::Ini ? MakeIniStore(folders.ini().toStdString())
                                   : MakeRegistryStore(folders.config().toStdString());
    };
    TSettings saved;
    saved.Server = "gw.lan";
    saved.SavePass = true;
    saved.Username = "ann";
    saved.Password = password;
    saved.Width = 500;
    saved.Height = 300;
    open()->Save(saved);

    TSettings loaded;
    const TLoadResult result = open()->Load(loaded);
    // Complete() and PasswordRead are separate answers: the values as a whole were read, and the
    // password in particular was among them.
    QVERIFY(result.Complete());
    QVERIFY(result.PasswordRead);
    QCOMPARE(QByteArray::fromStdString(loaded.Password), QByteArray::fromStdString(password));
    // Every other value came back too: the file is sound.
    QVERIFY(loaded == saved);
    if (store == Store::Ini) {
        // The escape must appear just where it is needed: the comparison fails both when it is
        // absent and when a plain password is escaped without cause.
        const QByteArray text = readFile(folders.ini());
        QCOMPARE(text.contains("\nPasswd=hex:"), escaped);
        // One line a value.
        QCOMPARE(text.count('\n'), 2 + qsizetype(std::size(kSettingDefs)));
    }
}

void TestSettings::typedPasswordComesBack_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<QString>("password");
    // Scrambled, these hold a zero byte and a line feed.
    QTest::newRow("registry, zero byte") << false << QStringLiteral("aaa\u00f11");
    QTest::newRow("registry, line feed") << false << QStringLiteral("xxx\u00e4\u00e4");
    QTest::newRow("INI, zero byte") << true << QStringLiteral("aaa\u00f11");
    QTest::newRow("INI, line feed") << true << QStringLiteral("xxx\u00e4\u00e4");
}

void TestSettings::typedPasswordComesBack()
{
    QFETCH(bool, ini);
    QFETCH(QString, password);
    Folders folders;
    const QStringList arguments =
        ini ? QStringList{QStringLiteral("/f"), folders.ini()} : QStringList{};
    {
        // This window lives in a block of its own and is gone before the second start, which
        // therefore has to take the password from the file.
        auto f = start(arguments);
        f->form->Ui().txtServer->setText(QStringLiteral("gw.lan"));
        f->form->Ui().chkSavePass->setChecked(true);
        f->form->Ui().txtPasswd->setText(password);
        f->form->Ui().btnSave->click();
        QVERIFY(f->dialogs.Errors.empty());
    }
    auto f = start(arguments);
    QCOMPARE(f->form->Ui().txtPasswd->text(), password);
    // The connection is given the password as UTF-8 bytes, not merely the text shown in the box,
    // so both are compared.
    QCOMPARE(QByteArray::fromStdString(f->form->Link().options().Password), password.toUtf8());
    QCOMPARE(f->form->Ui().spnRedial->value(), 3);
}

// A first start has nothing to read and must show the defaults without reporting an error, but it
// creates both keys. The second start finds them, which is what HaveSettings then reports,
// although they hold no values.
void TestSettings::registryFirstAndSecondStart()
{
    Folders folders;
    {
        auto f = start();
        QCOMPARE(f->form->Ui().txtServer->text(), QString());
        QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("224"));
        QVERIFY(f->form->Ui().chkRestore->isChecked());
        QVERIFY(!f->form->Ui().chkAutoConnect->isChecked());
        QCOMPARE(f->form->Ui().spnRedial->value(), 3);
        QCOMPARE(f->form->Link().defaultConnection(), -1);
        QVERIFY(!f->form->HaveSettings());
        // The group follows the chkAuth box, which is off by default; registryRoundTrip shows the
        // opposite case.
        QVERIFY(!f->form->Ui().grpAuth->isEnabled());
        QVERIFY(f->dialogs.Errors.empty());
        QCOMPARE(f->form->VersionText(), std::string("Version: 1.0.0.56"));
    }
    // Both keys now exist, empty.
    TRegistry registry = folders.registry();
    // The registry object opens the files after the first window has gone, so it sees what that
    // start left behind.
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    QVERIFY(registry.KeyExists(kKey));
    registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
    QVERIFY(registry.KeyExists(kKey));

    auto second = start();
    QVERIFY(second->form->HaveSettings());
    // The position run ends at its first value: the bounds stay as laid out.
    QCOMPARE(second->form->pos(), QPoint(282, 120));
}

// Nearly every control is moved away from its default, so that a setting which was not saved, or
// not loaded, shows up as a default after the second start.
void TestSettings::registryRoundTrip()
{
    Folders folders;
    {
        auto f = start();
        f->form->Ui().txtServer->setText(QStringLiteral("gateway.lan"));
        f->form->Ui().txtPort->setText(QStringLiteral("12a"));
        f->form->Ui().chkAuth->setChecked(true);
        f->form->Ui().chkSavePass->setChecked(true);
        f->form->Ui().txtUser->setText(QStringLiteral("ann"));
        f->form->Ui().txtPasswd->setText(QStringLiteral("s3cret"));
        f->form->Ui().chkAutoDial->setChecked(true);
        f->form->Ui().chkDisKills->setChecked(true);
        f->form->Ui().chkRestore->setChecked(false);
        f->form->Ui().spnRedial->setValue(7);
        f->form->Link().setDefaultConnection(2);
        f->form->move(300, 200);
        f->form->resize(500, 420);
        f->form->Ui().btnSave->click();
        QVERIFY(f->dialogs.Errors.empty());
    }
    // No password in the clear in the file.
    QVERIFY(!readFile(folders.user()).contains("s3cret"));
    // machine.reg was created by this run, so it must have the private mode of a new file.
    QCOMPARE(modeOf(folders.machine()), QStringLiteral("600"));

    auto f = start();
    QCOMPARE(f->form->Ui().txtServer->text(), QStringLiteral("gateway.lan"));
    QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("0")); // not a whole number: stored as 0
    QVERIFY(f->form->Ui().chkAuth->isChecked());
    QVERIFY(f->form->Ui().grpAuth->isEnabled());
    QCOMPARE(f->form->Ui().txtPasswd->text(), QStringLiteral("s3cret"));
    // The password has to reach the connection's options as well as the box, since those are what
    // a login uses.
    QCOMPARE(f->form->Link().options().Password, std::string("s3cret"));
    QVERIFY(f->form->Ui().chkAutoDial->isChecked());
    QVERIFY(f->form->Ui().chkDisKills->isChecked());
    QVERIFY(!f->form->Ui().chkRestore->isChecked());
    QCOMPARE(f->form->Ui().spnRedial->value(), 7);
    QCOMPARE(f->form->Link().defaultConnection(), 2);
    QCOMPARE(f->form->pos(), QPoint(300, 200));
    QCOMPARE(f->form->size(), QSize(500, 420));
}

// The registry does not convert types: "222" stored as text is not taken as 222, and the default
// of 224 is used. The server beside it loads normally, so the wrong type costs that one value.
void TestSettings::portStoredAsTextGives224()
{
    Folders folders;
    writeFile(folders.machine(), "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Brackwyn]\n"
                                 "\"Server\"=\"gw\"\n\"Port\"=\"222\"\n");
    auto f = start();
    QCOMPARE(f->form->Ui().txtServer->text(), QStringLiteral("gw"));
    QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("224"));
}

// The key lacks "DisconnectKills", which stands among values that are present. A loader that
// stopped at the first gap would lose those after it, and the close would then write defaults over
// them.
void TestSettings::missingValueCostsThatValueOnly()
{
    Folders folders;
    const QByteArray user = "Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\n"
                            "\"AutoDial\"=dword:00000001\n\"AutoConnect\"=dword:00000001\n"
                            "\"UseAuth\"=dword:00000001\n\"StartMinimized\"=dword:00000000\n"
                            "\"SavePass\"=dword:00000001\n\"Redial\"=dword:00000009\n"
                            "\"Passwd\"=\"" +
                            QByteArray::fromStdString(scrambledText("kept")) +
                            "\"\n\"RestoreWin\"=dword:00000000\n";
    writeFile(folders.user(), user);
    {
        auto f = start();
        QVERIFY(f->form->Ui().chkAutoDial->isChecked());
        QVERIFY(f->form->Ui().chkAutoConnect->isChecked());
        QVERIFY(f->form->Ui().chkAuth->isChecked());
        // The missing "DisconnectKills" keeps its default; the values after it are read.
        QVERIFY(!f->form->Ui().chkDisKills->isChecked());
        QVERIFY(f->form->Ui().chkSavePass->isChecked());
        QCOMPARE(f->form->Ui().spnRedial->value(), 9);
        QCOMPARE(f->form->Ui().txtPasswd->text(), QStringLiteral("kept"));
        QVERIFY(!f->form->Ui().chkRestore->isChecked());
        // Closing saves as well, and here that is the only save: no button is pressed.
        f->form->close();
    }
    // The close wrote the missing value and kept the others.
    const QByteArray saved = readFile(folders.user());
    QVERIFY(saved.contains("\"DisconnectKills\"=dword:00000000"));
    QVERIFY(saved.contains("\"Redial\"=dword:00000009"));
    QVERIFY(saved.contains("\"Passwd\"=\"" + QByteArray::fromStdString(scrambledText("kept"))));
}

// A machine key may hold values that belong to one user. The start moves them to the user's key,
// leaves the shared ones in place and shows the moved values at once. The numbers in the file are
// hexadecimal: e0 is 224 and 10 is 16.
void TestSettings::machineKeyHoldingUserValuesIsMoved()
{
    Folders folders;
    writeFile(folders.machine(),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Brackwyn]\n"
              "\"Server\"=\"gw\"\n\"Port\"=dword:000000e0\n"
              "\"Username\"=\"ann\"\n\"AutoDial\"=dword:00000001\n"
              "\"DisconnectKills\"=dword:00000001\n\"RestoreWin\"=dword:00000000\n"
              "\"DefaultConn\"=dword:00000002\n\"POS-Left\"=dword:00000010\n");
    auto f = start();
    QCOMPARE(f->form->Ui().txtUser->text(), QStringLiteral("ann"));
    QVERIFY(f->form->Ui().chkAutoDial->isChecked());
    QCOMPARE(f->form->Link().defaultConnection(), 2);

    TRegistry registry = folders.registry();
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    QVERIFY(registry.OpenKey(kKey, false));
    // DisconnectKills, RestoreWin and DefaultConn stay here and are also expected in the user's
    // key below, so for these three the move is a copy.
    for (const char* stays : {"Server", "Port", "DisconnectKills", "RestoreWin", "DefaultConn"})
        QVERIFY2(registry.ValueExists(stays), stays);
    // Passwd and Redial were not in the planted file; they are listed to show that the move does
    // not add them to the machine key on its way.
    for (const char* moved : {"Username", "AutoDial", "POS-Left", "Passwd", "Redial"})
        QVERIFY2(!registry.ValueExists(moved), moved);
    registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
    QVERIFY(registry.OpenKey(kKey, false));
    // The user's key ends up with its full set of values, including those the machine key never
    // had, so later starts find nothing absent.
    for (const char* name : {"AutoDial", "AutoConnect", "DisconnectKills", "SavePass", "POS-Left",
                             "POS-Top", "POS-Height", "POS-Width", "UseAuth", "Username", "Passwd",
                             "StartMinimized", "RestoreWin", "DefaultConn", "Redial"})
        QVERIFY2(registry.ValueExists(name), name);
    QCOMPARE(registry.ReadString("Username"), std::string("ann"));
}

// The order keeps a failed move from losing data: values are written to the user's key first and
// removed from the machine key after that. Here the first step fails, so the second must not
// happen.
void TestSettings::moveOutOfMachineKeyWritesUserFirst()
{
    // The user file cannot be written: the values must stay where they are.
    Folders folders;
    const QByteArray machine = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Brackwyn]\n"
                               "\"Server\"=\"gw\"\n\"Port\"=dword:000000e0\n"
                               "\"Username\"=\"ann\"\n\"AutoDial\"=dword:00000001\n"
                               "\"Passwd\"=\"x\"\n\"POS-Left\"=dword:00000010\n";
    writeFile(folders.machine(), machine);
    writeFile(folders.user(), "");
    // Mode 444 lets the start read the file normally and fail only when it comes to write.
    setMode(folders.user(), QStringLiteral("444"));
    auto f = start();
    // One message, naming the first value that was to be written, shows that the move stops at its
    // first failure instead of reporting each value in turn.
    QCOMPARE(f->dialogs.Errors,
             (std::vector<std::string>{"Failed to set data for 'AutoDial': " +
                                       folders.user().toStdString() + " (Permission denied)"}));
    TRegistry registry = folders.registry();
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    QVERIFY(registry.OpenKey(kKey, false));
    for (const char* kept : {"Username", "AutoDial", "Passwd", "POS-Left"})
        QVERIFY2(registry.ValueExists(kept), kept);
    QCOMPARE(registry.ReadString("Username"), std::string("ann"));
}

// Saving takes the machine's values first, so when that root cannot be written the failure names
// 'Server' and the user's values are not touched. Half a save would leave the two files
// disagreeing.
void TestSettings::machineRootThatCannotBeWritten()
{
    Folders folders;
    QDir().mkpath(folders.machine()); // a folder where the file should be: no access
    writeFile(folders.user(), "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\n"
                              "\"UseAuth\"=dword:00000001\n");
    const QByteArray user = readFile(folders.user());
    auto f = start();
    QVERIFY(!f->form->HaveSettings());
    QCOMPARE(f->form->Ui().txtServer->text(), QString());
    // Told at start, as any file that cannot be read.
    const std::string folder = folders.machine().toStdString();
    QCOMPARE(f->dialogs.Errors,
             (std::vector<std::string>{"Unable to read " + folder + " (Is a directory)"}));
    f->form->Ui().txtServer->setText(QStringLiteral("gw"));
    f->form->Ui().btnSave->click();
    QCOMPARE(f->dialogs.Errors.back(),
             "Failed to set data for 'Server': " + folder + " (Is a directory)");
    QCOMPARE(readFile(folders.user()), user); // nothing at all was stored
}

// Each row plants one value of the wrong type, which makes the load incomplete. The later rows
// have auto-connect on and name a local server on the command line, to show that the start goes on
// to connect in spite of the failure.
void TestSettings::incompleteLoad_data()
{
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QStringList>("arguments"); // %1 stands for a local server's port
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("server"); // shown after the start
    QTest::addColumn<bool>("connects");
    const QByteArray header = "Windows Registry Editor Version 5.00\n\n";
    const QByteArray machineKey = header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Brackwyn]\n";
    const QByteArray userKey = header + "[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\n";
    // The stored host must not be the one used: names under .invalid never resolve, so a
    // connection can succeed only through the command line's address. The port 500 is hexadecimal,
    // 1280 in decimal.
    const QByteArray stored =
        machineKey + "\"Server\"=\"stored.invalid\"\n\"Port\"=dword:00000500\n";
    const QByteArray autoConnect =
        "\"AutoDial\"=dword:00000000\n\"AutoConnect\"=dword:00000001\n"
        "\"UseAuth\"=dword:00000000\n\"StartMinimized\"=dword:00000000\n"
        "\"DisconnectKills\"=dword:00000000\n\"SavePass\"=dword:00000001\n"
        "\"Redial\"=dword:00000003\n\"POS-Left\"=dword:00000010\n";
    QTest::newRow("server of the wrong type, /s given")
        << machineKey + "\"Server\"=dword:00000001\n"
        << QByteArray() << QStringList{u"/s"_s, u"cmdline-host"_s}
        << u"Invalid data type for 'Server'"_s << "cmdline-host" << false;
    QTest::newRow("server of the wrong type, no /s")
        << machineKey + "\"Server\"=dword:00000001\n"
        << QByteArray() << QStringList{} << "Invalid data type for 'Server'"
        << "" << false;
    // "%1" stands in the place of the port because the local server picks it at run time.
    QTest::newRow("user name of the wrong type, local server given")
        << stored << userKey + autoConnect + "\"Username\"=dword:00000001\n"
        << QStringList{u"/s"_s, u"127.0.0.1"_s, u"/p"_s, u"%1"_s}
        << u"Invalid data type for 'Username'"_s << "127.0.0.1" << true;
    // Here the stored type is binary, not a number: it is refused as text just the same, and the
    // message names the password without showing it.
    QTest::newRow("password of the wrong type")
        << stored << userKey + autoConnect + "\"Passwd\"=hex:01\n"
        << QStringList{u"/s"_s, u"127.0.0.1"_s, u"/p"_s, u"%1"_s}
        << u"Invalid data type for 'Passwd'"_s << "127.0.0.1" << true;
}

// When a load fails the window holds defaults in place of stored values, so an automatic save at
// the close would destroy what is still in the file. The save at the close is therefore held back
// until the user presses Save Settings.
void TestSettings::incompleteLoad()
{
    QFETCH(QByteArray, machine);
    QFETCH(QByteArray, user);
    QFETCH(QStringList, arguments);
    QFETCH(QString, failure);
    QFETCH(QString, server);
    QFETCH(bool, connects);
    Folders folders;
    ScriptedServer local;
    // Rows without the marker pass through unchanged.
    arguments.replaceInStrings(QStringLiteral("%1"), local.portText());
    writeFile(folders.machine(), machine);
    // An absent user file is left absent rather than created empty. The later comparison still
    // works, as readFile gives empty bytes for it.
    if (!user.isEmpty())
        writeFile(folders.user(), user);
    {
        auto f = start(arguments);
        QCOMPARE(f->dialogs.Errors, (std::vector<std::string>{failure.toStdString()}));
        // The rest of the start-up ran all the same: the log is kept.
        QVERIFY(!f->form->VersionText().empty());
        QVERIFY(f->log().contains("Ostrel Started"));
        // A server from the command line is still the one used; the layout's never is.
        QCOMPARE(f->form->Ui().txtServer->text(), server);
        if (connects) {
            f->form->AutoConnectAtStart();
            QTRY_VERIFY_WITH_TIMEOUT(f->form->Socket()->Active(), kWait);
        }
        // The close does not put the defaults over what is stored.
        f->form->close();
        // Still just the message from the load: the close neither saved nor complained.
        QCOMPARE(f->dialogs.Errors.size(), size_t{1});
    }
    QCOMPARE(readFile(folders.machine()), machine);
    QCOMPARE(readFile(folders.user()), user);

    // Save Settings still saves, and so does the close after it.
    auto f = start(arguments);
    // The box is set away from its default, saved, then cleared and closed, so the two file checks
    // tell the button's save from the one at the close.
    f->form->Ui().chkDisKills->setChecked(true);
    f->form->Ui().btnSave->click();
    QCOMPARE(f->dialogs.Errors.size(), size_t{1});
    QVERIFY(readFile(folders.user()).contains("\"DisconnectKills\"=dword:00000001"));
    f->form->Ui().chkDisKills->setChecked(false);
    f->form->close();
    QVERIFY(readFile(folders.user()).contains("\"DisconnectKills\"=dword:00000000"));
}

void TestSettings::unreadableFileIsReportedAndKept_data()
{
    QTest::addColumn<Store>("store");
    QTest::newRow("INI file") << Store::Ini;
    QTest::newRow("user.reg") << Store::User;
}

// The mode allows writing but not reading, so a save at the close would succeed and replace values
// the program never saw. The close has to refrain on account of the failed read alone.
void TestSettings::unreadableFileIsReportedAndKept()
{
    QFETCH(Store, store);
    Folders folders;
    const QString path = pathOf(folders, store);
    QCOMPARE(writeServer(folders, store, "kept.lan"), QString());
    const QByteArray before = readFile(path);
    // The owner may write the file but not read it.
    setMode(path, QStringLiteral("200"));
    const QStringList arguments =
        store == Store::Ini ? QStringList{QStringLiteral("/f"), folders.ini()} : QStringList{};
    {
        auto f = start(arguments);
        QCOMPARE(f->dialogs.Errors.size(), size_t{1});
        // Only the start of the message is compared; the system's reason follows the path.
        QVERIFY2(QString::fromStdString(f->dialogs.Errors.front())
                     .startsWith(u"Unable to read "_s + path),
                 f->dialogs.Errors.front().c_str());
        f->form->close();
        QCOMPARE(f->dialogs.Errors.size(), size_t{1});
    }
    // Reading is allowed again so that the test itself can compare the bytes.
    setMode(path, QStringLiteral("600"));
    QCOMPARE(readFile(path), before);
}

// Each row puts something other than a readable settings file in its place, and expects a single
// message that names the path and the reason.
void TestSettings::startFailuresAreToldAndKeepTheLog_data()
{
    QTest::addColumn<QString>("file");    // what stands where a settings file belongs
    QTest::addColumn<QString>("failure"); // the box, %1 the path named
    QTest::newRow("user.reg a loop of links")
        << "loop"
        << "Unable to read %1 (Too many levels of symbolic links)";
    QTest::newRow("user.reg a folder") << "folder"
                                       << "Unable to read %1 (Is a directory)";
    QTest::newRow("user.reg a FIFO") << "FIFO"
                                     << "Unable to read %1 (not a regular file)";
    QTest::newRow("user.reg too large") << "large"
                                        << "%1 is too large (100 MB)";
    QTest::newRow("the settings folder a file") << "config file"
                                                << "Unable to read %1 (Not a directory)";
}

void TestSettings::startFailuresAreToldAndKeepTheLog()
{
    QFETCH(QString, file);
    QFETCH(QString, failure);
    Folders folders;
    QVERIFY(QDir().mkpath(folders.config()));
    const QByteArray user = QFile::encodeName(folders.user());
    QString named = folders.user();
    if (file == QLatin1String("loop")) {
        // The link points at its own name in the same folder, so following it never ends and the
        // system reports too many levels.
        QCOMPARE(::symlink("user.reg", user.constData()), 0);
    } else if (file == QLatin1String("folder")) {
        QCOMPARE(::mkdir(user.constData(), 0700), 0);
    } else if (file == QLatin1String("FIFO")) {
        // A plain open for reading would wait on a FIFO until some writer appears, so the program
        // has to recognise it and report it instead of hanging at its start.
        QCOMPARE(::mkfifo(user.constData(), 0600), 0);
    } else if (file == QLatin1String("large")) {
        writeFile(folders.user(), "Windows Registry Editor Version 5.00\n");
        // 100 << 20 is 104,857,600 bytes, the 100 MB of the message. Growing the file this way
        // needs no such amount of data to be written.
        QVERIFY(QFile::resize(folders.user(), 100 << 20));
    } else {
        // The whole folder becomes a file, so neither settings file can be reached. The single
        // message names machine.reg, the first one to be read.
        QVERIFY(QDir(folders.config()).removeRecursively());
        writeFile(folders.config(), "not a folder");
        named = folders.machine();
    }
    struct stat before
    {};
    // lstat looks at the link itself, where stat would fail on the loop. In the "config file" row
    // nothing exists at this path, so the call is expected to fail.
    QCOMPARE(::lstat(user.constData(), &before) == 0, file != QLatin1String("config file"));
    {
        auto f = start();
        QCOMPARE(f->dialogs.Errors.size(), size_t{1});
        QCOMPARE(QString::fromStdString(f->dialogs.Errors.front()), failure.arg(named));
        // The rest of the start-up ran: the log is kept, and Dial and Hangup wait for a
        // connection as after any start.
        QVERIFY2(f->log().contains("Ostrel Started"), f->log().constData());
        QVERIFY(!f->form->Ui().btnDial->isEnabled());
        QVERIFY(!f->form->Ui().btnKill->isEnabled());
        // The close writes nothing over what could not be read, and says nothing more.
        f->form->close();
        QCOMPARE(f->dialogs.Errors.size(), size_t{1});
    }
    struct stat after
    {};
    if (file != QLatin1String("config file")) {
        QCOMPARE(::lstat(user.constData(), &after), 0);
        // The same inode means the entry was not replaced by a new one, and the same size that it
        // was not written in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
    } else {
        QCOMPARE(readFile(folders.config()), QByteArray("not a folder"));
    }
}

// The INI defaults are those of the registry but for AutoConnect, which is on here and off in
// registryFirstAndSecondStart. The start alone creates neither the INI file nor the registry's;
// the first save does.
void TestSettings::iniFirstStartAndDefaults()
{
    Folders folders;
    auto f = start({u"/f"_s, folders.ini()});
    QCOMPARE(f->form->SettingsSession().FSettingsFile, folders.ini().toStdString());
    QCOMPARE(f->form->Ui().txtServer->text(), QString());
    QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("224"));
    QVERIFY(f->form->Ui().chkAutoConnect->isChecked());
    QVERIFY(f->form->Ui().chkRestore->isChecked());
    QVERIFY(!f->form->Ui().chkAutoDial->isChecked());
    QCOMPARE(f->form->Ui().spnRedial->value(), 3);
    QCOMPARE(f->form->Link().defaultConnection(), -1);
    QVERIFY(!f->form->HaveSettings());
    QVERIFY(!QFile::exists(folders.ini()));
    QVERIFY(!QFile::exists(folders.machine())); // the registry is not touched
    f->form->Ui().btnSave->click();
    const QByteArray saved = readFile(folders.ini());
    // The order of sections and keys is part of the check, as is an empty server being written out
    // and not left off.
    QVERIFY(saved.startsWith("[MAIN]\nServer=\nPort=224\n[USER]\nAutoDial=0\nAutoConnect=1\n"));
    QCOMPARE(modeOf(folders.ini()), QStringLiteral("600"));
}

// The window applies the INI reader's rules with its own defaults: "yes" is no number, so
// AutoConnect stays on and AutoDial stays off although both lines hold the same word, and 0x10
// gives port 16.
void TestSettings::iniConversions()
{
    Folders folders;
    writeFile(folders.ini(), "[MAIN]\nServer=gw\nPort=0x10\n[USER]\nAutoConnect=yes\nAutoDial=yes\n"
                             "POS-Left=150\nPOS-Top=160\n");
    {
        auto f = start({u"/f"_s, folders.ini()});
        QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("16"));
        QVERIFY(f->form->Ui().chkAutoConnect->isChecked());
        QVERIFY(!f->form->Ui().chkAutoDial->isChecked());
        QVERIFY(f->form->HaveSettings());
        QCOMPARE(f->form->pos(), QPoint(150, 160));
    }
    writeFile(folders.ini(), "[MAIN]\nPort=abc\n");
    // Without a usable number the port falls back to 224, not to 0, unlike text typed into the box
    // and saved.
    auto f = start({u"/f"_s, folders.ini()});
    QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("224"));
}

// Server and port from the command line are meant for one run. They are shown and used, but a save
// writes the stored values back in their place, except where the stored server is empty.
void TestSettings::commandLineTextsAreNeverStored()
{
    Folders folders;
    writeFile(folders.ini(), "[MAIN]\nServer=stored.lan\nPort=300\n");
    {
        auto f = start({u"/f"_s, folders.ini(), u"/s"_s, u"cmd.lan"_s, u"/p"_s, u"400"_s});
        QCOMPARE(f->form->Ui().txtServer->text(), QStringLiteral("cmd.lan"));
        QCOMPARE(f->form->Ui().txtPort->text(), QStringLiteral("400"));
        f->form->Ui().btnSave->click();
        // Shown again after the save.
        QCOMPARE(f->form->Ui().txtServer->text(), QStringLiteral("cmd.lan"));
    }
    QVERIFY(readFile(folders.ini()).startsWith("[MAIN]\nServer=stored.lan\nPort=300\n"));

    // Settings with an empty server: the command line's is what is stored.
    writeFile(folders.ini(), "[MAIN]\nServer=\n");
    {
        auto f = start({u"/f"_s, folders.ini(), u"/s"_s, u"cmd.lan"_s});
        // The empty stored server is what lets the command line's text through at the save below.
        QCOMPARE(f->form->SettingsSession().FSavedServer, std::string());
        f->form->Ui().btnSave->click();
    }
    QVERIFY(readFile(folders.ini()).contains("Server=cmd.lan\n"));
}

// Closing a connected window has to save, disconnect, log and drop the tray icon, and the signal
// must come once although several steps could each trigger it.
void TestSettings::closingSavesOnce()
{
    Folders folders;
    ScriptedServer server;
    server.Responder = [](const QByteArray&) { return QByteArray("READY\n"); };
    auto f = start({u"/f"_s, folders.ini()});
    f->form->Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
    f->form->Ui().txtPort->setText(server.portText());
    f->form->Ui().btnConnect->click();
    // Waits for the connection and for an empty queue, so that no command is still outstanding
    // when the window closes and the log's last line is predictable.
    QTRY_VERIFY_WITH_TIMEOUT(
        f->form->Socket()->Active() && f->form->Conversation().QueueTexts().empty(), kWait);
    QSignalSpy closed(f->form.get(), &TfrmMain::Closed);
    f->form->Ui().Exit1->trigger();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!f->form->Socket()->Active());
    QVERIFY(f->form->Tray() == nullptr); // the icon is gone
    QVERIFY(f->log().endsWith(" - Socket Disconnected from Host.\r\n"));
    QVERIFY(readFile(folders.ini()).contains("Server=127.0.0.1\n"));
    // A close while not connected adds nothing to the log.
    auto other = start({u"/f"_s, folders.ini()});
    // Read after the start, so it already holds the start's own lines and whatever follows can
    // come from the close alone.
    const QByteArray log = other->log();
    other->form->close();
    QCOMPARE(other->log(), log);
}

// Runs the built program as a process, because a signal sent to the test itself would end the
// test. A termination while connected must go through the ordinary close: disconnect, log, save,
// and exit code 0.
void TestSettings::sigtermWhileConnected()
{
    Folders folders;
    ScriptedServer server;
    // LIST is answered with one connection, named Office and numbered 1; the other commands get
    // the state DOWN. This takes the program far enough to ask for the status.
    server.Responder = [](const QByteArray& command) {
        return command == "LIST" ? QByteArray("Connections:\nOffice\n1\nREADY\n")
                                 : QByteArray("DOWN\nREADY\n");
    };
    writeFile(folders.ini(), "[MAIN]\nServer=127.0.0.1\nPort=" + server.portText().toLatin1() +
                                 "\n[USER]\nAutoConnect=1\n");
    QProcess ostrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Instances meet in the (temporary) state folder, not at a running Ostrel of the user's.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    ostrel.setProcessEnvironment(environment);
    ostrel.start(QStringLiteral(OSTREL_BINARY), {u"/f"_s, folders.ini()});
    QVERIFY(ostrel.waitForStarted(kWait));
    // The arrival of STAT shows that the program is connected and has worked through its first
    // commands, so the signal meets a live session.
    QTRY_VERIFY_WITH_TIMEOUT(server.Commands.contains("STAT"), 30000);
    ostrel.terminate(); // SIGTERM
    QTRY_COMPARE_WITH_TIMEOUT(ostrel.state(), QProcess::NotRunning, 30000);
    QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ostrel.exitCode(), 0);
    // The child inherited XDG_STATE_HOME from this process, so its log lies in the temporary tree.
    const QByteArray log =
        readFile(folders.dir.filePath(QStringLiteral("state/ostrel/ostrel.log")));
    QVERIFY(log.contains(" - Ostrel Started\r\n"));
    QVERIFY(log.contains(" - CMD: LIST\r\n"));
    QVERIFY(log.endsWith(" - Socket Disconnected from Host.\r\n"));
    // The planted file had no position values, so finding one proves that the settings were saved
    // on the way out.
    QVERIFY(readFile(folders.ini()).contains("POS-Width="));
}

void TestSettings::terminationEndsTheProgram_data()
{
    QTest::addColumn<bool>("boxAtStart"); // auto-connect with a port that is no number
    QTest::addColumn<bool>("saveFails");  // the INI file is read-only
    QTest::newRow("box open at start-up") << true << false;
    QTest::newRow("save at close fails") << false << true;
    QTest::newRow("box open and save fails") << true << true;
}

// With no one there to answer, neither an open message box nor a failing save may keep the program
// alive after the signal. A failure that cannot be shown in a box goes to standard error and to
// the log.
void TestSettings::terminationEndsTheProgram()
{
    QFETCH(bool, boxAtStart);
    QFETCH(bool, saveFails);
    Folders folders;
    writeFile(folders.ini(), "[MAIN]\nServer=127.0.0.1\nPort=9\n[USER]\nAutoConnect=" +
                                 QByteArray(boxAtStart ? "1" : "0") + "\n");
    if (saveFails)
        setMode(folders.ini(), QStringLiteral("444"));
    const QByteArray before = readFile(folders.ini());
    QStringList arguments{u"/f"_s, folders.ini()};
    // The command line's port takes the place of the stored 9; as 80x is not a number, the
    // automatic connection opens an error box instead of connecting.
    if (boxAtStart)
        arguments << u"/p"_s << u"80x"_s;
    QProcess ostrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Instances meet in the (temporary) state folder, not at a running Ostrel of the user's.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    ostrel.setProcessEnvironment(environment);
    ostrel.start(QStringLiteral(OSTREL_BINARY), arguments);
    QVERIFY(ostrel.waitForStarted(kWait));
    const QString logPath = folders.dir.filePath(QStringLiteral("state/ostrel/ostrel.log"));
    // The log is opened right before the box opens, and the signal is read once an event
    // loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logPath), 30000);
    ostrel.terminate(); // SIGTERM
    QTRY_COMPARE_WITH_TIMEOUT(ostrel.state(), QProcess::NotRunning, 30000);
    QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ostrel.exitCode(), 0);
    const QByteArray failure =
        "Unable to write to " + folders.ini().toLocal8Bit() + " (Permission denied)";
    const QByteArray errors = ostrel.readAllStandardError();
    // Compared with the flag and not merely tested for truth, so the row without a failing save
    // also checks that no such message appears.
    QCOMPARE(errors.contains("ostrel: " + failure + "\n"), saveFails);
    QCOMPARE(readFile(logPath).contains(" - " + failure + "\r\n"), saveFails);
    if (saveFails)
        QCOMPARE(readFile(folders.ini()), before);
    else
        QVERIFY(readFile(folders.ini()).contains("POS-Width="));
}

// Saving the password in the keyring makes sense only with Save Password on, so one box enables
// the other. The login entry is a file that the user or the desktop can change behind the
// program's back, so its box is read from disk again whenever the page is opened.
void TestSettings::desktopBoxesOnTheConfigPage()
{
    Folders folders;
    auto f = start();
    TfrmMainUi& ui = f->form->Ui();
    // The keyring's box goes with Save Password, and is named for screen readers.
    QCOMPARE(ui.chkKeyring->accessibleName(),
             QStringLiteral("Keep the password in the desktop's keyring"));
    QCOMPARE(ui.chkAutostart->accessibleName(), QStringLiteral("Start Ostrel when I log in"));
    ui.chkSavePass->setChecked(false);
    QVERIFY(!ui.chkKeyring->isEnabled());
    ui.chkSavePass->setChecked(true);
    QVERIFY(ui.chkKeyring->isEnabled());

    // The start at login follows its box at once; the box shows what is on disk.
    const QString entry =
        folders.dir.filePath(QStringLiteral("config/autostart/org.ostrel.Ostrel.desktop"));
    QVERIFY(!ui.chkAutostart->isChecked());
    ui.chkAutostart->click();
    QVERIFY(readFile(entry).contains("\nX-GNOME-Autostart-enabled=true\n"));
    QVERIFY(QFile::remove(entry)); // the user removes it
    f->form->Configure1Click();
    QVERIFY(!ui.chkAutostart->isChecked());
    ui.chkAutostart->click();
    // The old text is read in full before writeFile opens and truncates the file, as arguments are
    // evaluated ahead of the call.
    writeFile(entry, readFile(entry) + "Hidden=true\n"); // the user disables it
    // The box is refreshed on entering the page, so the test leaves it and comes back.
    f->form->Normal1Click();
    f->form->Configure1Click();
    QVERIFY(!ui.chkAutostart->isChecked());
    // Ticking the box again must drop the Hidden line, which would otherwise keep the entry
    // disabled while the box shows it as on.
    ui.chkAutostart->click();
    QVERIFY(ui.chkAutostart->isChecked());
    QVERIFY(!readFile(entry).contains("Hidden"));
    ui.chkAutostart->click();
    QVERIFY(!ui.chkAutostart->isChecked());
    QVERIFY(!QFile::exists(entry));
    QVERIFY(f->dialogs.Errors.empty());
}

// Bytes that are valid UTF-8 throughout are shown as such; otherwise the whole text is read as
// Latin-1, one character for each byte.
void TestSettings::bytesInABox_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("gw.lan") << QStringLiteral("gw.lan");
    QTest::newRow("UTF-8") << QByteArray("J\xc3\xbcrgen") << QStringLiteral("J\u00fcrgen");
    QTest::newRow("Latin-1") << QByteArray("J\xfcrgen") << QStringLiteral("J\u00fcrgen");
    // The lone c3 begins a UTF-8 sequence that never ends, so the text falls back to Latin-1 and
    // shows Ã.
    QTest::newRow("cut UTF-8") << QByteArray("ab\xc3") << QStringLiteral("ab\u00c3");
    // The fallback covers the whole text: the pair c3 bc would be ü by itself, but the stray ff
    // makes all three bytes show as separate characters.
    QTest::newRow("UTF-8 with a stray byte")
        << QByteArray("\xc3\xbc\xff") << QStringLiteral("\u00c3\u00bc\u00ff");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\ufeffx");
}

// A box shows characters while the settings hold bytes, so the bytes are remembered beside the
// text. They are returned as long as the user has not edited the box and its text is the one shown
// for them; otherwise the text counts, as UTF-8.
void TestSettings::bytesInABox()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const std::string original = bytes.toStdString();
    QLineEdit box;
    QSignalSpy changed(&box, &QLineEdit::textChanged);
    QString bytesWhenChanged;
    // Latin-1 maps each byte to one character, so the bytes fit a QString without loss. The
    // handler runs inside SetTextBytes, so the new bytes must be in place before the box reports
    // its change.
    connect(&box, &QLineEdit::textChanged,
            [&] { bytesWhenChanged = QString::fromLatin1(TextBytes(&box)); });
    SetTextBytes(&box, original);
    QCOMPARE(box.text(), shown);
    QCOMPARE(TextBytes(&box), original);
    // In the empty row the box's text does not change, so there is no signal and nothing for the
    // handler to record.
    if (!changed.isEmpty()) // a handler of the change already reads the new bytes
        QCOMPARE(bytesWhenChanged, QString::fromLatin1(bytes));
    // Edited, the text is what counts, as UTF-8.
    box.setText(shown + QStringLiteral("\u00e9"));
    QCOMPARE(QByteArray::fromStdString(TextBytes(&box)),
             (shown + QStringLiteral("\u00e9")).toUtf8());
    // Put back as it was shown: the bytes again.
    box.setText(shown);
    QCOMPARE(TextBytes(&box), original);
    // Edited by the user, the text counts even when it reads as before.
    if (!shown.isEmpty()) {
        // Keys count as the user's edit, unlike setText above. Deleting and retyping the last
        // letter leaves the same text, but a Latin-1 ü, the byte fc, is now returned as c3 bc.
        QTest::keyClick(&box, Qt::Key_End);
        QTest::keyClick(&box, Qt::Key_Backspace);
        box.insert(shown.right(1));
        QCOMPARE(box.text(), shown);
        QCOMPARE(QByteArray::fromStdString(TextBytes(&box)), shown.toUtf8());
    }

    QComboBox list;
    AddItemBytes(&list, "first");
    AddItemBytes(&list, original);
    QCOMPARE(list.itemText(1), shown);
    QCOMPARE(ItemBytes(&list, 1), original);
    QCOMPARE(ItemBytes(&list, 0), std::string("first"));
    // -1 is the index of a list without a selection and 2 is one past the last item; both give an
    // empty text rather than a failure.
    QCOMPARE(ItemBytes(&list, -1), std::string());
    QCOMPARE(ItemBytes(&list, 2), std::string());
}

// The server's byte e4 is not valid UTF-8 in its place, so a program that stored what its boxes
// show would change it.
void TestSettings::storedTextsComeBackUnchanged_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("retyped"); // the user deletes the name's last letter and types it
    QTest::addColumn<QByteArray>("savedUser");
    const QByteArray latin1("J\xfcrgen");
    const QByteArray utf8("J\xc3\xbcrgen");
    const QByteArray server("m\xe4in.lan");
    for (bool ini : {false, true}) {
        const QString store = ini ? QStringLiteral("INI: ") : QStringLiteral("registry: ");
        QTest::newRow(qPrintable(store + u"Latin-1"_s))
            << ini << server << latin1 << false << latin1;
        QTest::newRow(qPrintable(store + u"UTF-8"_s)) << ini << utf8 << utf8 << false << utf8;
        // Only the edited name turns into UTF-8; the untouched server in the same window keeps its
        // Latin-1 bytes.
        QTest::newRow(qPrintable(store + u"name edited"_s))
            << ini << server << latin1 << true << utf8;
        // Longer than a text box holds unless told otherwise.
        const QByteArray longName(40000, 'n');
        // A QLineEdit holds 32,767 characters by default, so without a higher limit these texts
        // would be cut on display and then saved shortened.
        QTest::newRow(qPrintable(store + u"40,000 bytes"_s))
            << ini << QByteArray(40000, 's') << longName << false << longName;
    }
}

// Stores the bytes directly, lets a window load and save them by its close, and reads them back
// through a new store. Without an edit the way through the boxes must change nothing.
void TestSettings::storedTextsComeBackUnchanged()
{
    QFETCH(bool, ini);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, user);
    QFETCH(bool, retyped);
    QFETCH(QByteArray, savedUser);
    Folders folders;
    auto open = [&] {
        return ini ? MakeIniStore(folders.ini().toStdString())
                   : MakeRegistryStore(folders.config().toStdString());
    };
    TSettings stored;
    stored.Server = server.toStdString();
    stored.Username = user.toStdString();
    stored.UseAuth = true;
    open()->Save(stored);
    const QStringList arguments =
        ini ? QStringList{QStringLiteral("/f"), folders.ini()} : QStringList{};
    {
        auto f = start(arguments);
        QCOMPARE(f->form->Ui().txtServer->text(), ToQ(stored.Server));
        QCOMPARE(f->form->Ui().txtUser->text(), ToQ(stored.Username));
        if (retyped) {
            // The names used in the edited rows end in n, so Backspace and the N key restore the
            // same text; the check after them guards that.
            QTest::keyClick(f->form->Ui().txtUser, Qt::Key_End);
            QTest::keyClick(f->form->Ui().txtUser, Qt::Key_Backspace);
            QTest::keyClick(f->form->Ui().txtUser, Qt::Key_N);
            QCOMPARE(f->form->Ui().txtUser->text(), ToQ(stored.Username));
        }
        f->form->close();
        QVERIFY(f->dialogs.Errors.empty());
    }
    TSettings loaded;
    QVERIFY(open()->Load(loaded).Complete());
    QCOMPARE(QByteArray::fromStdString(loaded.Server), server);
    QCOMPARE(QByteArray::fromStdString(loaded.Username), savedUser);
}

// Supplies main with an application object, which the widgets need, and runs the slots in the
// order of their declaration. The moc output is included after it because the Q_OBJECT class is
// defined in this source and not in a header.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
