/*
 * Keeps two registry roots as text files in the .reg format and gives keyed, typed access to them.
 * Load() splits a file into sections and entries, each entry holding its raw text beside what
 * parseValue() made of it. Lookups use the parsed part and Text() writes the raw part, so a line
 * that was not understood survives a save. TRegistry adds a selected root and an open key, and
 * OpenKey() has to succeed before values can be read or written. Changes reach the copy in memory
 * first, then the disk at once or, during an update, in EndUpdate().
 */
#include "Registry.h"

#include "Files.h"
#include "common/Common.h"
#include "common/Errors.h"
#include "platform/Files.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// Load() compares this with the trimmed first line only; Text() writes it when the file had no
// such line.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// Parses `"name"` or `@` at the start; the position after it, or npos.
size_t parseName(const std::string& line, size_t at, std::string& name)
{
    // `@` is the key's unnamed value, held here as an empty name. formatValue() turns an empty
    // name back into `@`.
    if (at < line.size() && line[at] == '@') {
        name.clear();
        return at + 1;
    }
    if (at >= line.size() || line[at] != '"')
        return std::string::npos;
    name.clear();
    for (size_t i = at + 1; i < line.size(); ++i) {
        // A backslash takes the next character as it stands, so an escaped quote does not end the
        // name: `"a\"b"` gives a"b. quoted() does the reverse.
        if (line[i] == '\\' && i + 1 < line.size()) {
            name += line[++i];
        } else if (line[i] == '"') {
            return i + 1;
        } else {
            name += line[i];
        }
    }
    return std::string::npos;
}

// Reads pairs of hex digits parted by commas, spaces or tabs; an empty list is valid and gives no
// bytes. On false, `bytes` may hold the pairs read before the bad one.
bool parseHexBytes(std::string_view text, std::string& bytes)
{
    bytes.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        if (i >= text.size())
            break;
        // A single digit at the end has no partner and counts as an error: `01,2` fails rather
        // than giving a second byte.
        const int byte = i + 1 < text.size() ? HexByteValue(text[i], text[i + 1]) : -1;
        if (byte < 0)
            return false;
        bytes += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

// A value line; false for anything else, which is kept as it stands.
bool parseValue(const std::string& line, std::string& name, TRegistryFile::Value& value)
{
    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    at = parseName(line, at, name);
    if (at == std::string::npos)
        return false;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at >= line.size() || line[at] != '=')
        return false;
    ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::string_view data(line);
    data.remove_prefix(at);
    // Trailing blanks have to go first, because the quoted form below accepts its closing quote
    // only as the last character.
    while (!data.empty() && (data.back() == ' ' || data.back() == '\t' || data.back() == '\r'))
        data.remove_suffix(1);

    if (!data.empty() && data.front() == '"') {
        std::string text;
        size_t i = 1;
        for (; i < data.size(); ++i) {
            if (data[i] == '\\' && i + 1 < data.size())
                text += data[++i];
            else if (data[i] == '"')
                break;
            else
                text += data[i];
        }
        // With no closing quote, or with text after it as in `"a" b`, the line is not a value. A
        // lone quote fails too: i is still 1 while size() - 1 is 0.
        if (i != data.size() - 1)
            return false;
        value = {static_cast<uint32_t>(TRegDataType::REG_SZ), text, 0};
        return true;
    }
    // The number goes into DWord and Data stays empty, the same shape WriteInteger() builds, so
    // write() can tell that a value has not changed.
    if (data.size() > 6 && LowerAscii(data.substr(0, 6)) == "dword:") {
        uint32_t number = 0;
        if (!ParseHexDigits(data.substr(6), number))
            return false;
        value = {static_cast<uint32_t>(TRegDataType::REG_DWORD), {}, number};
        return true;
    }
    // Here `hex:` with nothing after it passes, as binary data may be empty; `dword:` above needs
    // at least one character more.
    if (data.size() >= 4 && LowerAscii(data.substr(0, 4)) == "hex:") {
        std::string bytes;
        if (!parseHexBytes(data.substr(4), bytes))
            return false;
        value = {static_cast<uint32_t>(TRegDataType::REG_BINARY), bytes, 0};
        return true;
    }
    // The type number stands in the brackets, in hex. For `hex(2):61,62` close is 5, so the type
    // is read from the one character at 4 and the bytes from position 7 on.
    if (data.size() > 4 && LowerAscii(data.substr(0, 4)) == "hex(") {
        const size_t close = data.find("):");
        uint32_t type = 0;
        if (close == std::string_view::npos || !ParseHexDigits(data.substr(4, close - 4), type))
            return false;
        std::string bytes;
        if (!parseHexBytes(data.substr(close + 2), bytes))
            return false;
        value = {type, bytes, 0};
        if (type == static_cast<uint32_t>(TRegDataType::REG_DWORD)) {
            if (bytes.size() != 4)
                return false;
            // The bytes are stored lowest first, so the loop starts at the last one: `2c,01,00,00`
            // builds 0x0000012c, which is 300. Data keeps the four bytes as well, so write() sees
            // a difference from a plain dword of the same number and rewrites the line in the
            // dword form.
            for (int i = 3; i >= 0; --i)
                value.DWord =
                    (value.DWord << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
        }
        return true;
    }
    return false;
}

// Escapes the two characters that parseName() and parseValue() treat specially, so that the text
// reads back the same. Line breaks are not handled here; formatValue() keeps them away.
std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + '"';
}

