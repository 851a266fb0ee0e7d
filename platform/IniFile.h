#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A profile (INI) file: sections and names compared without regard to letter case, blanks
// around names and values trimmed, surrounding quotes dropped on read. The file is read once,
// when the object is made; reads and writes act on that copy. A write changes only the line it
// concerns and keeps every other byte of the file; a new section goes at the end. Outside an
// update every write replaces the file at once; inside one, the update's end writes the file
// once, whole, when anything changed. The file is created owner-only and replaced in one step.
// A path without a folder means the current folder.
class TIniFile final
{
public:
    explicit TIniFile(std::string path);

    // 0 when the file was read or does not exist; the system's error number when it exists
    // but could not be read. Such a file is never written over.
    int LoadError() const { return m_loadError; }

    // Reads never fail: a missing file, section or name gives the default. A value comes back
    // whole, however long.
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& name,
                        int32_t defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& name, bool defaultValue) const;
    bool ValueExists(const std::string& section, const std::string& name) const;

    // Fail with "Unable to write to <path>"; a value that a line cannot hold (one with a line
    // feed in it) is refused with the reason after that text.
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& name, int32_t value);
    void WriteBool(const std::string& section, const std::string& name, bool value);
    // Removes every line of the section that holds the name; nothing else of the file changes.
    void DeleteKey(const std::string& section, const std::string& name);

    // Writes from here on change the copy only ...
    void BeginUpdate();
    // ... until this writes the file once; it fails as a write does. Whatever happens, the
    // update is over.
    void EndUpdate();

    const std::string& FileName() const { return m_path; }
    // The file's text, as a save writes it.
    std::string Text() const;

private:
    void flush();
    [[noreturn]] void fail(const std::string& reason = {}) const;

    std::string m_path;
    int m_loadError = 0;
    std::vector<std::string> m_lines; // without their LF; a CR before it stays
    bool m_finalLineEnd = false;      // the last line ends with LF
    bool m_crlf = false;              // new lines end with CR LF, as the file's do
    bool m_changed = false;
    bool m_updating = false;
};
