#include "Ostrel.h"
#include "platform/CoreDumps.h"

int main(int argc, char** argv)
{
    // Before any secret is read: from here on a crash leaves no core with the password in it.
    KeepOutOfCoreDumps();
    return RunOstrel(argc, argv);
}