std::string hexList(const std::string& bytes)
{
    std::string result;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            result += ',';
        AppendHexByte(result, bytes[i]);
    }
    return result;
}

// `format` must contain "%s": replace() throws when find() gives npos. The name is put in as plain
// text, so a percent sign in it does no harm.
std::string failure(const char* format, const std::string& name)
{
    std::string text = format;
    text.replace(text.find("%s"), 2, name);
    return text;
}

} // namespace

TRegistryFile::TRegistryFile(std::string path, std::string rootName)
    : m_path(std::move(path)), m_rootName(std::move(rootName))
{}

// The text of a file in UTF-16 with a byte-order mark, as UTF-8; other text as it is.
std::string utf8Text(std::string text)
{
    // Too short for a byte-order mark; the two reads below need both bytes.
    if (text.size() < 2)
        return text;
    const auto first = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    const bool little = first == 0xFF && second == 0xFE;
    const bool big = first == 0xFE && second == 0xFF;
    if (!little && !big)
        return text;
    std::u16string units;
    units.reserve(text.size() / 2);
    // Starts after the mark and takes two bytes at a time. In little-endian order 41 00 gives
    // 0x0041, in big-endian order 00 41 gives the same. An odd byte at the end is left out.
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        const auto low = static_cast<unsigned char>(text[little ? i : i + 1]);
        const auto high = static_cast<unsigned char>(text[little ? i + 1 : i]);
        units += static_cast<char16_t>(low | (high << 8));
    }
    return QString::fromStdU16String(units).toStdString();
}

