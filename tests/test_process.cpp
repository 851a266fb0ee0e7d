#include "platform/CoreDumps.h"

#include <QTest>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class TestProcess : public QObject
{
    Q_OBJECT
private slots:
    void keepsOutOfCoreDumps();
};

// The change is made in a child, so that this test process stays as it was.
void TestProcess::keepsOutOfCoreDumps()
{
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const bool agreed = KeepOutOfCoreDumps();
        _exit(agreed && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestProcess)
#include "test_process.moc"
