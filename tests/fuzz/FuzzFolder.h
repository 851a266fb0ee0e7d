#pragma once

// Where the targets that write files keep them: a folder of their own, in memory when it can
// be, since every save and every trim of the log is synced to its disk.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::string& FuzzFolder();

// A run that ends takes its folder with it; one that crashed leaves it to look at.
inline void RemoveFuzzFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(FuzzFolder(), ignored);
}

inline const std::string& FuzzFolder()
{
    static const std::string path = [] {
        char inMemory[] = "/dev/shm/ostrel-fuzz-XXXXXX";
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(inMemory);
        if (!made)
            made = ::mkdtemp(pattern);
        if (!made) {
            std::perror("no folder for the fuzz target's files");
            std::abort();
        }
        return std::string(made);
    }();
    // Registered once the path is made, so that it runs before the path is destroyed.
    static const bool removedAtExit = std::atexit(RemoveFuzzFolder) == 0;
    (void)removedAtExit;
    return path;
}

// The path of a file in the folder, removed, so that each input starts without it.
inline std::string FreshFuzzFile(const char* name)
{
    const std::string path = FuzzFolder() + "/" + name;
    ::unlink(path.c_str());
    return path;
}
