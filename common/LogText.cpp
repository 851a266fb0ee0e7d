#include "LogText.h"

#include "common/ShownText.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
size_t utf8Length(std::string_view text, size_t at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Characters that break a line in some editor, or reorder the text around them.
bool breaksOrReorders(char32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200E || code == 0x200F || code == 0x061C;
}

// The long time format without its time-zone field, which the log has no use for.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace

namespace {

// Writes `message` escaped into `text`, whole characters only, while the result stays within
// `limit` bytes; returns how many bytes of `message` were taken.
size_t appendEscaped(std::string& text, std::string_view message, size_t limit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    size_t i = 0;
    while (i < message.size()) {
        const auto c = static_cast<unsigned char>(message[i]);
        size_t take = 1;      // bytes of this character
        bool escaped = false; // written as "\xNN" per byte
        if (c < 0x80) {
            escaped = EscapedCharacter(c);
        } else {
            char32_t code = 0;
            const size_t length = utf8Length(message, i, code);
            if (length > 0) {
                take = length;
                escaped = EscapedCharacter(code);
            } else {
                // Not UTF-8: a byte of a single-byte code page, where 0x80 to 0x9F are C1.
                escaped = c <= 0x9F;
            }
        }
        if (text.size() + (escaped ? 4 * take : take) > limit)
            break;
        for (size_t k = 0; k < take; ++k) {
            const auto byte = static_cast<unsigned char>(message[i + k]);
            if (!escaped) {
                text += static_cast<char>(byte);
                continue;
            }
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
        i += take;
    }
    return i;
}

} // namespace

bool EscapedCharacter(char32_t code)
{
    return (code < 0x20 && code != '\t') || code == 0x7F || breaksOrReorders(code);
}

std::string EscapedText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    appendEscaped(escaped, text, std::string::npos);
    return escaped;
}

QString EscapedText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const std::string escaped =
        EscapedText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Every character comes back, a leading byte order mark too.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(escaped.data(), static_cast<qsizetype>(escaped.size())));
}

QByteArray JsonEscapedText(const QByteArray& json)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string_view text(json.constData(), static_cast<size_t>(json.size()));
    QByteArray escaped;
    escaped.reserve(json.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        size_t take = 1;
        if (c >= 0x80) {
            take = utf8Length(text, i, code);
            if (take == 0) {
                // Not UTF-8, which a JSON text never holds: the byte as its Latin-1 character.
                take = 1;
                code = c;
            }
        }
        if (EscapedCharacter(code)) {
            // Only inside a string can such a character stand; escaped, it means the same.
            escaped += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                escaped += kHex[(code >> shift) & 0xF];
        } else {
            escaped.append(text.data() + i, static_cast<qsizetype>(take));
        }
        i += take;
    }
    return escaped;
}

std::string LogMessageText(std::string_view message)
{
    std::string text;
    text.reserve(std::min(message.size(), kMaxLogMessage));
    const size_t taken = appendEscaped(text, message, kMaxLogMessage);
    if (taken < message.size())
        text += " [... " + std::to_string(message.size() - taken) + " more bytes not logged]";
    return text;
}

std::string LogStamp(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() != QTime(0, 0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), longTimeFormat(locale));
    return text.toLocal8Bit().toStdString() + " - ";
}

QString EscapedLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : UnixLineBreaks(text).split(QLatin1Char('\n')))
        lines << EscapedText(line);
    return lines.join(QLatin1Char('\n'));
}
