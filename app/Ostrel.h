#pragma once

#include <functional>

// The program entry: creates the main window (the secondary windows are built when first
// shown), shows or minimises it, and runs the message loop until it closes.
// `atFirstTurn`, if set, runs at the message loop's first turn (for the start-up benchmark).
int RunOstrel(int argc, char** argv, const std::function<void()>& atFirstTurn = {});
