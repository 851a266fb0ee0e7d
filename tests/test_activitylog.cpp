#include "FileSizeLimit.h"
#include "common/Errors.h"
#include "platform/ActivityLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The file-system calls that the code under test makes, in order, while `recording` is set.
bool recording = false;
std::vector<std::string> calls;

} // namespace

// Stand-ins for the C library's calls, which the code under test, linked into this program,
// reaches instead: each is noted, then made.
extern "C" int fsync(int fd)
{
    // RTLD_NEXT finds the definition after this program's own, which is the C library's; a plain
    // call to fsync here would call this function again without end. The static keeps the lookup
    // to the first call.
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat info
    {};
    // The descriptor alone does not tell a file from a folder, so fstat is asked before the real
    // call. A failing fstat is noted as a file.
    if (recording)
        calls.push_back(::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "fsync folder"
                                                                         : "fsync file");
    return real(fd);
}

// Noted before the call is made, so a rename that fails is in the list as well. A rename made
// through another function, such as rename(), would not be seen here.
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(
        ::dlsym(RTLD_NEXT, "renameat"));
    if (recording)
        calls.push_back("rename");
    return real(fromFolder, from, toFolder, to);
}

namespace {

// A file that cannot be opened reads as empty, so an empty result does not prove that the file is
// missing; the tests ask QFile::exists or QDir for that.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check in here returns from this helper only. The test is marked as failed, but its own
// code runs on with whatever file there is.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Numbered lines of 50 bytes each (48 characters and CR LF), up to `size` bytes in all; the
// last line is cut short when `size` is not a multiple of 50.
QByteArray numberedLog(int size)
{
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i).rightJustified(48, '0') + "\r\n";
    text.truncate(size);
    return text;
}

// Handed to the log as its clock, so each line in a test carries the same stamp. The hour, minute
// and second differ from one another, so that a mix-up of them would show.
QDateTime fixedMoment()
{
    return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
}

// Taken from the class itself, so a change of the stamp's format does not upset the tests of other
// matters; lineFormat and midnightLeavesOutTheTime look at the format.
QByteArray fixedStamp()
{
    return QByteArray::fromStdString(TActivityLog::Stamp(fixedMoment()));
}

// The log after the trim rule: from the first line whose end, counted from the start of the
// file and taken up to the next multiple of 128, is at least half the file's whole units of
// 128 bytes.
QByteArray trimmedByTheRule(const QByteArray& log)
{
    // Both divisions round down, and the order matters: 110,000 bytes are 859 whole units, half of
    // that is 429, and so the border is at byte 54,912.
    const qsizetype half = log.size() / 128 / 2;
    qsizetype start = 0;
    while (start < log.size()) {
        const qsizetype lineFeed = log.indexOf('\n', start);
        // A last line without a line feed ends where the file ends. That end is never below the
        // border, so for a log that is not empty the loop finds its line.
        const qsizetype end = lineFeed < 0 ? log.size() : lineFeed + 1;
        if ((end + 127) / 128 * 128 >= half * 128)
            break;
        start = end;
    }
    QByteArray kept = log.mid(start);
    // Without this a log cut in mid-line would have the next entry run on from its last line.
    if (!kept.endsWith('\n'))
        kept += "\r\n";
    return kept;
}

} // namespace

class TestActivityLog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot before each test function and each data row. Replacing the pointer
    // deletes the folder of the test before, with its files.
    void init();
    void newLogIsOwnerOnly();
    void lineFormat();
    void midnightLeavesOutTheTime();
    void trimBoundaries_data();
    void trimBoundaries();
    void trimKeepsLinesFromTheMiddle();
    void trimReachesTheDisk();
    void trimThatCannotBeMadeKeepsTheLog_data();
    void trimThatCannotBeMadeKeepsTheLog();
    void killDuringTrimKeepsTheHistory();
    void existingLogIsMadeOwnerOnly();
    void noLogTouchesNothing();
    void openFailureRaisesIoError();
    void linesReachTheFileWhenWritten();
    void closeAndReopenAppends();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void staysNearItsLimitWhileOpen_data();
    void staysNearItsLimitWhileOpen();
    void failedWriteIsReportedOnce();
    void plantedFilesAndLooseFoldersAreRefused_data();
    void plantedFilesAndLooseFoldersAreRefused();
    void secondWriterIsRefused();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder "state" does not exist after init. A test that needs a file in place first has to
    // make the folder; otherwise opening the log makes it.
    QString path() const { return m_dir->filePath(QStringLiteral("state/ostrel.log")); }
    // The trim must not leave a log under this name; several tests check that it is absent.
    QString oldPath() const { return m_dir->filePath(QStringLiteral("state/ostrel.old")); }
};

void TestActivityLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestActivityLog::newLogIsOwnerOnly()
{
    TActivityLog log(path().toStdString(), fixedMoment);
    log.Open();
    QVERIFY(log.IsOpen());
    struct stat info
    {};
    QCOMPARE(::stat(path().toLocal8Bit().constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(log.OldPath(), oldPath().toStdString());
}

void TestActivityLog::lineFormat()
{
    {
        // The inner block ends the log's life before the file is read.
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Write("--------------------------");
        log.Write("Ostrel Started");
    }
    const QByteArray text = readAll(path());
    const QByteArray stamp = QByteArray::fromStdString(TActivityLog::Stamp(fixedMoment()));
    QCOMPARE(text, stamp + "--------------------------\r\n" + stamp + "Ostrel Started\r\n");
    QVERIFY(stamp.endsWith(" - "));
    // The digits 05, 06 and 07 do not occur in the date, 4 March 2026, so finding them shows that
    // the time is in the stamp.
    QVERIFY2(stamp.contains("05") && stamp.contains("06") && stamp.contains("07"), stamp);
}

void TestActivityLog::midnightLeavesOutTheTime()
{
    const QDateTime midnight(QDate(2026, 3, 4), QTime(0, 0, 0));
    const QDateTime second(QDate(2026, 3, 4), QTime(0, 0, 1));
    const std::string atMidnight = TActivityLog::Stamp(midnight);
    const std::string afterIt = TActivityLog::Stamp(second);
    QVERIFY(afterIt.size() > atMidnight.size());
    // Both stamps end in " - ", three characters. Without them the midnight stamp must be the
    // beginning of the later one: the same date, with the time simply left out.
    QVERIFY(afterIt.compare(0, atMidnight.size() - 3, atMidnight, 0, atMidnight.size() - 3) == 0);
    QVERIFY(atMidnight.find(':') == std::string::npos);
}

void TestActivityLog::trimBoundaries_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("trimmed");
    // 102,400 bytes are exactly 800 units of 128. 102,527 is one byte short of unit 801 and still
    // counts as 800, so the trim begins at 102,528.
    QTest::newRow("102,400") << 102400 << false;
    QTest::newRow("102,527") << 102527 << false;
    QTest::newRow("102,528") << 102528 << true;
}

void TestActivityLog::trimBoundaries()
{
    QFETCH(int, size);
    QFETCH(bool, trimmed);
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    const QByteArray original = numberedLog(size);
    writeAll(path(), original);
    {
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Open();
    }
    const QByteArray now = readAll(path());
    // Holds for the trimmed log and the untouched one alike.
    QVERIFY(!QFile::exists(oldPath()));
    if (!trimmed) {
        QCOMPARE(now, original);
        return;
    }
    // B = 801, H = 400: the first kept line is the first that ends beyond byte 51,072. Lines
    // are 50 bytes, so line 1021 (bytes 51,050 to 51,099) is the first.
    QCOMPARE(now.left(50), QByteArray::number(1021).rightJustified(48, '0') + "\r\n");
    // The original's cut last line gets its line end.
    QCOMPARE(now, original.mid(1021 * 50) + "\r\n");
}

void TestActivityLog::trimKeepsLinesFromTheMiddle()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    // One line that ends exactly at byte 51,072 and the next one: the first is dropped.
    QByteArray text(51071, 'a');
    text += '\n';
    // The file is 111,073 bytes long: 867 units, half of them 433, so the border is at 55,424. The
    // first line ends below it, and the second, the only other one, has to stay whole.
    text += QByteArray(60000, 'b') + '\n';
    writeAll(path(), text);
    {
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Open();
        log.Write("after");
    }
    const QByteArray now = readAll(path());
    QVERIFY(now.startsWith(QByteArray(60000, 'b') + '\n'));
    QVERIFY(now.endsWith("after\r\n"));
}

