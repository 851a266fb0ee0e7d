#pragma once

// Shared by the two start-up probes: at the message loop's first turn, print the time since
// the driver started the process (passed as nanoseconds of CLOCK_MONOTONIC in
// OSTREL_BENCH_T0) and the peak resident memory so far.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

inline void PrintStartupFigures()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* start = std::getenv("OSTREL_BENCH_T0");
    const long long t0 = start ? std::atoll(start) : 0;
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec - t0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", ns / 1e6, usage.ru_maxrss);
    std::fflush(stdout);
}
