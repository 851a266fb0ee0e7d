#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// The longest message text a log line holds, after escaping.
inline constexpr size_t kMaxLogMessage = 16 * 1024;

// The one rule for text from the server, the settings or the command line wherever Ostrel
// prints it (the log, the terminal, JSON, D-Bus): whether a character is written escaped. Every
// character that could end a line, break it in an editor, reorder the text around it or drive a
// terminal is: C0 but tab, DEL, C1, U+2028, U+2029 and the bidi controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069).
bool EscapedCharacter(char32_t code);

// The text with each such character written as "\xNN" per byte of its UTF-8 form; a byte that is
// not part of UTF-8 counts as a character of a single-byte code page (0x80 to 0x9F are C1).
// Never cut.
std::string EscapedText(std::string_view text);
// The same for text already decoded (a terminal line, a D-Bus string): a NUL becomes "\x00".
QString EscapedText(const QString& text);
// A box's text as a terminal prints it: a CR alone breaks its lines, as it does in the box, and
// each line is escaped as above.
QString EscapedLines(const QString& text);

// A JSON text (UTF-8, as QJsonDocument writes it) with each such character that it left as it
// is written as "\uXXXX" instead, which means the same to a JSON reader.
QByteArray JsonEscapedText(const QByteArray& json);

// The message as a log line holds it: every character that could end the line, break it in an
// editor, reorder the text around it or drive a terminal is written as "\xNN" per byte (C0 but
// tab, DEL, C1 in UTF-8 and as a bare byte, U+2028, U+2029 and the bidi controls); cut at
// kMaxLogMessage bytes, with a note of how much was left out.
std::string LogMessageText(std::string_view message);

// The line prefix for a moment: the locale's short date, a blank and its long time (both left
// out at exactly midnight), then " - ".
std::string LogStamp(const QDateTime& moment);
