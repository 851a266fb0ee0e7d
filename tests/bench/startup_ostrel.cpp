// Ostrel's own start-up, watched from the message loop's first turn until idle.
#include "StartupProbe.h"
#include "app/Ostrel.h"

int main(int argc, char** argv)
{
    return RunOstrel(argc, argv, &ProbeStartupUntilIdle);
}