int TRegistryFile::Load()
{
    // Everything is cleared before the read, so a failed load leaves an empty root and not the
    // values of an earlier load.
    m_headerLine.clear();
    m_preamble.clear();
    m_sections.clear();
    // assign() rather than a literal: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
    m_lineEnd.assign(1, '\n');
    std::string text;
    m_loadError = ReadWholeFile(m_path, text);
    // Nothing there: no values. Anything else that cannot be read (a folder, a FIFO, a file too
    // large) is a load error, reported and never written over.
    if (m_loadError == ENOENT)
        m_loadError = 0;
    if (m_loadError != 0)
        return m_loadError;
    // The conversion has to come before the text is split, since the code below looks for line
    // ends as single bytes.
    text = utf8Text(std::move(text));
    const size_t firstEnd = text.find('\n');
    // The first line decides for the whole file: Text() ends every line this way, even where the
    // file mixed both kinds.
    if (firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r')
        m_lineEnd = "\r\n";

    // Lines, with a value's continuation lines (ending in a backslash) joined to it.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        // The line before is continued only if it ends in a backslash and holds both `=` and
        // `hex`, so a comment that ends in a backslash does not swallow the next line. The break
        // stays in the joined text as '\n', which lets Text() write the same lines again.
        if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
            lines.back().find('=') != std::string::npos &&
            lines.back().find("hex") != std::string::npos) {
            lines.back() += '\n' + line;
            continue;
        }
        lines.push_back(std::move(line));
    }

    // The backslash belongs to the prefix, so a root whose name merely begins with the same
    // letters does not match.
    const std::string ownPrefix = LowerAscii(m_rootName) + "\\";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i == 0 && TrimControls(line) == kHeader) {
            m_headerLine = line;
            continue;
        }
        const std::string_view trimmed = TrimControls(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            Section section;
            section.Header = line;
            const std::string path(trimmed.substr(1, trimmed.size() - 2));
            if (LowerAscii(path).rfind(ownPrefix, 0) == 0) {
                // For the user root, `[HKEY_CURRENT_USER\Software\X]` gives the key `Software\X`.
                // Any other header keeps OwnRoot false: its section is written back but
                // findSection() never returns it.
                section.OwnRoot = true;
                section.Key = path.substr(ownPrefix.size());
            }
            m_sections.push_back(std::move(section));
            continue;
        }
        // Lines ahead of the first section belong to no key; they are kept apart and written
        // straight after the header.
        if (m_sections.empty()) {
            m_preamble.push_back(line);
            continue;
        }
        Entry entry;
        entry.Raw = line;
        if (TrimControls(line).empty()) {
            // A blank line stays where it is.
            m_sections.back().Entries.push_back(std::move(entry));
            continue;
        }
        // A joined value has its continuation breaks removed before it is read.
        std::string joined;
        // Drops the backslash, the break and the indent of the next line, so `hex:01,\` followed
        // by `  02` is parsed as `hex:01,02`. Raw keeps the lines as they were.
        for (size_t at = 0; at < line.size(); ++at) {
            if (line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '\n') {
                ++at;
                while (at + 1 < line.size() && (line[at + 1] == ' ' || line[at + 1] == '\t'))
                    ++at;
                continue;
            }
            joined += line[at];
        }
        // When this fails, Name and Data may already be partly filled, so users of an entry have
        // to test IsValue before them.
        entry.IsValue = parseValue(joined, entry.Name, entry.Data);
        m_sections.back().Entries.push_back(std::move(entry));
    }
    return 0;
}

std::string TRegistryFile::Text() const
{
    const std::string& end = m_lineEnd;
    // A value's continuation lines take the file's line end as well.
    auto add = [&](std::string& text, const std::string& line) {
        // A joined entry holds '\n' between its lines; each piece is copied and given the file's
        // own line end. A line without a break goes straight to the last append.
        size_t start = 0;
        for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', start)) {
            text.append(line, start, at - start);
            text += end;
            start = at + 1;
        }
        text.append(line, start);
        text += end;
    };
    std::string text;
    add(text, m_headerLine.empty() ? std::string(kHeader) : m_headerLine);
    // Every line read is written back where it was, blank lines too.
    for (const std::string& line : m_preamble)
        add(text, line);
    for (const Section& section : m_sections) {
        // Two line ends in a row mean that a blank line is already there. In a new file the text
        // so far is just the header with one line end, so a second is added before the first
        // section.
        if (section.Made && !text.ends_with(end + end))
            text += end;
        add(text, section.Header);
        for (const Entry& entry : section.Entries)
            add(text, entry.Raw);
    }
    return text;
}