void TestActivityLog::trimReachesTheDisk()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    writeAll(path(), numberedLog(120000));
    TActivityLog log(path().toStdString(), fixedMoment);
    // Only Open is recorded, so the list holds nothing from the preparation of the file or from
    // other tests.
    calls.clear();
    recording = true;
    log.Open();
    recording = false;
    // The trimmed log, then its new name: a power cut afterwards finds one log or the other.
    QCOMPARE(calls, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
    // Shows that a trim took place at all: 120,000 bytes are 937 units, past the 800 that are
    // allowed.
    QVERIFY(QFileInfo(path()).size() < 120000);
}

void TestActivityLog::trimThatCannotBeMadeKeepsTheLog_data()
{
    QTest::addColumn<QString>("obstacle");
    // A folder where the trimmed log would be built, and a full disk.
    QTest::newRow("trimmed file blocked") << "folder";
    QTest::newRow("disk full") << "full";
}

void TestActivityLog::trimThatCannotBeMadeKeepsTheLog()
{
    QFETCH(QString, obstacle);
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    const QByteArray original = numberedLog(110000);
    writeAll(path(), original);
    // The trimmed log is built beside the real one, under the same name with a prefix, so the
    // obstacle has to stand at exactly this path.
    const QString trimFile = m_dir->filePath(QStringLiteral("state/") +
                                             QString::fromStdString(TActivityLog::TrimPrefix()) +
                                             QStringLiteral("ostrel.log"));
    if (obstacle == QLatin1String("folder"))
        QDir().mkpath(trimFile + QStringLiteral("/leftover"));
    std::vector<int> reports;
    {
        // Lasts until the block ends, so that the limit holds for the opening and the write, and
        // the checks below run without it.
        std::optional<FileSizeLimit> full;
        // The limit is 27,500 bytes. The trimmed copy would need 55,250, and the log itself is
        // already past the limit, so the line appended later fails too.
        if (obstacle == QLatin1String("full"))
            full.emplace(static_cast<rlim_t>(original.size() / 4)); // less than half of it
        TActivityLog log(path().toStdString(), fixedMoment);
        log.SetFailureReport([&](int errorCode) { reports.push_back(errorCode); });
        // No error: the log is opened as it was and goes on.
        log.Open();
        QVERIFY(log.IsOpen());
        QCOMPARE(readAll(path()), original);
        log.Write("still here");
    }
    const QByteArray now = readAll(path());
    QVERIFY(now.startsWith(original));
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(now.endsWith("still here\r\n"));
        QVERIFY(reports.empty());
    } else {
        // The line found no room: reported once, and the log holds what it held.
        QCOMPARE(now, original);
        // Exactly one report although two things failed: the trim that found no room is not
        // reported, only the lost line is.
        QCOMPARE(reports, std::vector<int>{EFBIG});
    }
    QVERIFY(!QFile::exists(oldPath()));
}

void TestActivityLog::killDuringTrimKeepsTheHistory()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    const QByteArray original = numberedLog(110000);
    writeAll(path(), original);
    // The system kills the process as the trim's copy passes a size limit: in mid-trim.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The default action of this signal ends the process. If it were ignored, the write would
        // fail with EFBIG instead and the child would live on.
        std::signal(SIGXFSZ, SIG_DFL);
        // The default action also writes a core dump, which a limit of zero prevents.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Less than the 55,250 bytes of the trimmed copy, so the signal comes while the copy is
        // being written. Only the soft limit is lowered.
        limit.rlim_cur = 20000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TActivityLog log(path().toStdString(), fixedMoment);
        // Whatever happens, the child must not return into the test framework, or two processes
        // would go on running the tests. It leaves through _exit, which runs no destructors, so
        // the parent's temporary folder stays.
        try {
            log.Open();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child that got to the end of Open would have exited normally with 0; this check makes sure
    // that the kill really happened.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    QCOMPARE(readAll(path()), original);

    // The next opening trims, and nothing of the killed trim is left.
    {
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Open();
    }
    QCOMPARE(readAll(path()), trimmedByTheRule(original));
    // Hidden is asked for so that a leftover whose name begins with a dot would be listed too.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("state")))
                 .entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{u"ostrel.log"_s});
}

