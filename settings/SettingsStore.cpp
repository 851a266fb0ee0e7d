#include "Settings.h"
#include "common/Common.h"
#include "common/Errors.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

using Kind = TSettingKind;
using Key = TSettingKey;

const std::string kRegistryKey = "SOFTWARE\\Tarvel\\Brackwyn";
const std::string kIniHexPrefix = "hex:";

// Per-user values that a load finds in the machine key are moved out by the save.
constexpr const char* kMovedFromMachine[] = {
    "AutoDial", "AutoConnect", "POS-Left", "POS-Top",        "POS-Height", "POS-Width",
    "UseAuth",  "Username",    "Passwd",   "StartMinimized", "Redial",
};

// The values that a registry load reads each on its own guard, in this order: one that is
// missing or of the wrong type keeps what the record held, and the next save writes that.
constexpr const char* kRunOrder[] = {
    "AutoDial",        "AutoConnect",   "UseAuth",      "StartMinimized",
    "DisconnectKills", "SavePass",      "Redial",       "KeepUsage",
    "UsageYears",      "UsageStartDay", "UsageBudgets", "UsageBudgetHangUp",
};
constexpr const char* kBounds[] = {"POS-Left", "POS-Top", "POS-Width", "POS-Height"};

std::string scrambled(std::string text)
{
    ScramblePassword(text);
    return text;
}

const TSettingDef& def(const char* name)
{
    return *FindSettingDef(name);
}

std::string& text(TSettings& settings, const TSettingDef& def)
{
    return settings.*std::get<std::string TSettings::*>(def.Field);
}

const std::string& text(const TSettings& settings, const TSettingDef& def)
{
    return settings.*std::get<std::string TSettings::*>(def.Field);
}

// Sets a number or a boolean of the record from a stored integer.
void setNumber(TSettings& settings, const TSettingDef& def, int32_t value)
{
    if (def.Kind == Kind::Boolean)
        settings.*std::get<bool TSettings::*>(def.Field) = value != 0;
    else if (def.Kind == Kind::Port)
        text(settings, def) = std::to_string(value);
    else
        settings.*std::get<int32_t TSettings::*>(def.Field) = value;
}

int32_t number(const TSettings& settings, const TSettingDef& def)
{
    if (def.Kind == Kind::Boolean)
        return settings.*std::get<bool TSettings::*>(def.Field) ? 1 : 0;
    if (def.Kind == Kind::Port)
        return StrToIntOrZero(text(settings, def));
    return settings.*std::get<int32_t TSettings::*>(def.Field);
}

// The load error of a settings file that is there but cannot be read.
std::string unreadableFile(const std::string& path, int error)
{
    if (error == EFBIG) {
        const qint64 size = QFileInfo(QString::fromStdString(path)).size();
        const long long megabytes = (size + (1 << 20) - 1) >> 20;
        return path + " is too large (" + std::to_string(megabytes) + " MB)";
    }
    return "Unable to read " + FileErrorText(path, error);
}

// --- The registry --------------------------------------------------------------------------

class TRegistryStore final : public ISettingsStore
{
public:
    explicit TRegistryStore(std::string folder) : m_folder(std::move(folder)) {}

