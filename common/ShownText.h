#pragma once

#include <QString>

#include <limits>

// How much of a text a box or viewer lays out. Laying out a line costs time in its length and
// memory in the whole text, so a hostile server's megabyte line would freeze the window.
struct TShownTextBounds
{
    qsizetype MaxLines;
    qsizetype MaxLineLength;                                     // in UTF-16 units
    qsizetype MaxLength = std::numeric_limits<qsizetype>::max(); // the whole text's
};

// A message box: a few dozen lines that fit the screen.
inline constexpr TShownTextBounds kBoxBounds{40, 200};

// Ellipsis that marks text left out.
inline constexpr QChar kCutMark{0x2026};

// A server's line breaks as a box shows them: a CR LF, or a CR alone, breaks a line as LF does.
QString UnixLineBreaks(QString text);

// `text` as it is shown: lines (separated by LF) longer than the bound are cut and end with
// "…"; past the bound on lines or on the whole length the rest of the text gives way to one
// last line "…".
QString BoundShownText(const QString& text, TShownTextBounds bounds);
