#include "platform/Paths.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using TClaim = TSingleInstance::TClaim;
Q_DECLARE_METATYPE(TClaim)

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void laterClaims_data();
    void laterClaims();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedRuntime;
};

void TestSingleInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_dir->filePath(QStringLiteral("runtime")).toLocal8Bit());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("runtime"))));
}

void TestSingleInstance::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
}

void TestSingleInstance::laterClaims_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<TClaim>("claim");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("first still running") << "running" << TClaim::Forwarded << true;
    QTest::newRow("first has ended") << "ended" << TClaim::First << false;
    QTest::newRow("another state folder") << "other folder" << TClaim::First << false;
    QTest::newRow("socket left by a crash") << "stale socket" << TClaim::Forwarded << true;
    QTest::newRow("folder path too long for a socket") << "long path" << TClaim::Forwarded << true;
    QTest::newRow("holder that does not listen") << "no socket" << TClaim::Unreachable << false;
}

void TestSingleInstance::laterClaims()
{
    QFETCH(QString, situation);
    QFETCH(TClaim, claim);
    QFETCH(bool, forwarded);
    std::string folder = m_dir->filePath(QStringLiteral("state/ostrel")).toStdString();
    if (situation == QLatin1String("long path"))
        folder = m_dir->filePath(QString(120, QLatin1Char('d')) + QStringLiteral("/ostrel"))
                     .toStdString();

    auto first = std::make_unique<TSingleInstance>(folder);
    int heldFolder = -1;
    if (situation == QLatin1String("no socket")) {
        // Another program holds the folder and never answers.
        int error = 0;
        heldFolder = OpenOwnFolder(folder, error);
        QVERIFY(heldFolder >= 0);
        QCOMPARE(::flock(heldFolder, LOCK_EX | LOCK_NB), 0);
        first.reset();
    } else {
        if (situation == QLatin1String("stale socket")) {
            // What a killed instance leaves behind: a socket file nobody listens on.
            QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
            QFile leftover(first->ServerPath());
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        QCOMPARE(first->Claim(), TClaim::First);
        if (situation == QLatin1String("ended"))
            first.reset();
    }
    if (situation == QLatin1String("long path"))
        QVERIFY(first->ServerPath().startsWith(m_dir->filePath(QStringLiteral("runtime/"))));

    const std::string laterFolder =
        situation == QLatin1String("other folder")
            ? m_dir->filePath(QStringLiteral("other/ostrel")).toStdString()
            : folder;
    std::unique_ptr<QSignalSpy> spy;
    if (first)
        spy = std::make_unique<QSignalSpy>(first.get(), &TSingleInstance::ComeForwardRequested);
    // A holder that never answers is given no time; one that does, all it needs.
    TSingleInstance later(laterFolder, claim == TClaim::Unreachable ? 0 : 30000);
    QCOMPARE(later.Claim(), claim);
    if (forwarded) {
        QVERIFY(spy->wait(30000));
        QCOMPARE(spy->size(), 1);
    } else if (spy) {
        QVERIFY(spy->isEmpty());
    }
    if (heldFolder >= 0)
        ::close(heldFolder);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
