// Asks for a line as the command line asks for a password, for the terminal test: it runs on
// the test's pseudo-terminal, and says how much it read. With --job it runs the question as a
// shell runs a command: as a job in a process group of its own, in the foreground, so that
// Ctrl+Z stops it; then the terminal comes back here, "stopped" is printed, and a line typed
// afterwards continues the job in the foreground again ("fg").
#include "platform/Terminal.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int ask()
{
    std::fputs("Password: ", stdout);
    std::fflush(stdout);
    const std::optional<std::string> typed = ReadHiddenLine(4096);
    std::printf("\nread %zu\n", typed ? typed->size() : std::size_t{0});
    return 0;
}

int runAsJob()
{
    // The terminal is handed over without this process being stopped for it.
    std::signal(SIGTTOU, SIG_IGN);
    const pid_t job = ::fork();
    if (job < 0)
        return 1;
    if (job == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        std::signal(SIGTTOU, SIG_DFL);
        return ask();
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    int status = 0;
    while (::waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        std::puts("stopped");
        std::fflush(stdout);
        for (char c = 0; ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n';) {
        }
        ::tcsetpgrp(STDIN_FILENO, job);
        ::kill(-job, SIGCONT);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], "--job") == 0 ? runAsJob() : ask();
}
