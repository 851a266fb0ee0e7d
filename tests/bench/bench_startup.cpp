// Prints Ostrel's start-up next to a yardstick Qt Widgets program of the same kind built in the
// same tree (a main window with a menu bar and a tab page with a label and a button, a tray icon
// with a menu): the CPU time until idle, the peak and idle resident memory, and the time to the
// first turn of the message loop; medians of 15 runs each, taken in turn, and the ratios.
// `--mappings` adds where the resident memory of each is, by library, and what differs;
// `--instructions` adds the instructions each start-up runs, counted by valgrind's callgrind from
// the process's start to its end: a figure that load on the machine does not move.
// Runs on the display DISPLAY or WAYLAND_DISPLAY names (scripts/bench-x11.sh gives it Xvfb with
// an XEmbed tray), offscreen without one.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

struct Figures
{
    double FirstTurn = 0; // milliseconds
    double Cpu = 0;       // milliseconds until idle
    long PeakKiB = 0;
    long IdleKiB = 0;
};

// Both programs keep their files in `folders`; without a display they run offscreen.
QProcessEnvironment benchEnvironment(const QTemporaryDir& folders)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("c")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folders.filePath(QStringLiteral("s")));
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

Figures run(const QString& program, const QStringList& arguments, const QTemporaryDir& folders)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QProcessEnvironment environment = benchEnvironment(folders);
    environment.insert(QStringLiteral("OSTREL_BENCH_T0"),
                       QString::number(now.tv_sec * 1000000000LL + now.tv_nsec));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    return {fields.value(0).toDouble(), fields.value(1).toDouble(), fields.value(2).toLong(),
            fields.value(3).toLong()};
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The instructions callgrind counts for one run of `program`, or 0 without valgrind.
double instructions(const QString& program, const QStringList& arguments,
                    const QTemporaryDir& folders)
{
    const QProcessEnvironment environment = benchEnvironment(folders);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("valgrind"),
                  QStringList{QStringLiteral("--tool=callgrind"),
                              QStringLiteral("--callgrind-out-file=/dev/null"), program} +
                      arguments);
    if (!process.waitForFinished(600000))
        return 0;
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        const qsizetype at = line.indexOf("Collected :");
        if (at >= 0)
            return line.mid(at + 11).trimmed().toDouble();
    }
    return 0;
}

struct Medians
{
    std::vector<double> FirstTurn, Cpu, PeakKiB, IdleKiB;
    void add(const Figures& f)
    {
        FirstTurn.push_back(f.FirstTurn);
        Cpu.push_back(f.Cpu);
        PeakKiB.push_back(double(f.PeakKiB));
        IdleKiB.push_back(double(f.IdleKiB));
    }
};

void printRow(const char* name, double ostrel, double minimal, const char* unit)
{
    std::printf("  %-26s %9.1f %9.1f %8.2f   %s\n", name, ostrel, minimal, ostrel / minimal, unit);
}

// Resident KiB by mapping (a library, the program, the heap, anonymous memory) when idle.
std::map<QString, long> residentByMapping(const QString& program, const QStringList& arguments,
                                          const QTemporaryDir& folders)
{
    const QString copy = folders.filePath(QStringLiteral("smaps"));
    QFile::remove(copy);
    QProcessEnvironment environment = benchEnvironment(folders);
    environment.insert(QStringLiteral("OSTREL_BENCH_SMAPS"), copy);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    std::map<QString, long> resident;
    QFile smaps(copy);
    if (!smaps.open(QIODevice::ReadOnly))
        return resident;
    QString mapping;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && fields[1].size() == 4)
            mapping = fields.size() >= 6 ? QString::fromUtf8(fields[5]) : QStringLiteral("[anon]");
        else if (fields.size() >= 2 && fields[0] == "Rss:")
            resident[mapping] += fields[1].toLong();
    }
    return resident;
}

// The mappings whose resident memory differs most between the two programs: where Ostrel's
// start-up memory goes beyond the yardstick's.
void printMappings(const QString& ostrel, const QStringList& arguments, const QString& minimal,
                   const QTemporaryDir& folders)
{
    const std::map<QString, long> a = residentByMapping(ostrel, arguments, folders);
    const std::map<QString, long> b = residentByMapping(minimal, {}, folders);
    std::vector<std::pair<long, QString>> differences;
    std::set<QString> names;
    for (const auto& [name, kib] : a)
        names.insert(name);
    for (const auto& [name, kib] : b)
        names.insert(name);
    for (const QString& name : names) {
        const long difference = (a.count(name) ? a.at(name) : 0) - (b.count(name) ? b.at(name) : 0);
        if (difference != 0)
            differences.emplace_back(difference, name);
    }
    std::sort(differences.begin(), differences.end(), std::greater<>());
    std::printf("resident memory when idle by mapping, ostrel minus yardstick (KiB):\n");
    for (const auto& [difference, name] : differences) {
        if (std::abs(difference) >= 64)
            std::printf("  %+7ld  %s\n", difference, qPrintable(QFileInfo(name).fileName()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString ostrel = folder + QStringLiteral("/startup_ostrel");
    const QString minimal = folder + QStringLiteral("/startup_minimal");
    // A local server that is never dialled: nothing connects at start.
    const QStringList ostrelArguments{QStringLiteral("/s"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("/p"), QStringLiteral("9")};
    QTemporaryDir folders;
    Medians o, m;
    run(ostrel, ostrelArguments, folders); // the first start creates the settings files
    for (int i = 0; i < 15; ++i) {
        o.add(run(ostrel, ostrelArguments, folders));
        m.add(run(minimal, {}, folders));
    }
    std::printf("start-up, median of 15 runs each:    ostrel   yardstick  ratio\n");
    printRow("CPU time until idle", median(o.Cpu), median(m.Cpu), "ms (goal: ratio under 1.25)");
    printRow("peak resident memory", median(o.PeakKiB), median(m.PeakKiB),
             "KiB (goal: ratio 1.15 or less)");
    printRow("resident memory when idle", median(o.IdleKiB), median(m.IdleKiB), "KiB");
    printRow("time to the first loop turn", median(o.FirstTurn), median(m.FirstTurn), "ms");
    {
        // The two programs of a pair run back to back, so a pair's ratio is little moved by load
        // that changes over the whole run; the spread shows how far one run can be trusted.
        std::vector<double> ratios;
        for (size_t i = 0; i < o.Cpu.size(); ++i)
            ratios.push_back(o.Cpu[i] / m.Cpu[i]);
        std::sort(ratios.begin(), ratios.end());
        std::printf("  CPU ratio of each pair: median %.2f, middle half %.2f to %.2f\n",
                    median(ratios), ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4]);
    }
    if (QCoreApplication::arguments().contains(QStringLiteral("--mappings")))
        printMappings(ostrel, ostrelArguments, minimal, folders);
    if (QCoreApplication::arguments().contains(QStringLiteral("--instructions"))) {
        const double a = instructions(ostrel, ostrelArguments, folders);
        const double b = instructions(minimal, {}, folders);
        if (a > 0 && b > 0)
            printRow("instructions, whole run", a / 1e6, b / 1e6, "million (callgrind)");
        else
            std::printf("  (no instruction counts: valgrind did not run)\n");
    }
    return 0;
}
