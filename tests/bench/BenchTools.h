#pragma once

// What the benchmarks share: timing, the process's memory, headless folders, and stand-ins for
// the notification area and the boxes that do nothing.
#include "ProcStatus.h"
#include "app/Dialer1.h"
#include "desktop/NotifyShell.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/SecondaryWindows.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sys/resource.h>

// The shortest of `runs` runs of `f`, in seconds.
template <typename F>
double BestOf(int runs, F f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// CPU time, user and system, this process has used so far, in seconds.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This process's resident memory in KiB, or -1.
inline long ResidentKiB()
{
    return ProcStatusKiB("VmRSS:");
}

// This process's largest resident memory since the last ResetPeakResidentKiB, in KiB, or -1.
inline long PeakResidentKiB()
{
    return ProcStatusKiB("VmHWM:");
}

// Starts a new peak at the present resident memory (Linux's clear_refs).
inline void ResetPeakResidentKiB()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// What a stretch of work does to the program: how late the event loop comes back (a timer asks
// every 10 ms; the largest lateness is as long as the window could not answer input), the
// resident memory at its peak, and how far a file (the log) grows at most.
class EventLoopProbe final
{
public:
    explicit EventLoopProbe(QString watchedFile = {}) : m_file(std::move(watchedFile))
    {
        ResetPeakResidentKiB();
        BeforeKiB = ResidentKiB();
        FileBefore = fileSize();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_last = std::chrono::steady_clock::now();
        m_timer.start(kInterval);
    }
    EventLoopProbe(const EventLoopProbe&) = delete;
    EventLoopProbe& operator=(const EventLoopProbe&) = delete;

    // Ends the watch; the figures stay.
    void Stop()
    {
        if (!m_timer.isActive())
            return;
        tick();
        m_timer.stop();
        PeakKiB = std::max(PeakKiB, PeakResidentKiB());
    }

    // Called on every tick, inside whatever event loop runs (a modal box's too).
    std::function<void()> OnTick;

    static constexpr int kInterval = 10;
    long BeforeKiB = 0;
    long PeakKiB = 0;
    qint64 FileBefore = 0;
    qint64 FilePeak = 0;
    double LargestDelayMs = 0;

private:
    qint64 fileSize() const { return m_file.isEmpty() ? 0 : QFileInfo(m_file).size(); }

    void tick()
    {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double, std::milli> since = now - m_last;
        m_last = now;
        LargestDelayMs = std::max(LargestDelayMs, since.count() - kInterval);
        FilePeak = std::max(FilePeak, fileSize());
        if (OnTick)
            OnTick();
    }

    QString m_file;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
};

// Headless, with settings and log in a folder of their own; made before the application. With
// `useDisplay`, a display given by DISPLAY or WAYLAND_DISPLAY is used instead of none.
struct HeadlessFolders
{
    explicit HeadlessFolders(bool useDisplay = false)
    {
        if (!useDisplay || (qEnvironmentVariableIsEmpty("DISPLAY") &&
                            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_STATE_HOME", Folders.filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Folders.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    QTemporaryDir Folders;
};

class NullShell final : public INotifyShell
{
public:
    bool Shell_NotifyIcon(NotifyIconMessage, const TNotifyIconData&) override { return true; }
    bool IsTrayAvailable() const override { return true; }
    QPoint CursorPos() const override { return {}; }
    Qt::KeyboardModifiers KeyboardModifiers() const override { return {}; }
};

class NullDialogs final : public IDialogs
{
public:
    void ShowError(const std::string&, TClosed closed = {}) override
    {
        if (closed)
            closed();
    }
    void ShowInformation(const std::string&, TClosed closed = {}) override
    {
        if (closed)
            closed();
    }
    void Open(QDialog&, TFinished finished = {}) override
    {
        if (finished)
            finished(mrOk);
    }
};

// The main window with its secondary windows, over the stand-ins; made after the application.
struct BenchWindow
{
    explicit BenchWindow(const QStringList& arguments)
        : Form(TfrmMainContext{Application, Shell, Dialogs, arguments}),
          Windows(QStringLiteral("Ostrel"), QIcon())
    {
        Form.SetSecondaryWindows(&Windows);
    }
    TApplication Application;
    NullShell Shell;
    NullDialogs Dialogs;
    TfrmMain Form;
    TSecondaryWindows Windows;
};
