#include "common/ActivityLog.h"
#include "common/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

QDateTime fixedMoment()
{
    return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
}

} // namespace

class TestActivityLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void newLogIsOwnerOnly();
    void lineFormat();
    void midnightLeavesOutTheTime();
    void trimBoundaries_data();
    void trimBoundaries();
    void trimKeepsLinesFromTheMiddle();
    void failedRenameKeepsTheLog();
    void noLogTouchesNothing();
    void openFailureRaisesIoError();
    void bufferedLinesReachTheFile();
    void closeAndReopenAppends();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("state/ostrel.log")); }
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
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Write("--------------------------");
        log.Write("Ostrel Started");
    }
    const QByteArray text = readAll(path());
    const QByteArray stamp = QByteArray::fromStdString(TActivityLog::Stamp(fixedMoment()));
    QCOMPARE(text, stamp + "--------------------------\r\n" + stamp + "Ostrel Started\r\n");
    QVERIFY(stamp.endsWith(" - "));
    QVERIFY2(stamp.contains("05") && stamp.contains("06") && stamp.contains("07"), stamp);
}

void TestActivityLog::midnightLeavesOutTheTime()
{
    const QDateTime midnight(QDate(2026, 3, 4), QTime(0, 0, 0));
    const QDateTime second(QDate(2026, 3, 4), QTime(0, 0, 1));
    const std::string atMidnight = TActivityLog::Stamp(midnight);
    const std::string afterIt = TActivityLog::Stamp(second);
    QVERIFY(afterIt.size() > atMidnight.size());
    QVERIFY(afterIt.compare(0, atMidnight.size() - 3, atMidnight, 0, atMidnight.size() - 3) == 0);
    QVERIFY(atMidnight.find(':') == std::string::npos);
}

void TestActivityLog::trimBoundaries_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("trimmed");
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

void TestActivityLog::failedRenameKeepsTheLog()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("state")));
    const QByteArray original = numberedLog(110000);
    writeAll(path(), original);
    // A folder in the way of the ".old" file makes the rename fail.
    QDir().mkpath(oldPath() + QStringLiteral("/leftover"));
    {
        TActivityLog log(path().toStdString(), fixedMoment);
        log.Open();
        QVERIFY(log.IsOpen());
        log.Write("still here");
    }
    const QByteArray now = readAll(path());
    QVERIFY(now.startsWith(original));
    QVERIFY(now.endsWith("still here\r\n"));
}

void TestActivityLog::noLogTouchesNothing()
{
    TActivityLog log(path().toStdString(), fixedMoment);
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            log.Write("lost");
            QFAIL("no failure");
        } catch (const EInOutError& failure) {
            QCOMPARE(failure.ErrorCode(), ENOTDIR);
            QCOMPARE(QByteArray(failure.what()),
                     QByteArray("I/O error ") + QByteArray::number(ENOTDIR));
        }
        // The log stays closed, so the next line tries again.
        QVERIFY(!log.IsOpen());
    }
}

void TestActivityLog::bufferedLinesReachTheFile()
{
    auto log = std::make_unique<TActivityLog>(path().toStdString(), fixedMoment);
    log->Write("one");
    QCOMPARE(readAll(path()), QByteArray());
    log->Flush();
    QVERIFY(readAll(path()).endsWith("one\r\n"));
    log->Write("two");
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
    log.Write("Trying to connect to: gateway on port 224");
    QVERIFY(log.IsOpen());
    log.Close();
    const QList<QByteArray> lines = readAll(path()).split('\n');
    QCOMPARE(lines.size(), 3);
}

QTEST_APPLESS_MAIN(TestActivityLog)
#include "test_activitylog.moc"
