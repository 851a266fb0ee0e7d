#pragma once

#include <string>
#include <vector>

// The settings file's name for the registry.
inline constexpr const char* kUseRegistry = "-USEREG";

// What the command line asks for. Parameters are matched after trimming blanks and control
// characters and lowering A to Z; a value is the next parameter, unchanged, and is examined as
// an option in its own turn; the later of two values wins.
struct TCommandLine
{
    bool Debug = false;
    std::string SettingsFile = kUseRegistry;
    std::string Server;
    std::string Port;
    bool NoLog = false;
};

TCommandLine ParseCommandLine(const std::vector<std::string>& parameters);
