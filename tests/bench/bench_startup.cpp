// Prints Ostrel's start-up time to the first turn of its message loop and its peak memory, next
// to a minimal Qt Widgets program with a tray icon built in the same tree; medians of 15 runs.
// Runs headless unless DISPLAY or WAYLAND_DISPLAY is set.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct Figures
{
    double Milliseconds = 0;
    long PeakKiB = 0;
};

Figures run(const QString& program, const QTemporaryDir& folders)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OSTREL_BENCH_T0"),
                       QString::number(now.tv_sec * 1000000000LL + now.tv_nsec));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("c")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folders.filePath(QStringLiteral("s")));
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    process.waitForFinished(60000);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    return {fields.value(0).toDouble(), fields.value(1).toLong()};
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString ostrel = folder + QStringLiteral("/startup_ostrel");
    const QString minimal = folder + QStringLiteral("/startup_minimal");
    QTemporaryDir folders;
    std::vector<double> ostrelTimes, minimalTimes;
    std::vector<long> ostrelPeaks, minimalPeaks;
    run(ostrel, folders); // the first start creates the settings files
    for (int i = 0; i < 15; ++i) {
        const Figures a = run(ostrel, folders);
        const Figures b = run(minimal, folders);
        ostrelTimes.push_back(a.Milliseconds);
        ostrelPeaks.push_back(a.PeakKiB);
        minimalTimes.push_back(b.Milliseconds);
        minimalPeaks.push_back(b.PeakKiB);
    }
    const double ot = median(ostrelTimes), mt = median(minimalTimes);
    const long op = median(ostrelPeaks), mp = median(minimalPeaks);
    std::printf("start-up to the first event-loop turn (median of 15):\n");
    std::printf("  ostrel   %8.1f ms   peak %7ld KiB\n", ot, op);
    std::printf("  minimal  %8.1f ms   peak %7ld KiB\n", mt, mp);
    std::printf("  ratio    %8.2f      peak %7.2f\n", ot / mt, double(op) / double(mp));
    return 0;
}
