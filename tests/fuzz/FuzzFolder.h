#pragma once

// Where the settings targets keep their stores' files: a folder of their own, in memory when it
// can be, since every save is synced to its disk.
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const std::string& FuzzFolder()
{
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

// The path of a file in the folder, removed, so that each input starts without it.
inline std::string FreshFuzzFile(const char* name)
{
    const std::string path = FuzzFolder() + "/" + name;
    ::unlink(path.c_str());
    return path;
}
