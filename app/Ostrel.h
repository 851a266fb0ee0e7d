#pragma once

#include <functional>

// The program entry: creates the four windows, shows or minimises the main one, and runs the
// message loop until it closes.
// `atFirstTurn`, if set, runs at the message loop's first turn (for the start-up benchmark).
int RunOstrel(int argc, char** argv, const std::function<void()>& atFirstTurn = {});
