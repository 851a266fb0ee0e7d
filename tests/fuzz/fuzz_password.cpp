// Arbitrary passwords through the scrambling and through both settings stores: the scrambling
// undoes itself, keeps the length, and a scrambled password that a store can hold comes back as
// it was saved. Neither store holds a NUL byte in a text (a registry text ends at it), and a
// profile file holds one line, trimmed.
#include "common/Common.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string folder()
{
    // In memory when it can be: every save is synced to its disk.
    static const std::string path = [] {
        char inMemory[] = "/dev/shm/ostrel-fuzz-XXXXXX";
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(inMemory);
        if (!made)
            made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

// What a profile file keeps of a value: one line, read through a buffer, blanks and control
// characters around it and one pair of surrounding quotes dropped.
bool iniCanHold(const std::string& value)
{
    if (value.size() >= TIniFile::kReadBuffer ||
        value.find_first_of("\r\n", 0) != std::string::npos ||
        value.find('\0') != std::string::npos)
        return false;
    if (value.empty())
        return true;
    const auto front = static_cast<unsigned char>(value.front());
    const auto back = static_cast<unsigned char>(value.back());
    return front > 32 && back > 32 && front != '"' && front != '\'' && back != '"' && back != '\'';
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

    TRegistry reg(folder());
    reg.SetRootKey(TRegistry::HKEY_CURRENT_USER);
    const bool registryCanHold = scrambled.find('\0') == std::string::npos;
    if (registryCanHold && reg.OpenKey("SOFTWARE\\Tarvel\\Brackwyn", true)) {
        reg.WriteString("Passwd", scrambled);
        TRegistry again(folder());
        again.SetRootKey(TRegistry::HKEY_CURRENT_USER);
        if (!again.OpenKey("SOFTWARE\\Tarvel\\Brackwyn", false) ||
            again.ReadString("Passwd") != scrambled)
            std::abort();
    }

    const std::string path = folder() + "/password.ini";
    ::unlink(path.c_str());
    TIniFile ini(path);
    ini.WriteString("USER", "Passwd", scrambled);
    if (iniCanHold(scrambled) && TIniFile(path).ReadString("USER", "Passwd", "") != scrambled)
        std::abort();
    return 0;
}
