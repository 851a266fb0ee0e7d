// Prints how long a load and a save of the settings take when the INI file or user.reg holds
// 64 MiB of other content, and how many file replaces a save makes; the time should grow with
// the file, not with the file times the values.
#include "platform/Files.h"
#include "settings/Settings.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace {

constexpr size_t kSize = 64u << 20;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// `kSize` bytes of lines that `line` makes from a number, then `tail`.
void writeFile(const std::string& path, const std::string& head, const char* format,
               const std::string& tail)
{
    std::ofstream out(path, std::ios::binary);
    out << head;
    size_t size = head.size();
    char line[128];
    for (int i = 0; size < kSize; ++i) {
        const int length = std::snprintf(line, sizeof line, format, i);
        out.write(line, length);
        size += static_cast<size_t>(length);
    }
    out << tail;
}

void measure(const char* name, ISettingsStore& store)
{
    int replaces = 0;
    SetBeforeReplaceHook([&](const std::string&) { ++replaces; });
    TSettings settings;
    auto start = std::chrono::steady_clock::now();
    const TLoadResult loaded = store.Load(settings);
    const double load = seconds(start);
    const int loadReplaces = std::exchange(replaces, 0); // keys a first load makes
    settings.Redial += 1;                                // a change, so that the save writes
    start = std::chrono::steady_clock::now();
    store.Save(settings);
    const double save = seconds(start);
    SetBeforeReplaceHook({});
    std::printf("%-20s load %6.2f s (%d replaces)  save %6.2f s (%d replaces)%s\n", name, load,
                loadReplaces, save, replaces, loaded.Complete() ? "" : "  (load failed)");
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string ini = folder + "/ostrel.ini";
    writeFile(ini, "[PAD]\n", "k%08d=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
              "[MAIN]\nServer=127.0.0.1\nPort=9\n[USER]\nAutoConnect=0\n");
    measure("INI file of 64 MiB", *MakeIniStore(ini));

    writeFile(folder + "/user.reg",
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n",
              "\"k%08d\"=\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\n",
              "\n[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\n\"Redial\"=dword:00000003\n");
    measure("user.reg of 64 MiB", *MakeRegistryStore(folder));
    return 0;
}
