/*
 * Clears the process's dumpable flag through prctl; a refusal returns false.
 */
#include "platform/CoreDumps.h"

#include <sys/prctl.h>

bool KeepOutOfCoreDumps()
{
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