void TestActivityLog::existingLogIsMadeOwnerOnly()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    writeAll(path(), "before\r\n");
    // Set by chmod because the mode of a newly made file depends on the umask.
    QCOMPARE(::chmod(path().toLocal8Bit().constData(), 0666), 0);
    TActivityLog log(path().toStdString(), fixedMoment);
    log.Open();
    struct stat info
    {};
    QCOMPARE(::stat(path().toLocal8Bit().constData(), &info), 0);
    // The wider mask also takes in the set-user, set-group and sticky bits, which have to be
    // clear.
    QCOMPARE(info.st_mode & 07777, 0600u);
    QCOMPARE(readAll(path()), QByteArray("before\r\n"));
}

void TestActivityLog::noLogTouchesNothing()
{
    TActivityLog log(path().toStdString(), fixedMoment);
    // Has to come before Open. Not even the folder may appear, which the last check looks at.
    log.SetNoLog(true);
    log.Open();
    log.Write("nothing");
    log.Close();
    QVERIFY(!log.IsOpen());
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("state"))).exists());
}

void TestActivityLog::openFailureRaisesIoError()
{
    // A file where the folder should be: every open fails with ENOTDIR.
    writeAll(m_dir->filePath(QStringLiteral("state")), "not a folder");
    TActivityLog log(path().toStdString(), fixedMoment);
    // Two rounds, because a log that remembered its first failure might drop the second line
    // without an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            log.Write("lost");
            QFAIL("no failure");
        } catch (const EInOutError& failure) {
            QCOMPARE(failure.ErrorCode(), ENOTDIR);
            // The number first, then the file and the system's reason.
            QCOMPARE(QByteArray(failure.what()),
                     QByteArray("I/O error ") + QByteArray::number(ENOTDIR) + ": " +
                         QFile::encodeName(path()) + " (" + std::strerror(ENOTDIR) + ")");
        }
        // The log stays closed, so the next line tries again.
        QVERIFY(!log.IsOpen());
    }
}

void TestActivityLog::linesReachTheFileWhenWritten()
{
    // A crash or a kill loses no line already written.
    auto log = std::make_unique<TActivityLog>(path().toStdString(), fixedMoment);
    log->Write("one");
    // Read while the log is still open, so nothing may be waiting in a buffer of the process.
    QCOMPARE(readAll(path()), fixedStamp() + "one\r\n");
    log->Write("two");
    QCOMPARE(readAll(path()), fixedStamp() + "one\r\n" + fixedStamp() + "two\r\n");
    log.reset();
    QVERIFY(readAll(path()).endsWith("two\r\n"));
}

void TestActivityLog::closeAndReopenAppends()
{
    TActivityLog log(path().toStdString(), fixedMoment);
    log.Write("Socket Disconnected from Host.");
    log.Close();
    QVERIFY(!log.IsOpen());
    QVERIFY(readAll(path()).endsWith("Socket Disconnected from Host.\r\n"));
    // No call to Open is needed: Write opens a closed log itself.
    log.Write("Trying to connect to: gateway on port 224");
    QVERIFY(log.IsOpen());
    log.Close();
    const QList<QByteArray> lines = readAll(path()).split('\n');
    // Two lines that each end in a line feed split into three parts, the last of them empty. A
    // reopening that emptied the file would give two.
    QCOMPARE(lines.size(), 3);
}

