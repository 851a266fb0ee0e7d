#pragma once

#include <cstddef>

// Bounds on what one dial server can make Ostrel hold or show. A real server's replies are a
// few lines; these only stop a broken or hostile one from taking the memory or the window.

// Text held for a line that has not ended yet; beyond it the text counts as a line of its own.
inline constexpr size_t kMaxUnfinishedLine = 1024 * 1024;

// The lines of one reply kept for its handler; beyond it only the reply's latest line is kept
// in the last place, so that its end is still seen. Each line counts its bytes and what holding
// it costs besides, so that a flood of empty lines is held in as little memory as one of text.
inline constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;
inline constexpr size_t kReplyLineCost = 32;

// Lines kept on the Debug page, and the length of a line shown there or in the output viewer.
inline constexpr int kMaxEchoLines = 10000;
inline constexpr size_t kMaxShownLine = 16 * 1024;
// Text kept on the Debug page: a few times what a screen of long lines holds.
inline constexpr size_t kMaxEchoBytes = 1024 * 1024;

// Text handed to the output viewer: more than it shows (it cuts the text further), so that
// what it shows is the same, but not a whole flood to copy and decode.
inline constexpr size_t kMaxViewerText = 1024 * 1024;
// The length of a line the output viewer shows: a few screen widths. Laying out a longer
// wrapped line when the viewer appears would keep the window from answering.
inline constexpr int kMaxViewerLine = 2048;

// Clients put into the text of the client list box.
inline constexpr int kMaxShownClients = 1000;

// Connection names taken from one list, and the length of one; a longer name is not listed.
inline constexpr int kMaxConnections = 10000;
inline constexpr size_t kMaxConnectionName = 1024;

// The longest command line sent: the longest name with its command word fits many times over.
inline constexpr size_t kMaxCommandLine = 4096;
