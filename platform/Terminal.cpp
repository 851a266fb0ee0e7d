#include "Terminal.h"

#include <array>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal's settings before the echo went off, for the signal handler.
termios g_saved{};

extern "C" void restoreAndEnd(int signalNumber)
{
    // Only calls that are safe in a handler: the settings back, then the signal's own end.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> ReadHiddenLine(std::size_t maxBytes)
{
    const bool terminal = tcgetattr(STDIN_FILENO, &g_saved) == 0;
    std::array<struct sigaction, kEndingSignals.size()> before{};
    if (terminal) {
        struct sigaction restoring
        {};
        restoring.sa_handler = restoreAndEnd;
        sigemptyset(&restoring.sa_mask);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            sigaction(kEndingSignals[i], nullptr, &before[i]);
            // A signal the caller ignores (a start under nohup) stays ignored.
            if (before[i].sa_handler != SIG_IGN)
                sigaction(kEndingSignals[i], &restoring, nullptr);
        }
        termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string typed;
    bool ended = true;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c == '\n') {
            ended = false;
            break;
        }
        if (typed.size() < maxBytes)
            typed.push_back(static_cast<char>(c));
    }
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            sigaction(kEndingSignals[i], &before[i], nullptr);
    }
    if (ended && typed.empty())
        return std::nullopt;
    return typed;
}