int TRegistryFile::Save() const
{
    return WriteFileAtomically(m_path, Text());
}

// Gives the first match in file order, ignoring ASCII case. The OwnRoot test matters because
// sections of other roots have an empty Key, which an empty `key` would match. The pointer goes
// into m_sections and is good only until CreateKey() adds a section or Load() clears them.
TRegistryFile::Section* TRegistryFile::findSection(const std::string& key)
{
    for (Section& section : m_sections) {
        if (section.OwnRoot && SameTextAscii(section.Key, key))
            return &section;
    }
    return nullptr;
}

const TRegistryFile::Section* TRegistryFile::findSection(const std::string& key) const
{
    return const_cast<TRegistryFile*>(this)->findSection(key);
}

bool TRegistryFile::KeyExists(const std::string& key) const
{
    return findSection(key) != nullptr;
}

// Changes only the copy in memory; the caller has to save. An existing key is left as it is, so
// calling this again adds no second section.
void TRegistryFile::CreateKey(const std::string& key)
{
    if (findSection(key))
        return;
    Section section;
    section.Header = "[" + m_rootName + "\\" + key + "]";
    section.Key = key;
    section.OwnRoot = true;
    section.Made = true;
    m_sections.push_back(std::move(section));
}

// Null when the key or the value is missing. The pointer goes into the section's entries, so it
// must not be kept across Set(), Remove(), CreateKey() or Load().
const TRegistryFile::Value* TRegistryFile::Find(const std::string& key,
                                                const std::string& name) const
{
    const Section* section = findSection(key);
    if (!section)
        return nullptr;
    // The last of several values of one name counts, as when the file is imported.
    for (auto entry = section->Entries.rbegin(); entry != section->Entries.rend(); ++entry) {
        if (entry->IsValue && SameTextAscii(entry->Name, name))
            return &entry->Data;
    }
    return nullptr;
}

std::string TRegistryFile::formatValue(const std::string& name, const Value& value)
{
    const std::string left = (name.empty() ? std::string("@") : quoted(name)) + "=";
    // Eight digits with leading zeros: 300 is written as `dword:0000012c`.
    if (value.Type == static_cast<uint32_t>(TRegDataType::REG_DWORD)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", value.DWord);
        return left + buffer;
    }
    // A line break would split the entry when the file is read again, and such text goes out as
    // type 1 in hex instead: a, zero byte, b becomes `hex(1):61,00,62`. parseValue() turns that
    // back into the same REG_SZ text.
    if (value.Type == static_cast<uint32_t>(TRegDataType::REG_SZ) &&
        std::none_of(value.Data.begin(), value.Data.end(),
                     [](char c) { return c == '\n' || c == '\r' || c == '\0'; })) {
        return left + quoted(value.Data);
    }
    // Text that a line cannot hold is written byte by byte.
    char type[16];
    std::snprintf(type, sizeof type, "hex(%x):", value.Type);
    return left + type + hexList(value.Data);
}

void TRegistryFile::Set(const std::string& key, const std::string& name, const Value& value)
{
    // Creating the key first means findSection() cannot return null, and the reference is taken
    // after the vector of sections may have moved.
    CreateKey(key);
    Section& section = *findSection(key);
    const std::string line = formatValue(name, value);
    // Searches from the end as Find() does, so that the entry changed among duplicates is the one
    // that is read.
    for (auto entry = section.Entries.rbegin(); entry != section.Entries.rend(); ++entry) {
        if (entry->IsValue && SameTextAscii(entry->Name, name)) {
            entry->Data = value;
            entry->Raw = line;
            return;
        }
    }
    Entry entry;
    entry.Raw = line;
    entry.IsValue = true;
    entry.Name = name;
    entry.Data = value;
    // After the section's last line that is not blank: the blank lines that part it from the
    // next section stay between them.
    auto at = section.Entries.end();
    while (at != section.Entries.begin() && !std::prev(at)->IsValue &&
           TrimControls(std::prev(at)->Raw).empty())
        --at;
    section.Entries.insert(at, std::move(entry));
}

