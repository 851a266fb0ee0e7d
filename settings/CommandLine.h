#pragma once

#include "instance/InstanceCommands.h"

#include <string>
#include <vector>

// The settings file's name for the registry.
inline constexpr const char* kUseRegistry = "-USEREG";

// What the command line asks for. Parameters are matched after trimming blanks and control
// characters and lowering A to Z; a value is the next parameter, unchanged, and is examined as
// an option in its own turn; the later of two values wins. Plain words and "/" parameters that
// mean nothing are passed over; "--" options are this program's own and parsed strictly.
struct TCommandLine
{
    bool Debug = false;
    std::string SettingsFile = kUseRegistry;
    std::string Server;
    std::string Port;
    bool NoLog = false;

    bool Help = false;
    bool Version = false;
    // The last command given wins; "--json" goes with "--status" and "--watch".
    TInstanceCommand Command = TInstanceCommand::None;
    bool Json = false;
    std::string DialName; // "--dial NAME" or "--dial=NAME"; empty: the default connection
    // The options that only a start of the window can apply ("/f", "/s", "/p", "/nolog"), as
    // written, for a start that finds Ostrel already running.
    std::vector<std::string> WindowOnly;
    // What is wrong with this program's own "--" options (an unknown one, two actions, a word
    // left over after an action); empty when nothing is. Such a command line does nothing.
    std::string Error;

    // "--usage [--month YYYY-MM | --since YYYY-MM-DD] [--json | --csv]": the usage history,
    // printed from its database whether Ostrel runs or not. The values are checked by the
    // report, not here.
    bool Usage = false;
    bool UsageMonthGiven = false;
    std::string UsageMonth;
    bool UsageSinceGiven = false;
    std::string UsageSince;
    bool Csv = false;

    // What the running instance is asked.
    TInstanceCall InstanceCall() const { return {Command, Json, DialName, Debug}; }
};

TCommandLine ParseCommandLine(const std::vector<std::string>& parameters);
