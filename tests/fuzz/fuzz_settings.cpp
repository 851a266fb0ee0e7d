// Feeds arbitrary bytes as a .reg root file or a profile (INI) file: loading, reading and
// writing never crash or hang, and a value written reads back.
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string folder()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool registry = data[0] & 1;
    ++data;
    --size;
    if (registry) {
        const std::string path = folder() + "/user.reg";
        writeFile(path, data, size);
        TRegistry reg(folder());
        reg.SetRootKey(TRegistry::HKEY_CURRENT_USER);
        if (reg.OpenKey("SOFTWARE\\Tarvel\\Brackwyn", true)) {
            for (const char* name : {"Server", "Port", "AutoDial", "Passwd", ""}) {
                try {
                    (void)reg.ReadString(name);
                } catch (const std::exception&) {
                }
                try {
                    (void)reg.ReadInteger(name);
                } catch (const std::exception&) {
                }
            }
            reg.WriteString("Server", "gw\"\\\n\r");
            reg.WriteInteger("Port", -1);
            TRegistry again(folder());
            again.SetRootKey(TRegistry::HKEY_CURRENT_USER);
            if (!again.OpenKey("SOFTWARE\\Tarvel\\Brackwyn", false) ||
                again.ReadString("Server") != "gw\"\\\n\r" || again.ReadInteger("Port") != -1)
                std::abort();
        }
    } else {
        const std::string path = folder() + "/fuzz.ini";
        writeFile(path, data, size);
        TIniFile ini(path);
        for (const char* section : {"MAIN", "USER", ""}) {
            (void)ini.ReadString(section, "Server", "");
            (void)ini.ReadInteger(section, "Port", 224);
            (void)ini.ReadBool(section, "AutoDial", false);
        }
        ini.WriteString("USER", "Username", "ann");
        if (ini.ReadString("USER", "Username", "") != "ann")
            std::abort();
    }
    return 0;
}
