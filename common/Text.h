#pragma once

#include <QString>
#include <QStringDecoder>

#include <cstdio>
#include <string>
#include <string_view>

// Program texts are byte strings. A widget shows them as UTF-8 when they are valid UTF-8, and
// as Latin-1 otherwise, so that every byte shows as a character of its own; the bytes to send
// or store stay with the widget (ui/TextBytes.h).
inline QString ToQ(std::string_view text)
{
    const auto size = static_cast<qsizetype>(text.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString shown = utf8(QByteArrayView(text.data(), size));
    if (utf8.hasError())
        return QString::fromLatin1(text.data(), size);
    // The decoder drops a leading byte order mark; the text keeps every character.
    if (text.starts_with("\xef\xbb\xbf"))
        shown.prepend(QChar(0xfeff));
    return shown;
}

// Text the user typed, as bytes.
inline std::string FromQ(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Interface text to a standard stream, as UTF-8; false when not all of it was written.
inline bool PrintText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}
