// Asks for a line as the command line asks for a password, for the terminal test: it runs on
// the test's pseudo-terminal, and says how much it read.
#include "platform/Terminal.h"

#include <cstdio>

int main()
{
    std::fputs("Password: ", stdout);
    std::fflush(stdout);
    const std::optional<std::string> typed = ReadHiddenLine(4096);
    std::printf("\nread %zu\n", typed ? typed->size() : std::size_t{0});
    return 0;
}