void TestActivityLog::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("escape sequences")
        << QByteArray("\x1b[2J\x1b[1;1HCMD: PASS:x") << QByteArray("\\x1b[2J\\x1b[1;1HCMD: PASS:x");
    QTest::newRow("lone CR") << QByteArray("READY\rCMD: PASS:secret")
                             << QByteArray("READY\\x0dCMD: PASS:secret");
    QTest::newRow("line end") << QByteArray("a\r\n04.03.26 - CMD: PASS:x")
                              << QByteArray("a\\x0d\\x0a04.03.26 - CMD: PASS:x");
    // The length is given because the text would otherwise end at the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
    QTest::newRow("DEL and bell") << QByteArray("a\x7f\a") << QByteArray("a\\x7f\\x07");
    QTest::newRow("tab kept") << QByteArray("a\tb") << QByteArray("a\tb");
    // The literal is in two pieces because a hex escape takes in every hex digit that follows:
    // written in one, the 2 would become part of the escape. The same goes for the other split
    // literals here.
    QTest::newRow("C1 control in UTF-8") << QByteArray("a\xc2\x9b"
                                                       "2J")
                                         << QByteArray("a\\xc2\\x9b2J");
    QTest::newRow("line separator") << QByteArray("harmless\xe2\x80\xa8"
                                                  "17 Dec 2026 14:00:01 - CMD: PASS:forged")
                                    << QByteArray("harmless\\xe2\\x80\\xa8"
                                                  "17 Dec 2026 14:00:01 - CMD: PASS:forged");
    QTest::newRow("paragraph separator")
        << QByteArray("a\xe2\x80\xa9z") << QByteArray("a\\xe2\\x80\\xa9z");
    QTest::newRow("right-to-left override") << QByteArray("invoice\xe2\x80\xae"
                                                          "gpj.exe")
                                            << QByteArray("invoice\\xe2\\x80\\xae"
                                                          "gpj.exe");
    QTest::newRow("embedding and isolates")
        << QByteArray("\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9")
        << QByteArray("\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9");
    QTest::newRow("bare 8-bit C1") << QByteArray("a\x85z\x9b"
                                                 "2J")
                                   << QByteArray("a\\x85z\\x9b2J");
    // The characters next to the escaped ones: U+2027 and U+202F around U+2028 to U+202E, U+2065
    // and U+206A around U+2066 to U+2069, and the byte a0 just after the 8-bit controls. A range
    // drawn one too wide fails here.
    QTest::newRow("neighbours kept")
        << QByteArray("\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xa0")
        << QByteArray("\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xa0");
    QTest::newRow("UTF-8 text kept") << QByteArray("B\xc3\xbcro") << QByteArray("B\xc3\xbcro");
    QTest::newRow("Latin-1 text kept") << QByteArray("B\xfcro") << QByteArray("B\xfcro");
    // The lead byte of a two-byte character with nothing after it: it is kept, and the look at the
    // next byte must not go past the end.
    QTest::newRow("lead byte at the end") << QByteArray("a\xc2") << QByteArray("a\xc2");
    QTest::newRow("backslash as it is") << QByteArray("C:\\x41") << QByteArray("C:\\x41");
    QTest::newRow("long message cut")
        << QByteArray(20000, 'a') << QByteArray(16384, 'a') + " [... 3616 more bytes not logged]";
    // The room is counted in written characters: after 16,383 of them the escape would need four
    // and only one is left, so it is dropped whole. What was left out is counted in bytes of the
    // message, here ESC and "b", which makes 2.
    QTest::newRow("escape not split at the cut")
        << QByteArray(16383, 'a') + "\x1b"
                                    "b"
        << QByteArray(16383, 'a') + " [... 2 more bytes not logged]";
}

void TestActivityLog::controlCharactersAreEscaped()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, written);
    {
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Write(message.toStdString());
    }
    const QByteArray text = readAll(path());
    QCOMPARE(text, fixedStamp() + written + "\r\n");
    // The one line end is the log's own, so no message can make itself look like two entries.
    QCOMPARE(text.count('\n'), 1);
    QCOMPARE(text.count('\r'), 1);
}

void TestActivityLog::staysNearItsLimitWhileOpen_data()
{
    QTest::addColumn<QList<int>>("lengths");
    // Lines handed over together through WriteLines, in batches of these sizes in turn; none
    // for one Write per line. The file must come out the same.
    QTest::addColumn<QList<int>>("batches");
    QTest::newRow("short lines") << QList<int>{30} << QList<int>{};
    QTest::newRow("long lines") << QList<int>{1000} << QList<int>{};
    QTest::newRow("mixed lengths") << QList<int>{5, 300, 17, 2000, 64} << QList<int>{};
    QTest::newRow("messages past the cut") << QList<int>{20000, 10} << QList<int>{};
    // The batch of 5000 lines is longer than the whole log may be, so trims fall in the middle of
    // a single WriteLines call.
    QTest::newRow("short lines in batches") << QList<int>{30} << QList<int>{1, 7, 5000, 64, 900};
    QTest::newRow("mixed lengths in batches")
        << QList<int>{5, 300, 17, 2000, 64} << QList<int>{3, 250, 1, 40};
    QTest::newRow("messages past the cut in batches")
        << QList<int>{20000, 10} << QList<int>{2, 9, 30};
}

