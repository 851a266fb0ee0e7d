#pragma once

#include <cstddef>

// Bounds on what one dial server can make Ostrel hold or show. A real server's replies are a
// few lines; these only stop a broken or hostile one from taking the memory or the window.

// Text held for a line that has not ended yet; beyond it the text counts as a line of its own.
inline constexpr size_t kMaxUnfinishedLine = 1024 * 1024;

// The lines of one reply kept for its handler; beyond it only the reply's latest line is kept
// in the last place, so that its end is still seen.
inline constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;

// Lines kept on the Debug page, and the length of a line shown there or in the output viewer.
inline constexpr int kMaxEchoLines = 10000;
inline constexpr size_t kMaxShownLine = 16 * 1024;
// Text kept on the Debug page: a few times what a screen of long lines holds.
inline constexpr size_t kMaxEchoBytes = 1024 * 1024;

// Connection names taken from one list.
inline constexpr int kMaxConnections = 10000;
