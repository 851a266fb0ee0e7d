// Arbitrary passwords through the scrambling and through a save and a load of both settings
// stores: the scrambling undoes itself and keeps the length, and a saved password comes back
// exactly, whatever bytes its scrambled form holds.
#include "FuzzFolder.h"
#include "common/Common.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Saves and loads the password; what the load gives.
std::string throughStore(ISettingsStore& saving, ISettingsStore& loading,
                         const std::string& password)
{
    TSettings settings;
    settings.Server = "gw";
    settings.SavePass = true;
    settings.Password = password;
    saving.Save(settings);
    TSettings loaded;
    const TLoadResult result = loading.Load(loaded);
    if (!result.Complete() || !result.PasswordRead)
        std::abort();
    return loaded.Password;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string password(reinterpret_cast<const char*>(data), size);
    std::string scrambled = password;
    ScramblePassword(scrambled);
    if (scrambled.size() != password.size())
        std::abort();
    // Only the first (length mod 256) bytes change, and each of them in its top bit at least.
    for (size_t i = 0; i < size; ++i) {
        const bool changed = i < size % 256;
        const bool flipped = ((scrambled[i] ^ password[i]) & 0x80) != 0;
        if (changed != flipped)
            std::abort();
    }
    std::string back = scrambled;
    ScramblePassword(back);
    if (back != password)
        std::abort();

    FreshFuzzFile("user.reg");
    FreshFuzzFile("machine.reg");
    if (throughStore(*MakeRegistryStore(FuzzFolder()), *MakeRegistryStore(FuzzFolder()),
                     password) != password)
        std::abort();

    // The stored form of a password that a profile line cannot hold as it is takes two digits a
    // byte, and comes back whole however long.
    const std::string path = FreshFuzzFile("password.ini");
    if (throughStore(*MakeIniStore(path), *MakeIniStore(path), password) != password)
        std::abort();
    return 0;
}