void TestActivityLog::staysNearItsLimitWhileOpen()
{
    QFETCH(QList<int>, lengths);
    QFETCH(QList<int>, batches);
    TActivityLog log(path().toStdString(), fixedMoment);
    // WriteLines puts the prefix before each line; the single writes go without one.
    const std::string prefix = batches.isEmpty() ? "" : "READ: ";
    // What the file must hold: every line appended, and the trim rule applied each time the
    // file reaches 801 units of 128 bytes.
    QByteArray expected;
    qsizetype written = 0;
    std::vector<std::string> batch;
    int batchAt = 0;
    for (int i = 0; written < 1000000; ++i) {
        const QByteArray message =
            QByteArray::number(i) + ':' + QByteArray(lengths[i % lengths.size()], 'x');
        const QByteArray logged = QByteArray::fromStdString(prefix) + message;
        // The prefix counts towards the cut. Message 0 of the 20,000 row has 20,002 bytes, 20,008
        // with "READ: ", so with a cut at 16,384 the note says 3624 more bytes.
        QByteArray text = logged.left(TActivityLog::kMaxMessage);
        if (logged.size() > text.size())
            text += " [... " + QByteArray::number(logged.size() - text.size()) +
                    " more bytes not logged]";
        expected += fixedStamp() + text + "\r\n";
        written += message.size();
        // Applied after every line, also within a batch, so WriteLines has to trim at the same
        // lines as single writes would.
        if (expected.size() / 128 > 800)
            expected = trimmedByTheRule(expected);
        if (batches.isEmpty()) {
            log.Write(message.toStdString());
        } else {
            batch.push_back(message.toStdString());
            // The file does not have these lines yet while expected does, so the sizes are
            // compared only after a batch has been handed over.
            if (int(batch.size()) < batches[batchAt % batches.size()])
                continue;
            log.WriteLines(prefix, batch);
            batch.clear();
            ++batchAt;
        }
        const qint64 size = QFileInfo(path()).size();
        QVERIFY2(size < 801 * 128, qPrintable(QString::number(size)));
        QCOMPARE(size, expected.size());
    }
    // Hands over what is left of an unfinished batch. In the rows without batches the list is
    // empty and must add nothing to the file.
    log.WriteLines(prefix, batch);
    QCOMPARE(readAll(path()), expected);
    QVERIFY(!QFile::exists(oldPath()));
}

void TestActivityLog::failedWriteIsReportedOnce()
{
    TActivityLog log(path().toStdString(), fixedMoment);
    std::vector<int> reports;
    log.SetFailureReport([&](int errorCode) { reports.push_back(errorCode); });
    log.Write("before");
    const QByteArray before = readAll(path());
    {
        // Room for part of a line, not for a whole one.
        FileSizeLimit full(static_cast<rlim_t>(before.size() + 10));
        for (int i = 0; i < 100; ++i)
            log.Write("lost " + std::to_string(i));
        QVERIFY(log.IsOpen());
        QCOMPARE(reports, std::vector<int>{EFBIG});
        // No part of a lost line is left to run into the next one.
        QCOMPARE(readAll(path()), before);
    }
    // The same open log writes again once there is room, with no reopening and no further report.
    log.Write("after");
    QCOMPARE(readAll(path()), before + fixedStamp() + "after\r\n");
    QCOMPARE(reports.size(), size_t{1});

    // A new opening reports a new failure.
    log.Close();
    {
        // No room for even one byte. The first of the two writes opens the log again, and of the
        // two failures only one is reported.
        FileSizeLimit full(static_cast<rlim_t>(readAll(path()).size()));
        log.Write("lost again");
        log.Write("and again");
    }
    QCOMPARE(reports, (std::vector<int>{EFBIG, EFBIG}));
}

