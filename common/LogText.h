#pragma once

#include <QDateTime>

#include <cstddef>
#include <string>
#include <string_view>

// The longest message text a log line holds, after escaping.
inline constexpr size_t kMaxLogMessage = 16 * 1024;

// The message as a log line holds it: every character that could end the line, break it in an
// editor, reorder the text around it or drive a terminal is written as "\xNN" per byte (C0 but
// tab, DEL, C1 in UTF-8 and as a bare byte, U+2028, U+2029 and the bidi controls); cut at
// kMaxLogMessage bytes, with a note of how much was left out.
std::string LogMessageText(std::string_view message);

// The line prefix for a moment: the locale's short date, a blank and its long time (both left
// out at exactly midnight), then " - ".
std::string LogStamp(const QDateTime& moment);
