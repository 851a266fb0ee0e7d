// CPU time of `ostrel --status` against a running Ostrel, next to `ostrel --version`, which
// answers before any Qt object exists. The client must cost about as little: it builds no
// window. Prints figures; asserts nothing.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double childCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of one run of the program with these arguments; -1 when it failed.
double cpuOfOneRun(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    const double before = childCpuSeconds();
    program.start(QStringLiteral(OSTREL_BINARY), arguments);
    if (!program.waitForFinished(60000) || program.exitCode() != 0)
        return -1;
    return childCpuSeconds() - before;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));

    // A running Ostrel that is never asked to connect.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QProcess running;
    running.setProcessEnvironment(environment);
    running.start(
        QStringLiteral(OSTREL_BINARY),
        {u"/s"_s, u"127.0.0.1"_s, u"/p"_s, QString::number(server.serverPort()), u"/nolog"_s});
    running.waitForStarted();
    for (int i = 0; i < 600 && cpuOfOneRun(environment, {u"--status"_s}) < 0; ++i)
        QThread::msleep(100); // until the running one answers

    std::vector<double> status, version, ratios;
    for (int i = 0; i < runs; ++i) {
        // Back to back, so that both of a pair see the same load of the machine.
        const double s = cpuOfOneRun(environment, {u"--status"_s});
        const double v = cpuOfOneRun(environment, {u"--version"_s});
        if (s < 0 || v < 0) {
            std::fputs("a run failed\n", stderr);
            return 1;
        }
        status.push_back(s);
        version.push_back(v);
        if (v > 0)
            ratios.push_back(s / v);
    }
    running.terminate();
    running.waitForFinished();
    std::printf("runs: %d\n", runs);
    std::printf("ostrel --status   CPU median %.1f ms\n", median(status) * 1000);
    std::printf("ostrel --version  CPU median %.1f ms\n", median(version) * 1000);
    std::printf("ratio of medians  %.2f\n", median(status) / median(version));
    if (!ratios.empty())
        std::printf("median of ratios  %.2f\n", median(ratios));
    return 0;
}
