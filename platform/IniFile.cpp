/*
 * Keeps a settings file in memory as its lines and edits single lines, so that comments, blank
 * lines and the order of entries survive a save. The constructor splits the text, the read methods
 * scan the lines afresh at each call, and Text joins them again for flush. A write or delete
 * changes the lines first and then flushes at once, unless BeginUpdate holds the saving back until
 * EndUpdate. A file that could not be loaded reads as defaults and refuses every change.
 */
#include "IniFile.h"

#include "Files.h"
#include "common/Common.h"
#include "common/Errors.h"

#include <cerrno>

namespace {

// The result is a view into the caller's text and lives no longer than it. The carriage return
// counts as a blank because stored lines keep theirs in a CRLF file.
std::string_view trimBlanks(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The section a line opens, if it is a header.
bool sectionHeader(std::string_view line, std::string_view& name)
{
    line = trimBlanks(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    // Text after the bracket is ignored: "[ Main ] x" opens section "Main".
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
    // The first equals sign splits the line, so "a=b=c" gives name "a" and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = trimBlanks(line.substr(0, equals));
    value = trimBlanks(line.substr(equals + 1));
    return true;
}

// Only a line feed counts, since loading splits the text nowhere else.
bool breaksLine(const std::string& text)
{
    return text.find('\n') != std::string::npos;
}

} // namespace

TIniFile::TIniFile(std::string path) : m_path(std::move(path))
{
    std::string text;
    m_loadError = ReadWholeFile(m_path, text);
    // Nothing there: no values. Anything else that cannot be read (a folder, a FIFO, a file too
    // large) is a load error, reported and never written over.
    if (m_loadError == ENOENT)
        m_loadError = 0;
    // With no lines kept, every read gives its default; the stored error makes later writes throw.
    if (m_loadError != 0)
        return;
    // One CRLF anywhere makes added lines end that way; lines already there keep their own ends.
    m_crlf = text.find("\r\n") != std::string::npos;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Remembers whether the last line was ended: "a\nb" gives two lines and false, "a\nb\n"
        // the same two lines and true. Text needs this to give back the same bytes.
        m_finalLineEnd = end != std::string::npos;
        if (end == std::string::npos)
            end = text.size();
        m_lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

std::string TIniFile::Text() const
{
    size_t size = 0;
    for (const std::string& line : m_lines)
        size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_finalLineEnd)
            text += '\n';
    }
    return text;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) const
{
    bool inSection = false;
    for (const std::string& line : m_lines) {
        std::string_view header;
        if (sectionHeader(line, header)) {
            // A section that appears twice is searched in both places, and the first matching
            // entry wins.
            inSection = SameTextAscii(header, section);
            continue;
        }
        std::string_view key;
        std::string_view value;
        if (inSection && entry(line, key, value) && SameTextAscii(key, name)) {
            // One pair of matching quotes is taken off; the size check keeps a lone quote
            // character from counting as both ends.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
    }
    return defaultValue;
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
    // Any number other than 0 reads as true.
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& name) const
{
    // No value read from a line holds a line feed.
    return ReadString(section, name, "\n") != "\n";
}

void TIniFile::fail(const std::string& reason) const
{
    // The reason is appended directly, so callers begin it with their own space or colon.
    throw ESettingsError("Unable to write to " + m_path + reason);
}

void TIniFile::WriteString(const std::string& section, const std::string& name,
                           const std::string& value)
{
    if (m_loadError != 0)
        fail(" (" + SystemReason(m_loadError) + ")");
    // A line feed in any of these would turn into an extra line at the next load.
    if (breaksLine(section) || breaksLine(name) || breaksLine(value))
        fail(": the value of \"" + name + "\" holds a line break");
    const std::string cr = m_crlf ? "\r" : "";
    const std::string newLine = name + "=" + value;

    bool inSection = false;
    size_t sectionEnd = std::string::npos; // the line after which a new entry of the section goes
    bool found = false;
    for (size_t i = 0; i < m_lines.size() && !found; ++i) {
        const std::string& line = m_lines[i];
        std::string_view header;
        if (sectionHeader(line, header)) {
            // The search ends with the first section of this name. A new entry goes there, where
            // ReadString comes to it before any later section of the same name.
            if (inSection)
                break;
            inSection = SameTextAscii(header, section);
            if (inSection)
                sectionEnd = i;
            continue;
        }
        if (!inSection)
            continue;
        std::string_view key;
        std::string_view current;
        if (entry(line, key, current) && SameTextAscii(key, name)) {
            // Only this line changes; its own line end stays.
            const bool lineCr = !line.empty() && line.back() == '\r';
            const std::string replaced = newLine + (lineCr ? "\r" : "");
            // An identical line leaves the file unmarked, so no rewrite follows. Writing 1 over "x
            // = 1" does count as a change, because the line becomes "x=1".
            if (replaced != line) {
                m_lines[i] = replaced;
                m_changed = true;
            }
            found = true;
        } else if (!trimBlanks(line).empty()) {
            // Blank lines don't move the insertion point: with "[A]", "x=1", "", "[B]", a new
            // entry of A goes right after "x=1" and the gap before B stays.
            sectionEnd = i;
        }
    }
    if (!found) {
        // The line that ends the file gets its line end before anything follows it.
        auto endLastLine = [&] {
            if (!m_lines.empty() && !m_finalLineEnd && m_crlf &&
                (m_lines.back().empty() || m_lines.back().back() != '\r'))
                m_lines.back() += '\r';
            m_finalLineEnd = true;
        };
        if (sectionEnd != std::string::npos) {
            // Only an entry added at the very end needs this; otherwise the last line stays last
            // and keeps its ending.
            if (sectionEnd + 1 == m_lines.size())
                endLastLine();
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd + 1),
                           newLine + cr);
        } else {
            // No such section yet: header and entry are added at the end of the file.
            endLastLine();
            m_lines.push_back("[" + section + "]" + cr);
            m_lines.push_back(newLine + cr);
        }
        m_changed = true;
    }
    if (!m_updating)
        flush();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& name, int32_t value)
{
    WriteString(section, name, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}

void TIniFile::DeleteKey(const std::string& section, const std::string& name)
{
    if (m_loadError != 0)
        fail();
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size();) {
        std::string_view header;
        if (sectionHeader(m_lines[i], header)) {
            inSection = SameTextAscii(header, section);
            ++i;
            continue;
        }
        std::string_view key;
        std::string_view value;
        if (inSection && entry(m_lines[i], key, value) && SameTextAscii(key, name)) {
            // The line that ended the file without a line end leaves its place to the one
            // before it, which keeps its own.
            if (i + 1 == m_lines.size() && !m_finalLineEnd && i > 0)
                m_finalLineEnd = true;
            // The next line moves into this index, so i stays put. The scan goes on to the end,
            // since a duplicate left behind would become the value that is read.
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            m_changed = true;
            continue;
        }
        ++i;
    }
    if (!m_updating)
        flush();
}

void TIniFile::BeginUpdate()
{
    // A plain flag, not a counter: the first EndUpdate ends the update however many times this was
    // called.
    m_updating = true;
}

void TIniFile::EndUpdate()
{
    // Cleared before the flush, so a save that throws doesn't leave later writes held back.
    m_updating = false;
    flush();
}

void TIniFile::flush()
{
    if (m_loadError != 0)
        fail(" (" + SystemReason(m_loadError) + ")");
    // Checked even when nothing changed, so writing an unchanged value still reports a file that
    // can't be written.
    if (const int error = FileWriteError(m_path))
        fail(" (" + SystemReason(error) + ")");
    if (!m_changed)
        return;
    if (const int error = WriteFileAtomically(m_path, Text()))
        fail(" (" + SystemReason(error) + ")");
    // Reached only after a successful save; after a failure the change stays marked and the next
    // flush tries again.
    m_changed = false;
}