    TLoadResult Load(TSettings& settings) override
    {
        TLoadResult result;
        for (const char* name : {"/machine.reg", "/user.reg"})
            RemoveStaleTemporaries(m_folder + name, 0);
        TRegistry registry(m_folder);
        std::string unreadable;
        if (const int error = registry.LoadError(unreadable)) {
            result.Failure = unreadableFile(unreadable, error);
            return result;
        }
        // Keys that the load creates reach the files once, at its end.
        registry.BeginUpdate();
        registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
        result.HaveSettings = registry.KeyExists(kRegistryKey);
        registry.OpenKey(kRegistryKey, true);
        try {
            read(registry, def("Server"), settings);
            if (!readIfThere(registry, def("Port"), settings))
                settings.Port = "224";
            // A machine key holding a user name holds the per-user values too: they are read
            // from it, and the save that follows moves them to the user key.
            const bool fromMachine = registry.ValueExists("Username");
            if (!fromMachine) {
                registry.CloseKey();
                registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
                registry.OpenKey(kRegistryKey, true);
            }
            // A value that is missing or unreadable alone keeps what the record held.
            for (const char* name : kRunOrder)
                readIfThere(registry, def(name), settings);
            if (!readIfThere(registry, def("RestoreWin"), settings))
                settings.RestoreWin = true;
            if (!readIfThere(registry, def("DefaultConn"), settings))
                settings.DefaultConn = -1;
            read(registry, def("Username"), settings);
            settings.KeepInKeyring = false;
            try {
                settings.KeepInKeyring =
                    registry.ValueExists(kKeyringValue) && registry.ReadInteger(kKeyringValue) != 0;
            } catch (const std::exception&) {
                // A value of another type is no choice of the user's.
            }
            if (settings.SavePass) {
                if (settings.KeepInKeyring && !registry.ValueExists("Passwd")) {
                    result.PasswordInKeyring = true;
                } else {
                    read(registry, def("Passwd"), settings);
                    result.PasswordRead = true;
                    result.PasswordToMove = settings.KeepInKeyring;
                }
            }
            if (result.HaveSettings) {
                for (const char* name : kBounds) {
                    if (!readIfThere(registry, def(name), settings))
                        break;
                    ++result.BoundsRead;
                }
            }
            registry.CloseKey();
            result.SaveNow = fromMachine;
        } catch (const std::exception& failure) {
            result.Failure = failure.what();
        }
        // Keys that the load made are written now, where access allows; when the values move,
        // the save that follows writes each file once instead.
        if (!result.SaveNow) {
            try {
                registry.EndUpdate();
            } catch (const std::exception&) {
                // The save reports what cannot be written.
            }
        }
        return result;
    }

    void Save(const TSettings& settings) override
    {
        TRegistry registry(m_folder);
        std::string unreadable;
        if (const int error = registry.LoadError(unreadable))
            throw ESettingsError(
                failure(unreadable == m_folder + "/machine.reg" ? "Server" : "AutoDial") + ": " +
                FileErrorText(unreadable, error));
        // Each file is written once, at the end, the user file first: until the user file
        // holds the per-user values, the machine file keeps them, and "Username" with them
        // tells the next load to read them from there. A kill at any moment loses nothing.
        registry.BeginUpdate();
        registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
        registry.OpenKey(kRegistryKey, true);
        writeKey(registry, Key::Machine, settings);
        if (registry.ValueExists("Username")) {
            for (const char* name : kMovedFromMachine)
                registry.DeleteValue(name);
        }
        registry.CloseKey();
        registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
        registry.OpenKey(kRegistryKey, true);
        writeKey(registry, Key::User, settings);
        if (settings.KeepInKeyring)
            registry.WriteBool(kKeyringValue, true);
        else if (registry.ValueExists(kKeyringValue))
            registry.DeleteValue(kKeyringValue);
        registry.CloseKey();
        registry.EndUpdate();
    }

private:
    static std::string failure(const std::string& name)
    {
        return "Failed to set data for '" + name + "'";
    }

    static void read(const TRegistry& registry, const TSettingDef& def, TSettings& settings)
    {
        if (def.Kind == Kind::Password)
            // All of it, zero bytes included: the scrambled form may hold them.
            text(settings, def) = scrambled(registry.ReadStringData(def.Name));
        else if (def.Kind == Kind::Text)
            text(settings, def) = registry.ReadString(def.Name);
        else
            setNumber(settings, def, registry.ReadInteger(def.Name));
    }

