#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

// The stored values, as the program holds them between a store and the window.
// Texts are byte strings as stored; the password is in the clear here and scrambled only in a
// store.
struct TSettings
{
    std::string Server;
    std::string Port = "224"; // as the port box shows it; stored as a number
    bool AutoDial = false;
    bool AutoConnect = false;
    bool UseAuth = false;
    bool StartMinimized = false;
    bool DisconnectKills = false;
    bool SavePass = false;
    int32_t Redial = 3;
    bool RestoreWin = true;
    int32_t DefaultConn = -1;
    std::string Username;
    std::string Password;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The usage history: kept or not, and for how many years.
    bool KeepUsage = true;
    int32_t UsageYears = 3;
    // The billing month's first day (1 to 31; a day past a month's end is its last day), the
    // monthly budgets by connection in their stored form (see usage/UsageBudget.h), and whether
    // a budget used up hangs up the link.
    int32_t UsageStartDay = 1;
    std::string UsageBudgets;
    bool UsageBudgetHangUp = false;
    // Beyond the seventeen, stored only while on: the saved password is kept in the desktop's
    // keyring, and the file holds none ("KeyringPass").
    bool KeepInKeyring = false;
    // Not stored: the keyring is known to hold the password of this record's login, so that a
    // save may drop the file's. Until it does, a save leaves the file's password as it is.
    bool KeyringHolds = false;

    bool operator==(const TSettings&) const = default;
};

// How a value is stored.
enum class TSettingKind
{
    Text,
    Integer,
    Boolean,
    Port,     // text in the program, an integer in the store
    Password, // text in the program, scrambled in the store
};

// Which registry key holds a value.
enum class TSettingKey
{
    Machine,
    User,
};

using TSettingField =
    std::variant<std::string TSettings::*, int32_t TSettings::*, bool TSettings::*>;

// One stored value: its name, kind, registry key, INI section and the default that an INI read
// of a missing or unreadable entry gives.
struct TSettingDef
{
    const char* Name;
    TSettingKind Kind;
    TSettingKey Key;
    const char* Section;
    int32_t Default;       // numbers and booleans (1 for true); texts default to empty
    bool CurrentIsDefault; // the INI default is what the record holds (the window's size)
    TSettingField Field;
};

// The values, in the order every save writes them.
extern const TSettingDef kSettingDefs[22];

// The definition of a value by its name; nullptr for none.
const TSettingDef* FindSettingDef(const char* name);

// What a load found out besides the values.
struct TLoadResult
{
    bool HaveSettings = false; // settings were there at start
    bool PasswordRead = false; // the password was read into the record
    int BoundsRead = 0;        // how many of Left, Top, Width, Height were read, in that order
    bool SaveNow = false;      // the values must be saved at once (they move to another key)
    std::string Failure;       // why the load ended early; empty when it completed
    // With KeepInKeyring and SavePass: the file holds no password, the keyring has it ...
    bool PasswordInKeyring = false;
    // ... or the file still holds it (read into the record), until the keyring has it.
    bool PasswordToMove = false;

    bool Complete() const { return Failure.empty(); }
};

// A place the settings are kept.
class ISettingsStore
{
public:
    virtual ~ISettingsStore() = default;
    // Reads into `settings`; values the load does not reach keep what the record held. Never
    // throws: a failure that ends the load is in the result.
    virtual TLoadResult Load(TSettings& settings) = 0;
    // Writes every value; throws ESettingsError at the first write that fails.
    virtual void Save(const TSettings& settings) = 0;
};

// The registry: two roots, machine.reg and user.reg, in `folder`.
std::unique_ptr<ISettingsStore> MakeRegistryStore(const std::string& folder);
// A profile (INI) file.
std::unique_ptr<ISettingsStore> MakeIniStore(const std::string& path);

// The billing month's first day as the profile file `iniPath` (empty: the registry) holds it,
// read without writing anything; 1 when it holds none.
int32_t StoredUsageStartDay(const std::string& iniPath);

// The name of the value that says the password is in the keyring, in the user key or section.
inline constexpr const char* kKeyringValue = "KeyringPass";

// The password's scrambled bytes as an INI line holds them: as they are when the line gives
// them back unchanged, otherwise as "hex:" and two hexadecimal digits a byte. A reader that
// knows no such form takes it for a wrong password; the file stays sound.
std::string IniPasswordForm(const std::string& scrambled);
// The scrambled bytes from what an INI line held.
std::string IniPasswordBytes(const std::string& stored);
