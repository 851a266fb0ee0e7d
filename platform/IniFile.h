#pragma once

#include <cstdint>
#include <string>

// A profile (INI) file: sections and names compared without regard to letter case, blanks
// around names and values trimmed, surrounding quotes dropped on read. A write changes only the
// line it concerns and keeps every other byte of the file; a new section goes at the end; the
// file is created owner-only and replaced in one step. A path without a folder means the
// current folder.
class TIniFile final
{
public:
    explicit TIniFile(std::string path);

    // Reads never fail: a missing file, section or name gives the default. Texts come through a
    // buffer of 2048 characters, so a longer value is cut.
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& name,
                        int32_t defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& name, bool defaultValue) const;

    // Fail with "Unable to write to <path>".
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& name, int32_t value);
    void WriteBool(const std::string& section, const std::string& name, bool value);

    const std::string& FileName() const { return m_path; }

    static constexpr size_t kReadBuffer = 2048;

private:
    std::string m_path;
};