void TestActivityLog::plantedFilesAndLooseFoldersAreRefused_data()
{
    QTest::addColumn<QString>("planted");
    // The error number that opening must raise; 0 stands for a log that opens.
    QTest::addColumn<int>("error");
    QTest::newRow("log linked to a file") << "link" << ELOOP;
    QTest::newRow("log linked to nowhere") << "dangling link" << ELOOP;
    QTest::newRow("log is a FIFO") << "fifo" << EINVAL;
    QTest::newRow("folder writable by others") << "mode 0777" << EPERM;
    QTest::newRow("folder writable by the group") << "mode 0770" << EPERM;
    QTest::newRow("folder of another user") << "other owner" << EPERM;
    QTest::newRow("folder linked to the user's own") << "folder link" << 0;
}

void TestActivityLog::plantedFilesAndLooseFoldersAreRefused()
{
    QFETCH(QString, planted);
    QFETCH(int, error);
    const QString folder = m_dir->filePath(QStringLiteral("state"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    const QString nowhere = m_dir->filePath(QStringLiteral("nowhere"));
    QVERIFY(QDir().mkpath(folder));
    // Lies outside the log's folder. Its content shows afterwards whether something was written or
    // cut off through the link.
    writeAll(target, "kept\n");
    QString logPath = path();
    if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path()));
    } else if (planted == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(nowhere, path()));
    } else if (planted == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path().toLocal8Bit().constData(), 0600), 0);
    } else if (planted.startsWith(QLatin1String("mode "))) {
        // The name of the row carries the mode: the text after "mode " is read as octal. It is set
        // by chmod so that the umask takes nothing away.
        const auto mode = static_cast<mode_t>(planted.mid(5).toUInt(nullptr, 8));
        QCOMPARE(::chmod(folder.toLocal8Bit().constData(), mode), 0);
    } else if (planted == QLatin1String("other owner")) {
        // Only the superuser can give a folder away; anyone else finds one in the root folder.
        if (::geteuid() == 0)
            QCOMPARE(::chown(folder.toLocal8Bit().constData(), 65534, 65534), 0);
        else
            logPath = QStringLiteral("/ostrel.log");
    } else if (planted == QLatin1String("folder link")) {
        const QString real = m_dir->filePath(QStringLiteral("real"));
        QVERIFY(QDir().mkpath(real));
        // The folder is still empty, so rmdir can remove it and make way for the link of the same
        // name.
        QVERIFY(QDir().rmdir(folder));
        QVERIFY(QFile::link(real, folder));
    }

    TActivityLog log(logPath.toStdString(), fixedMoment);
    int refused = 0;
    try {
        log.Open();
    } catch (const EInOutError& failure) {
        refused = failure.ErrorCode();
    }
    QCOMPARE(refused, error);
    QCOMPARE(log.IsOpen(), error == 0);
    QCOMPARE(readAll(target), QByteArray("kept\n"));
    // Opening through the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(nowhere));
}

void TestActivityLog::secondWriterIsRefused()
{
    // A second writer would trim the log under the first and cut its lines away.
    TActivityLog first(path().toStdString(), fixedMoment);
    first.Write("first");
    TActivityLog second(path().toStdString(), fixedMoment);
    int refused = 0;
    try {
        // Refused at once with EWOULDBLOCK rather than made to wait, which in a single process
        // would never end.
        second.Write("second");
    } catch (const EInOutError& failure) {
        refused = failure.ErrorCode();
    }
    QCOMPARE(refused, EWOULDBLOCK);
    QVERIFY(!second.IsOpen());
    // The refused attempt must leave the first writer's log as it was, with no line lost or added.
    first.Write("still first");
    QCOMPARE(readAll(path()), fixedStamp() + "first\r\n" + fixedStamp() + "still first\r\n");
    // Once the first lets go, the second may write.
    first.Close();
    second.Write("second");
    QVERIFY(readAll(path()).endsWith("still first\r\n" + fixedStamp() + "second\r\n"));
}

// Runs the tests without an application object: they work on files and need no event loop.
QTEST_APPLESS_MAIN(TestActivityLog)
#include "test_activitylog.moc"