    // False when the value cannot be read: a number that is missing or of another type, a text
    // of another type (a missing text reads as empty). A missing number is common (a first start
    // has none), so it is looked for rather than left to fail: throwing costs start-up time.
    static bool readIfThere(const TRegistry& registry, const TSettingDef& def, TSettings& settings)
    {
        if (def.Kind != Kind::Text && def.Kind != Kind::Password && !registry.ValueExists(def.Name))
            return false;
        try {
            read(registry, def, settings);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    static void writeKey(TRegistry& registry, Key key, const TSettings& settings)
    {
        for (const TSettingDef& def : kSettingDefs) {
            if (def.Key != key)
                continue;
            if (def.Kind == Kind::Password) {
                // A password on its way to the keyring stays in the file until the keyring
                // holds it; then it goes.
                if (!settings.KeepInKeyring)
                    registry.WriteString(def.Name, scrambled(text(settings, def)));
                else if (settings.KeyringHolds && registry.ValueExists(def.Name))
                    registry.DeleteValue(def.Name);
            } else if (def.Kind == Kind::Text)
                registry.WriteString(def.Name, text(settings, def));
            else if (def.Kind == Kind::Boolean)
                registry.WriteBool(def.Name, number(settings, def) != 0);
            else
                registry.WriteInteger(def.Name, number(settings, def));
        }
    }

    std::string m_folder;
};

// --- The profile file ----------------------------------------------------------------------

class TIniStore final : public ISettingsStore
{
public:
    explicit TIniStore(std::string path) : m_path(std::move(path)) {}

    TLoadResult Load(TSettings& settings) override
    {
        TLoadResult result;
        RemoveStaleTemporaries(m_path, 0);
        TIniFile ini(m_path);
        if (ini.LoadError() != 0) {
            // A file that is there but cannot be read is no empty file.
            result.Failure = unreadableFile(m_path, ini.LoadError());
            return result;
        }
        // No read of an entry can fail: a missing or unreadable entry gives its default.
        for (const char* name :
             {"Server", "Port", "AutoDial", "AutoConnect", "UseAuth", "StartMinimized",
              "DisconnectKills", "SavePass", "RestoreWin", "DefaultConn", "Username", "Redial",
              "KeepUsage", "UsageYears", "UsageStartDay", "UsageBudgets", "UsageBudgetHangUp"})
            read(ini, def(name), settings);
        settings.KeepInKeyring = ini.ReadBool("USER", kKeyringValue, false);
        if (settings.SavePass) {
            if (settings.KeepInKeyring && !ini.ValueExists("USER", "Passwd")) {
                result.PasswordInKeyring = true;
            } else {
                read(ini, def("Passwd"), settings);
                result.PasswordRead = true;
                result.PasswordToMove = settings.KeepInKeyring;
            }
        }
        result.HaveSettings = !settings.Server.empty();
        if (result.HaveSettings) {
            for (const char* name : kBounds)
                read(ini, def(name), settings);
            result.BoundsRead = 4;
        }
        return result;
    }

    void Save(const TSettings& settings) override
    {
        // The file is read once and written once, whole, with every value in it.
        TIniFile ini(m_path);
        ini.BeginUpdate();
        for (const TSettingDef& def : kSettingDefs) {
            if (def.Kind == Kind::Password) {
                if (!settings.KeepInKeyring)
                    ini.WriteString(def.Section, def.Name,
                                    IniPasswordForm(scrambled(text(settings, def))));
                else if (settings.KeyringHolds)
                    ini.DeleteKey(def.Section, def.Name);
            } else if (def.Kind == Kind::Text)
                ini.WriteString(def.Section, def.Name, text(settings, def));
            else if (def.Kind == Kind::Boolean)
                ini.WriteBool(def.Section, def.Name, number(settings, def) != 0);
            else
                ini.WriteInteger(def.Section, def.Name, number(settings, def));
        }
        if (settings.KeepInKeyring)
            ini.WriteBool("USER", kKeyringValue, true);
        else if (ini.ValueExists("USER", kKeyringValue))
            ini.DeleteKey("USER", kKeyringValue);
        ini.EndUpdate();
    }

private:
    static void read(const TIniFile& ini, const TSettingDef& def, TSettings& settings)
    {
        if (def.Kind == Kind::Password) {
            text(settings, def) =
                scrambled(IniPasswordBytes(ini.ReadString(def.Section, def.Name, "")));
        } else if (def.Kind == Kind::Text) {
            text(settings, def) = ini.ReadString(def.Section, def.Name, "");
        } else if (def.Kind == Kind::Boolean) {
            setNumber(settings, def, ini.ReadBool(def.Section, def.Name, def.Default != 0));
        } else {
            const int32_t fallback = def.CurrentIsDefault ? number(settings, def) : def.Default;
            setNumber(settings, def, ini.ReadInteger(def.Section, def.Name, fallback));
        }
    }

    std::string m_path;
};

// Whether our INI reader gives these bytes back unchanged from a line.
bool lineHolds(const std::string& bytes)
{
    if (bytes.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return false;
    if (bytes.rfind(kIniHexPrefix, 0) == 0)
        return false;
    if (bytes.empty())
        return true;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(bytes.front()) || blank(bytes.back()))
        return false;
    const bool quoted = bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') &&
                        bytes.back() == bytes.front();
    return !quoted;
}

} // namespace

const TSettingDef kSettingDefs[22] = {
    {"Server", Kind::Text, Key::Machine, "MAIN", 0, false, &TSettings::Server},
    {"Port", Kind::Port, Key::Machine, "MAIN", 224, false, &TSettings::Port},
    {"AutoDial", Kind::Boolean, Key::User, "USER", 0, false, &TSettings::AutoDial},
    {"AutoConnect", Kind::Boolean, Key::User, "USER", 1, false, &TSettings::AutoConnect},
    {"DisconnectKills", Kind::Boolean, Key::User, "USER", 0, false, &TSettings::DisconnectKills},
    {"SavePass", Kind::Boolean, Key::User, "USER", 0, false, &TSettings::SavePass},
    {"POS-Left", Kind::Integer, Key::User, "USER", 100, false, &TSettings::Left},
    {"POS-Top", Kind::Integer, Key::User, "USER", 100, false, &TSettings::Top},
    {"POS-Height", Kind::Integer, Key::User, "USER", 0, true, &TSettings::Height},
    {"POS-Width", Kind::Integer, Key::User, "USER", 0, true, &TSettings::Width},
    {"UseAuth", Kind::Boolean, Key::User, "USER", 0, false, &TSettings::UseAuth},
    {"Username", Kind::Text, Key::User, "USER", 0, false, &TSettings::Username},
    {"Passwd", Kind::Password, Key::User, "USER", 0, false, &TSettings::Password},
    {"StartMinimized", Kind::Boolean, Key::User, "USER", 0, false, &TSettings::StartMinimized},
    {"RestoreWin", Kind::Boolean, Key::User, "USER", 1, false, &TSettings::RestoreWin},
    {"DefaultConn", Kind::Integer, Key::User, "USER", -1, false, &TSettings::DefaultConn},
    {"Redial", Kind::Integer, Key::User, "USER", 3, false, &TSettings::Redial},
    {"KeepUsage", Kind::Boolean, Key::User, "USER", 1, false, &TSettings::KeepUsage},
    {"UsageYears", Kind::Integer, Key::User, "USER", 3, false, &TSettings::UsageYears},
    {"UsageStartDay", Kind::Integer, Key::User, "USER", 1, false, &TSettings::UsageStartDay},
    {"UsageBudgets", Kind::Text, Key::User, "USER", 0, false, &TSettings::UsageBudgets},
    {"UsageBudgetHangUp", Kind::Boolean, Key::User, "USER", 0, false,
     &TSettings::UsageBudgetHangUp},
};

const TSettingDef* FindSettingDef(const char* name)
{
    for (const TSettingDef& def : kSettingDefs) {
        if (std::strcmp(def.Name, name) == 0)
            return &def;
    }
    return nullptr;
}

std::unique_ptr<ISettingsStore> MakeRegistryStore(const std::string& folder)
{
    return std::make_unique<TRegistryStore>(folder);
}

std::unique_ptr<ISettingsStore> MakeIniStore(const std::string& path)
{
    return std::make_unique<TIniStore>(path);
}

int32_t StoredUsageStartDay(const std::string& iniPath)
{
    const TSettingDef& day = def("UsageStartDay");
    try {
        if (!iniPath.empty()) {
            const TIniFile ini(iniPath);
            return ini.LoadError() != 0 ? day.Default
                                        : ini.ReadInteger(day.Section, day.Name, day.Default);
        }
        TRegistry registry(ConfigFolder());
        std::string unreadable;
        if (registry.LoadError(unreadable) != 0)
            return day.Default;
        registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
        if (!registry.OpenKey(kRegistryKey, false) || !registry.ValueExists(day.Name))
            return day.Default;
        return registry.ReadInteger(day.Name);
    } catch (const std::exception&) {
        // A value of another type is no choice of the user's.
        return day.Default;
    }
}

std::string IniPasswordForm(const std::string& scrambled)
{
    if (lineHolds(scrambled))
        return scrambled;
    std::string form = kIniHexPrefix;
    for (char c : scrambled)
        AppendHexByte(form, c);
    return form;
}

std::string IniPasswordBytes(const std::string& stored)
{
    if (stored.rfind(kIniHexPrefix, 0) != 0 || (stored.size() - kIniHexPrefix.size()) % 2 != 0)
        return stored;
    std::string bytes;
    for (size_t i = kIniHexPrefix.size(); i < stored.size(); i += 2) {
        const int byte = HexByteValue(stored[i], stored[i + 1]);
        if (byte < 0)
            return stored;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}
