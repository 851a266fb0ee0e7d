#pragma once

// Keeps the process's memory, which holds the password while it is in use, out of core dumps
// and away from debuggers attached by the same user. True when the system agreed.
bool KeepOutOfCoreDumps();
