#pragma once

// The oracle of the targets that print text from the server: nothing that the one escaping rule
// escapes reaches the reader raw, and nothing is cut inside a character.
#include "common/LogText.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void PrintFailure(const char* what, const QString& text)
{
    std::fprintf(stderr, "failed: %s in \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

// Text as printed: valid UTF-8 once written, no character that the rule escapes (but the line
// ends that `lineEnds` allows).
inline void CheckPrinted(const QString& text, bool lineEnds)
{
    const QByteArray bytes = text.toUtf8();
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString again = utf8(bytes);
    if (utf8.hasError() || again != text)
        PrintFailure("a character cut or broken", text);
    for (const char32_t code : text.toUcs4()) {
        if (lineEnds && code == '\n')
            continue;
        if (EscapedCharacter(code))
            PrintFailure("a character that the rule escapes left raw", text);
    }
}

// The bytes that an escaped text stands for: each "\xNN" as its byte. Exact for a text that
// held no backslash of its own.
inline QByteArray Unescaped(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                result += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        result += bytes[i];
    }
    return result;
}

// An escaped text checked, and, for one without a backslash, checked to stand for the whole
// original: nothing left out or cut.
inline void CheckEscaped(const QString& original, const QString& escaped)
{
    CheckPrinted(escaped, false);
    if (!original.contains(QLatin1Char('\\')) && Unescaped(escaped) != original.toUtf8())
        PrintFailure("the escaped text does not stand for the whole original", escaped);
}

// Whether a text read back from the JSON form is the one written. Qt's JSON reader drops a
// U+FEFF that opens a string (another reader keeps it); the rule leaves that character alone.
inline bool SameJsonText(QString written, QString read)
{
    return written.remove(QChar(0xfeff)) == read.remove(QChar(0xfeff));
}
