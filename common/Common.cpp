/*
 * Gathers the text, number and time helpers that the rest of the program builds on, plus the
 * password scrambler. The helpers stack: splitting uses the blank trimmer, TryStrToInt hands
 * prefixed numbers to the hexadecimal parser, and the dotted-quad check combines splitting with
 * TryStrToInt. Letter case is handled for A to Z alone, independent of the locale. The only state
 * that outlasts a call is the scrambler's generator, which is seeded anew before each use.
 */
#include "Common.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

char lowerLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// The scrambler's own generator: nothing else draws from it, so a stored password always meets
// the same sequence for the same length.
class ScrambleGenerator final
{
public:
    void seed(uint32_t value) { m_state = value; }
    uint32_t draw(uint32_t bound)
    {
        // The state wraps at 32 bits by unsigned arithmetic. The widened product's upper half is
        // always below `bound`, so no division is needed.
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(m_state) * bound) >> 32);
    }

private:
    uint32_t m_state = 0;
};

ScrambleGenerator& scrambleGenerator()
{
    static ScrambleGenerator generator;
    return generator;
}

} // namespace

// With ',' the text "a, b,,c" gives "a", "b", "" and "c". An empty text gives one empty piece, and
// a closing delimiter adds an empty last piece. Text beyond `maxPieces` is dropped, not joined to
// the last piece.
void SplitText(char delimiter, std::string text, TStringList& list, size_t maxPieces)
{
    list.clear();
    std::string_view rest(text);
    // Index scanning keeps the split linear however many delimiters the text holds.
    while (list.size() < maxPieces) {
        const auto* hit =
            static_cast<const char*>(std::memchr(rest.data(), delimiter, rest.size()));
        if (!hit) {
            list.emplace_back(rest);
            break;
        }
        const auto cut = static_cast<size_t>(hit - rest.data());
        list.emplace_back(rest.substr(0, cut));
        // Trimming comes before the next search, so with a blank as delimiter a run of blanks cuts
        // once: "a  b" gives "a" and "b".
        rest = TrimLeadingBlanks(rest.substr(cut + 1));
    }
}

std::string_view TrimLeadingBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlankOrTab(text[i]))
        ++i;
    return text.substr(i);
}

std::string_view TrimControls(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerLetter(x) == lowerLetter(y);
           });
}

bool ParseHexDigits(std::string_view digits, uint32_t& value)
{
    // Eight digits fill the 32 bits exactly; a ninth would push the first one out. `value` is left
    // alone on failure.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t result = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        result = (result << 4) | static_cast<uint32_t>(d);
    }
    value = result;
    return true;
}

int HexByteValue(char high, char low)
{
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void AppendHexByte(std::string& text, char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Without the unsigned cast, a byte above 127 could be negative and index outside the digits.
    const auto value = static_cast<unsigned char>(byte);
    text += kDigits[value >> 4];
    text += kDigits[value & 0xF];
}

bool TryStrToInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view s = text.substr(i);
    if (s.empty())
        return false;

    size_t hexStart = 0;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X')
        hexStart = 1;
    else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        hexStart = 2;
    // Hexadecimal covers the full 32 bits, so "$FFFFFFFF" gives -1. A signed form such as "-$10"
    // does not get here and fails at the '$' below.
    if (hexStart != 0) {
        uint32_t result = 0;
        if (!ParseHexDigits(s.substr(hexStart), result))
            return false;
        value = static_cast<int32_t>(result);
        return true;
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    // Accumulated as a magnitude so that the most negative value converts too.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > limit)
            return false;
    }
    // Negated in 64 bits, because 2147483648 does not fit a positive int32_t.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToIntOrZero(std::string_view text)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

// Parts follow the rules of SplitText and TryStrToInt, so blanks after a dot and hexadecimal parts
// count too.
bool IsDottedQuad(std::string_view text)
{
    TStringList parts;
    SplitText('.', std::string(text), parts);
    if (parts.size() != 4)
        return false;
    bool inRange = true;
    for (const auto& part : parts) {
        int32_t value = 0;
        if (!TryStrToInt(part, value))
            return false;
        if (value < 1 || value > 255)
            inRange = false;
    }
    return inRange;
}

double SecondsToTime(int32_t seconds)
{
    if (seconds <= 0)
        return 0.0;
    const int32_t days = seconds / 86400;
    const int32_t rest = seconds % 86400;
    const int32_t hours = rest / 3600;
    const int32_t minutes = rest % 3600 / 60;
    const int32_t secs = rest % 60;
    // 90000 seconds give 1 + 3600 / 86400, about 1.0417, which FormatTimeOfDay shows as
    // "01:00:00".
    return days + (hours * 3600 + minutes * 60 + secs) / 86400.0;
}

std::string FormatTimeOfDay(double days)
{
    // floor keeps the fraction from 0 up to 1 for negative counts too: -0.25 gives 0.75, shown as
    // "18:00:00".
    double fraction = days - std::floor(days);
    // Rounded to the millisecond, as a day count cannot hold whole seconds exactly.
    auto ms = static_cast<int64_t>(std::llround(fraction * 86400000.0)) % 86400000;
    const int64_t total = ms / 1000;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(total / 3600),
                  static_cast<int>(total % 3600 / 60), static_cast<int>(total % 60));
    return buffer;
}

// Calling it twice restores the text: the length, and so the seed and key sequence, stays the
// same, and XOR with the same key undoes itself.
void ScramblePassword(std::string& text)
{
    auto& generator = scrambleGenerator();
    generator.seed(static_cast<uint32_t>(text.size()));
    const size_t n = text.size() % 256;
    for (size_t i = 0; i < n; ++i) {
        // Keys run from 128 to 255, so the top bit of a scrambled byte is always flipped and an
        // ASCII character becomes a byte above 127.
        const auto key = static_cast<unsigned char>(generator.draw(128) + 128);
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ key);
    }
}

std::string ReadVersionInfo()
{
    QFile resource(QStringLiteral(":/StringFileInfo/040904E4/FileVersion"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll().trimmed().toStdString();
}

std::string LowerAscii(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerLetter);
    return result;
}

bool CarriesPassword(std::string_view command)
{
    // substr stops at the text's end, so a command shorter than four letters simply differs in
    // length.
    return SameTextAscii(command.substr(0, 4), "pass");
}