// Erases every entry of that name. Taking out only the last duplicate would bring an earlier one
// back to light in Find().
void TRegistryFile::Remove(const std::string& key, const std::string& name)
{
    Section* section = findSection(key);
    if (!section)
        return;
    std::erase_if(section->Entries, [&](const Entry& entry) {
        return entry.IsValue && SameTextAscii(entry.Name, name);
    });
}

TRegistry::TRegistry(const std::string& folder)
    : m_machine(std::make_unique<TRegistryFile>(folder + "/machine.reg", "HKEY_LOCAL_MACHINE")),
      m_user(std::make_unique<TRegistryFile>(folder + "/user.reg", "HKEY_CURRENT_USER"))
{
    // The results are not looked at here: each file object remembers its error, which LoadError()
    // reports and rootWritable() and write() check.
    m_machine->Load();
    m_user->Load();
}

TRegistry::~TRegistry() = default;

TRegistryFile& TRegistry::root()
{
    return m_root == HKEY_LOCAL_MACHINE ? *m_machine : *m_user;
}

const TRegistryFile& TRegistry::root() const
{
    return m_root == HKEY_LOCAL_MACHINE ? *m_machine : *m_user;
}

bool TRegistry::rootWritable() const
{
    // A file that could not be read is not written over.
    return root().LoadError() == 0 && CanWriteFile(root().Path());
}

TRegistry::Pending& TRegistry::pending()
{
    return m_root == HKEY_LOCAL_MACHINE ? m_machinePending : m_userPending;
}

// Keeps the first name for the error text. OpenKey() can mark a root as changed without naming a
// value, so an empty name is still filled in by a later change.
void TRegistry::changed(const std::string& name)
{
    Pending& state = pending();
    if (!state.Changed || state.FirstName.empty())
        state.FirstName = name;
    state.Changed = true;
}

void TRegistry::BeginUpdate()
{
    m_updating = true;
    m_machinePending = {};
    m_userPending = {};
}

// Saves one root if the update changed it and throws ESettingsError if that fails. A load error
// counts as a failure before any write, so a file that could not be read is not replaced by an
// empty root.
void TRegistry::flush(TRegistryFile& file, Pending& state)
{
    if (!state.Changed)
        return;
    // Copied out first, because the reset on the next line clears it. The reset comes before
    // anything can throw, so no pending state outlives a failure.
    const std::string name = state.FirstName;
    state = {};
    int error = file.LoadError();
    if (error == 0)
        error = FileWriteError(file.Path());
    if (error == 0)
        error = file.Save();
    if (error != 0) {
        file.Load(); // what is on disk stays the truth
        throw ESettingsError(failure("Failed to set data for '%s'", name) + ": " +
                             FileErrorText(file.Path(), error));
    }
}

void TRegistry::EndUpdate()
{
    m_updating = false;
    // Taken out of the member before the user root is written: if that flush throws, the machine
    // root's state is already cleared and its file has not been touched by this call.
    Pending machine = std::exchange(m_machinePending, {});
    flush(*m_user, m_userPending);
    flush(*m_machine, machine);
}

int TRegistry::LoadError(std::string& path) const
{
    for (const TRegistryFile* file : {m_machine.get(), m_user.get()}) {
        if (file->LoadError() != 0) {
            path = file->Path();
            return file->LoadError();
        }
    }
    return 0;
}

// The open key's path counts below the current root only, so it is closed before the root changes.
void TRegistry::SetRootKey(TRootKey rootKey)
{
    CloseKey();
    m_root = rootKey;
}

bool TRegistry::KeyExists(const std::string& key)
{
    return rootWritable() && root().KeyExists(key);
}

