#pragma once

// The program entry: creates the four windows, shows or minimises the main one, and runs the
// message loop until it closes.
int RunOstrel(int argc, char** argv);
