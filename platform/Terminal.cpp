#include "Terminal.h"

#include "Memory.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Signals that end the program, and those that stop it (Ctrl+Z, a read or write from the
// background): each gives the terminal back first.
constexpr std::array kWatchedSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t g_caught = 0;

extern "C" void noteSignal(int signalNumber)
{
    g_caught = signalNumber;
}

bool stops(int signalNumber)
{
    return signalNumber == SIGTSTP || signalNumber == SIGTTIN || signalNumber == SIGTTOU;
}

enum class TRead
{
    Line,
    Ended,
    Signalled,
};

// Reads up to the line's end. The watched signals are blocked but while waiting for input, and
// the wait unblocks them in the same step, so one that comes just before the wait still ends it.
TRead readLine(std::string& typed, std::size_t maxBytes, const sigset_t& waiting)
{
    while (true) {
        if (g_caught != 0)
            return TRead::Signalled;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, &waiting) < 0) {
            if (errno == EINTR)
                continue;
            return TRead::Ended;
        }
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return TRead::Ended;
        if (c == '\n')
            return TRead::Line;
        if (typed.size() < maxBytes)
            typed.push_back(c);
    }
}

} // namespace

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> ReadHiddenLine(std::size_t maxBytes)
{
    std::string typed;
    while (true) {
        g_caught = 0;
        termios saved{};
        const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
        std::array<struct sigaction, kWatchedSignals.size()> before{};
        sigset_t watched;
        sigemptyset(&watched);
        for (const int signalNumber : kWatchedSignals)
            sigaddset(&watched, signalNumber);
        sigset_t waiting;
        pthread_sigmask(SIG_BLOCK, &watched, &waiting);
        if (terminal) {
            struct sigaction noting
            {};
            noting.sa_handler = noteSignal;
            sigemptyset(&noting.sa_mask);
            for (std::size_t i = 0; i < kWatchedSignals.size(); ++i) {
                sigaction(kWatchedSignals[i], nullptr, &before[i]);
                // A signal the caller ignores (a start under nohup) stays ignored.
                if (before[i].sa_handler != SIG_IGN)
                    sigaction(kWatchedSignals[i], &noting, nullptr);
            }
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        const TRead read = readLine(typed, maxBytes, waiting);
        if (terminal) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
            for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
                sigaction(kWatchedSignals[i], &before[i], nullptr);
        }
        pthread_sigmask(SIG_SETMASK, &waiting, nullptr);
        if (read == TRead::Line)
            return typed;
        if (read == TRead::Ended)
            return typed.empty() ? std::nullopt : std::optional<std::string>(typed);
        // The terminal is as it was: the signal takes its usual course now, and after a stop
        // the question begins again, as what was typed before it may have been seen.
        const int caught = g_caught;
        WipeText(typed);
        std::raise(caught);
        if (!stops(caught))
            return std::nullopt;
    }
}
