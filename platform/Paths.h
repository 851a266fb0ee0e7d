#pragma once

#include <string>

// The user's folders for Ostrel's files, after the XDG base directory rules; created on demand
// by their users, not here.
std::string StateFolder();  // $XDG_STATE_HOME/ostrel, default ~/.local/state/ostrel
std::string ConfigFolder(); // $XDG_CONFIG_HOME/ostrel, default ~/.config/ostrel
std::string DataFolder();   // $XDG_DATA_HOME/ostrel, default ~/.local/share/ostrel

// The activity log's path.
std::string LogFilePath();

// Creates the folder and its missing parents owner-only. Returns the system's error number
// (ENOTDIR where something other than a folder is in the way), 0 on success.
int MakeFolders(const std::string& folder);

// Opens `folder` for the program's own files, creating it and its missing parents owner-only.
// A folder that is not the user's own, or that others may write to, would let someone else
// plant or swap files in it: it is refused with EPERM. Returns the folder's descriptor, or -1
// with the system's error number in `error`.
int OpenOwnFolder(const std::string& folder, int& error);

// Creates the file owner-only (0600) when it is missing, before anything is written to it; an
// existing file is left as it is. Returns the system's error number, 0 on success.
int CreateOwnerOnlyFile(const std::string& path);