// Closes the previous key first, so after a false result no key is open. Even opening an existing
// key needs a writable root.
bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    if (!rootWritable())
        return false;
    if (!root().KeyExists(key)) {
        if (!canCreate)
            return false;
        root().CreateKey(key);
        if (m_updating) {
            // No value name is known yet, so only the flag is set; without it EndUpdate() would
            // not save a root whose sole change is a new key.
            pending().Changed = true;
        } else if (root().Save() != 0) {
            // Reading the file again takes the key that could not be saved out of the copy.
            root().Load();
            return false;
        }
    }
    m_openKey = key;
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_openKey.clear();
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return m_open && root().Find(m_openKey, name) != nullptr;
}

// Cuts at the first zero byte; without one, find() gives npos and substr() returns the whole text.
std::string TRegistry::ReadString(const std::string& name) const
{
    const std::string data = ReadStringData(name);
    return data.substr(0, data.find('\0'));
}

std::string TRegistry::ReadStringData(const std::string& name) const
{
    const TRegistryFile::Value* value = m_open ? root().Find(m_openKey, name) : nullptr;
    if (!value)
        return {};
    if (value->Type != static_cast<uint32_t>(TRegDataType::REG_SZ) &&
        value->Type != static_cast<uint32_t>(TRegDataType::REG_EXPAND_SZ))
        throw ESettingsError(failure("Invalid data type for '%s'", name));
    return value->Data;
}

// Unlike the string reads, a missing value or a closed key throws here. The 32 bits are taken as
// signed, so `dword:ffffffff` reads as -1 and WriteInteger() writes -1 that way.
int32_t TRegistry::ReadInteger(const std::string& name) const
{
    const TRegistryFile::Value* value = m_open ? root().Find(m_openKey, name) : nullptr;
    if (!value)
        throw ESettingsError(failure("Failed to get data for '%s'", name));
    if (value->Type != static_cast<uint32_t>(TRegDataType::REG_DWORD))
        throw ESettingsError(failure("Invalid data type for '%s'", name));
    return static_cast<int32_t>(value->DWord);
}

bool TRegistry::ReadBool(const std::string& name) const
{
    return ReadInteger(name) != 0;
}

void TRegistry::write(const std::string& name, const TRegistryFile::Value& value)
{
    // A file that could not be read is not written over (nor is its key opened).
    int error = root().LoadError();
    if (error == 0)
        error = FileWriteError(root().Path());
    if (!m_open || error != 0)
        throw ESettingsError(failure("Failed to set data for '%s'", name) +
                             (error != 0 ? ": " + FileErrorText(root().Path(), error) : ""));
    // The lookup must end before Set(), which may change or move the value this points to. All
    // three fields are compared, so a value of another type is replaced even if its data is equal.
    const TRegistryFile::Value* current = root().Find(m_openKey, name);
    if (current && current->Type == value.Type && current->Data == value.Data &&
        current->DWord == value.DWord)
        return; // the file stays as it is
    root().Set(m_openKey, name, value);
    if (m_updating) {
        changed(name);
        return;
    }
    if (const int saveError = root().Save()) {
        root().Load(); // what is on disk stays the truth
        throw ESettingsError(failure("Failed to set data for '%s'", name) + ": " +
                             FileErrorText(root().Path(), saveError));
    }
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    write(name, {static_cast<uint32_t>(TRegDataType::REG_SZ), value, 0});
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    write(name, {static_cast<uint32_t>(TRegDataType::REG_DWORD), {}, static_cast<uint32_t>(value)});
}

void TRegistry::WriteBool(const std::string& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

// Does not throw for a failed save: the file is read again instead, which brings the value back as
// it is on disk.
void TRegistry::DeleteValue(const std::string& name)
{
    if (!m_open || !root().Find(m_openKey, name))
        return;
    root().Remove(m_openKey, name);
    if (m_updating)
        changed(name);
    else if (root().Save() != 0)
        root().Load();
}
