#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The registry's value types, by their numbers.
enum class TRegDataType : uint32_t
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

// One root of the registry, kept in a text file in the .reg format. Every value keeps its type;
// everything else in the file (other keys and values, other types, comments, damaged lines) is
// carried through every save unchanged.
class TRegistryFile final
{
public:
    struct Value
    {
        uint32_t Type = 0;
        std::string Data; // text for REG_SZ, bytes for the others
        uint32_t DWord = 0;
    };

    TRegistryFile(std::string path, std::string rootName);

    // Reads the file again: 0 when it was read or is missing (an empty root), otherwise the
    // system's error number, and the root is empty and must not be written over. A file in
    // UTF-16 with a byte-order mark is read as well; it is written back in UTF-8. The file's
    // line ends (LF or CR LF) are kept.
    int Load();
    int LoadError() const { return m_loadError; }
    // Writes the whole file; the system's error number, 0 on success.
    int Save() const;

    bool KeyExists(const std::string& key) const;
    void CreateKey(const std::string& key);
    const Value* Find(const std::string& key, const std::string& name) const;
    void Set(const std::string& key, const std::string& name, const Value& value);
    void Remove(const std::string& key, const std::string& name);

    const std::string& Path() const { return m_path; }

    // The file's text, as Save writes it.
    std::string Text() const;

private:
    struct Entry
    {
        std::string Raw; // the line(s) as read, written back as they were unless changed
        bool IsValue = false;
        std::string Name;
        Value Data;
    };
    struct Section
    {
        std::string Header; // as read, or made
        std::string Key;    // below the root; empty for a section of another root
        bool OwnRoot = false;
        bool Made = false;          // made by this program, with a blank line before it
        std::vector<Entry> Entries; // blank lines among them, as read
    };

    Section* findSection(const std::string& key);
    const Section* findSection(const std::string& key) const;
    static std::string formatValue(const std::string& name, const Value& value);

    std::string m_path;
    std::string m_rootName;
    int m_loadError = 0;
    std::string m_lineEnd = "\n";
    std::string m_headerLine;
    std::vector<std::string> m_preamble;
    std::vector<Section> m_sections;
};

// The registry as the settings use it: two roots, a key opened with full access, typed reads
// and writes that fail with the usual messages.
class TRegistry final
{
public:
    enum TRootKey
    {
        HKEY_LOCAL_MACHINE,
        HKEY_CURRENT_USER
    };

    // `folder` holds the roots' files, machine.reg and user.reg; both are read here, once.
    explicit TRegistry(const std::string& folder);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    void SetRootKey(TRootKey root);
    // The key exists and can be opened with full access.
    bool KeyExists(const std::string& key);
    // Opens the key with full access, creating it when missing; false when that fails.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const std::string& name) const;
    // Missing or empty gives the empty text; another type fails; the text ends at a zero byte.
    std::string ReadString(const std::string& name) const;
    // The same, with every byte of the text, zero bytes included.
    std::string ReadStringData(const std::string& name) const;
    int32_t ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBool(const std::string& name, bool value);
    // A missing value is passed over.
    void DeleteValue(const std::string& name);

    // Outside an update every change replaces its root's file at once. From here on, changes
    // act on the copy only ...
    void BeginUpdate();
    // ... until this writes each changed root once, whole: the user root before the machine
    // root. A root that cannot be written fails with "Failed to set data for '%s'", naming the
    // first value the update changed in it; a failure of the user root leaves the machine root
    // as it was. Whatever happens, the update is over. Changes of an update that is not ended
    // never reach the files.
    void EndUpdate();

    // The system's error number of the first root file that exists but could not be read, 0
    // when both were read; with the path of that file.
    int LoadError(std::string& path) const;

private:
    struct Pending
    {
        bool Changed = false;
        std::string FirstName; // the first value changed, for the failure's text
    };
    void write(const std::string& name, const TRegistryFile::Value& value);
    void changed(const std::string& name);
    void flush(TRegistryFile& file, Pending& pending);
    Pending& pending();
    TRegistryFile& root();
    const TRegistryFile& root() const;
    bool rootWritable() const;

    std::unique_ptr<TRegistryFile> m_machine;
    std::unique_ptr<TRegistryFile> m_user;
    TRootKey m_root = HKEY_CURRENT_USER;
    std::string m_openKey;
    bool m_open = false;
    bool m_updating = false;
    Pending m_machinePending;
    Pending m_userPending;
};
