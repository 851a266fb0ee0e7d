#include "PlainText.h"

#include "common/ShownText.h"

#include <QStringList>
#include <QTextDocument>

namespace {

// A tool tip is a few lines that fit the screen.
constexpr TShownTextBounds kToolTipBounds{20, 200, 4096};

constexpr QChar kFirstStrongIsolate{0x2068};
constexpr QChar kPopDirectionalIsolate{0x2069};

} // namespace

QString PlainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString lines = BoundShownText(UnixLineBreaks(text), kToolTipBounds);
    if (!Qt::mightBeRichText(lines))
        return lines;
    // Converted text always starts as rich text, so nothing in it is ever taken for a tag.
    return Qt::convertFromPlainText(lines, Qt::WhiteSpacePre);
}

QString EscapedMarkup(const QString& text)
{
    return text.toHtmlEscaped();
}

QString IsolatedLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (!line.isEmpty())
            line = kFirstStrongIsolate + line + kPopDirectionalIsolate;
    }
    return lines.join(QLatin1Char('\n'));
}
