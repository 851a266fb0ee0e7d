// Arbitrary bytes as the settings files: a .reg root file or both, or a profile (INI) file.
// Every load completes or says why it ended (a value of the wrong type, say) and never throws;
// what it loaded, saved, loads back the same; a save replaces each file once at most; a load
// that found the per-user values in the machine key asks for a save, and after that save they
// are in the user key alone.
#include "FuzzFolder.h"
#include "common/Common.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "settings/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

// A text that a profile line gives back as it was written.
bool iniKeeps(const std::string& text)
{
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    if (text.empty())
        return true;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto quote = [](char c) { return c == '"' || c == '\''; };
    return !blank(text.front()) && !blank(text.back()) && !quote(text.front()) &&
           !quote(text.back());
}

// What a load of a save of `saved` gives.
TSettings expectedBack(const TSettings& saved, const TLoadResult& result)
{
    TSettings expected = saved;
    expected.Port = std::to_string(StrToIntOrZero(saved.Port)); // stored as a number
    if (!result.PasswordRead)
        expected.Password = TSettings().Password;
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const std::string machine = FreshFuzzFile("machine.reg");
    const std::string user = FreshFuzzFile("user.reg");
    const std::string ini = FreshFuzzFile("fuzz.ini");

    const bool registry = mode & 1;
    if (registry) {
        // The machine file, then the user file, cut where the second byte says.
        const size_t cut = size == 0 ? 0 : std::min<size_t>(size, size_t{data[0]} * 16);
        writeFile(machine, data, cut);
        if (mode & 2)
            writeFile(user, data + cut, size - cut);
    } else {
        writeFile(ini, data, size);
    }
    auto store = [&] { return registry ? MakeRegistryStore(FuzzFolder()) : MakeIniStore(ini); };

    TSettings loaded;
    const TLoadResult first = store()->Load(loaded);
    if (!first.Complete() && first.Failure.empty())
        std::abort();
    if (!registry && !first.Complete())
        std::abort(); // no profile read can fail
    int replaces = 0;
    SetBeforeReplaceHook([&](const std::string&) { ++replaces; });
    try {
        store()->Save(loaded);
    } catch (const std::exception&) {
        SetBeforeReplaceHook({});
        return 0; // a file that cannot be replaced; reported to the user as such
    }
    SetBeforeReplaceHook({});
    if (replaces > (registry ? 2 : 1))
        std::abort();

    TSettings again;
    const TLoadResult second = store()->Load(again);
    if (!second.Complete() || second.SaveNow)
        std::abort();
    TSettings expected = expectedBack(loaded, second);
    if (!registry) {
        // What a profile line cannot hold as it is comes back as its reader makes it.
        for (std::string TSettings::*field : {&TSettings::Server, &TSettings::Username}) {
            if (!iniKeeps(loaded.*field))
                expected.*field = again.*field;
        }
        if (again.Server.empty()) {
            expected.Left = again.Left;
            expected.Top = again.Top;
            expected.Width = again.Width;
            expected.Height = again.Height;
        }
    }
    if (!(again == expected))
        std::abort();
    if (registry) {
        // The per-user values live in the user key now.
        TRegistry check(FuzzFolder());
        check.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
        if (check.OpenKey("SOFTWARE\\Tarvel\\Brackwyn", false) && check.ValueExists("Username"))
            std::abort();
    }
    return 0;
}
