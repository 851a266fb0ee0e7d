#include "IniFile.h"

#include "common/AtomicFile.h"
#include "common/Common.h"
#include "common/Errors.h"

#include <vector>

namespace {

std::string_view trimBlanks(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

struct Line
{
    size_t Begin = 0; // offset of the line in the file
    size_t End = 0;   // offset of its line end (or of the file's end)
    std::string_view Text;
};

std::vector<Line> splitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back({start, end, std::string_view(text).substr(start, end - start)});
        start = end + 1;
    }
    return lines;
}

// The section a line opens, if it is a header.
bool sectionHeader(std::string_view line, std::string_view& name)
{
    line = trimBlanks(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trimBlanks(line.substr(1, close - 1));
    return true;
}

// The name and value of an entry line.
bool entry(std::string_view line, std::string_view& name, std::string_view& value)
{
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return false;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = trimBlanks(line.substr(0, equals));
    value = trimBlanks(line.substr(equals + 1));
    return true;
}

} // namespace

TIniFile::TIniFile(std::string path) : m_path(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) const
{
    std::string text;
    if (!ReadWholeFile(m_path, text))
        return defaultValue.substr(0, kReadBuffer - 1);
    bool inSection = false;
    for (const Line& line : splitLines(text)) {
        std::string_view header;
        if (sectionHeader(line.Text, header)) {
            inSection = SameTextAscii(header, section);
            continue;
        }
        std::string_view key;
        std::string_view value;
        if (inSection && entry(line.Text, key, value) && SameTextAscii(key, name)) {
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return std::string(value.substr(0, kReadBuffer - 1));
        }
    }
    return defaultValue.substr(0, kReadBuffer - 1);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& name,
                              int32_t defaultValue) const
{
    const std::string text = ReadString(section, name, {});
    int32_t value = 0;
    // The conversion also takes "x" and a leading "0x"; its rules are the program's own.
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& name,
                        bool defaultValue) const
{
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& name,
                           const std::string& value)
{
    std::string text;
    ReadWholeFile(m_path, text);
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string newLine = name + "=" + value;
    const std::vector<Line> lines = splitLines(text);

    bool inSection = false;
    size_t sectionEnd = std::string::npos; // where a new entry of the section goes
    bool found = false;
    for (const Line& line : lines) {
        std::string_view header;
        if (sectionHeader(line.Text, header)) {
            if (inSection)
                break;
            inSection = SameTextAscii(header, section);
            if (inSection)
                sectionEnd = line.End;
            continue;
        }
        if (!inSection)
            continue;
        std::string_view key;
        std::string_view current;
        if (entry(line.Text, key, current) && SameTextAscii(key, name)) {
            // Only this line changes; its own line end stays.
            const bool cr = !line.Text.empty() && line.Text.back() == '\r';
            text.replace(line.Begin, line.Text.size(), newLine + (cr ? "\r" : ""));
            found = true;
            break;
        }
        if (!trimBlanks(line.Text).empty())
            sectionEnd = line.End;
    }
    if (!found) {
        if (sectionEnd != std::string::npos) {
            if (sectionEnd >= text.size()) {
                text += eol + newLine + eol;
            } else {
                text.insert(sectionEnd + 1, newLine + eol);
            }
        } else {
            if (!text.empty() && text.back() != '\n')
                text += eol;
            text += "[" + section + "]" + eol + newLine + eol;
        }
    }
    if (WriteFileAtomically(m_path, text) != 0)
        throw ESettingsError("Unable to write to " + m_path);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& name, int32_t value)
{
    WriteString(section, name, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}
