/*
 * Cuts text to a bounded number of lines and characters, and turns CR LF and lone CR into LF. The
 * cut splits at LF alone, so text with other line breaks has to be converted first.
 */
#include "ShownText.h"

#include <algorithm>

QString BoundShownText(const QString& text, TShownTextBounds bounds)
{
    QString shown;
    // The 2 leaves room for a line's cut mark and its LF.
    shown.reserve(std::min(text.size(), bounds.MaxLines * (bounds.MaxLineLength + 2)));
    qsizetype lines = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        // The total length is checked only between lines, so the last line added may run past
        // MaxLength.
        if (lines == bounds.MaxLines || shown.size() >= bounds.MaxLength) {
            // A line end at the very end leaves nothing out.
            if (start < text.size())
                shown += QLatin1Char('\n') + kCutMark;
            break;
        }
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (lines > 0)
            shown += QLatin1Char('\n');
        if (end - start > bounds.MaxLineLength) {
            qsizetype cut = bounds.MaxLineLength;
            // Never half a surrogate pair.
            if (cut > 0 && text.at(start + cut - 1).isHighSurrogate())
                --cut;
            shown += QStringView(text).mid(start, cut);
            shown += kCutMark;
        } else {
            shown += QStringView(text).mid(start, end - start);
        }
        ++lines;
        start = end + 1;
    }
    return shown;
}

QString UnixLineBreaks(QString text)
{
    // CR LF goes first: otherwise its CR would become a second line break.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
