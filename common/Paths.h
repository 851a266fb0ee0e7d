#pragma once

#include <string>

// The user's folders for Ostrel's files, after the XDG base directory rules; created on demand
// by their users, not here.
std::string StateFolder();  // $XDG_STATE_HOME/ostrel, default ~/.local/state/ostrel
std::string ConfigFolder(); // $XDG_CONFIG_HOME/ostrel, default ~/.config/ostrel

// The activity log's path.
std::string LogFilePath();
