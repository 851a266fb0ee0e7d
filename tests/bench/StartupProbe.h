#pragma once

// Shared by the two start-up probes. From the message loop's first turn on, it watches the
// process's CPU time; once a quiet spell shows the start-up is over, it prints one line and
// ends the program: the time from the driver's start of the process (nanoseconds of
// CLOCK_MONOTONIC in OSTREL_BENCH_T0) to the first turn in milliseconds, the CPU time used
// until idle in milliseconds, the peak resident memory and the resident memory when idle in
// KiB.
#include "ProcStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace startup_probe {

inline double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline long residentKiB()
{
    return ProcStatusKiB("VmRSS:");
}

// Sampled this often; idle once this many samples in a row added almost no CPU time.
constexpr int kSampleMilliseconds = 50;
constexpr int kQuietSamples = 6;
constexpr double kQuietCpuMilliseconds = 0.5;
// A bound for a start-up that never settles; the figures are printed then all the same.
constexpr int kMaxSamples = 400;

} // namespace startup_probe

// Call at the message loop's first turn.
inline void ProbeStartupUntilIdle()
{
    using namespace startup_probe;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* start = std::getenv("OSTREL_BENCH_T0");
    const long long t0 = start ? std::atoll(start) : 0;
    const double firstTurn = double(now.tv_sec * 1000000000LL + now.tv_nsec - t0) / 1e6;

    auto* sampler = new QTimer(QCoreApplication::instance());
    sampler->setInterval(kSampleMilliseconds);
    const double cpuNow = cpuMilliseconds();
    QObject::connect(
        sampler, &QTimer::timeout,
        [sampler, firstTurn, quietSince = cpuNow, last = cpuNow, quiet = 0, samples = 0]() mutable {
            const double cpu = cpuMilliseconds();
            if (cpu - last > kQuietCpuMilliseconds) {
                quiet = 0;
                quietSince = cpu;
            } else {
                ++quiet;
            }
            last = cpu;
            if (quiet < kQuietSamples && ++samples < kMaxSamples)
                return;
            sampler->stop();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%.3f %.3f %ld %ld\n", firstTurn, quietSince, usage.ru_maxrss,
                        residentKiB());
            std::fflush(stdout);
            // Where the resident memory is, for the benchmark's --mappings.
            // (/proc's files tell no size, so they are read, not copied.)
            if (const char* copy = std::getenv("OSTREL_BENCH_SMAPS")) {
                QFile smaps(QStringLiteral("/proc/self/smaps"));
                QFile out(QString::fromLocal8Bit(copy));
                if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                    out.write(smaps.readAll());
            }
            QCoreApplication::exit(0);
        });
    sampler->start();
}
