#pragma once

#include <string>
#include <vector>

// The places where instances of one user meet, best first. Each folder is used only when it is
// the user's own and nobody else may write to it. `AbstractName` only when none of them can hold
// a listening socket (no runtime folder, a refused or full state folder): a socket in the
// system's abstract namespace, which needs no folder and leaves no file. Anybody may take a name
// there, so only the user's own processes are trusted at either end (the kernel's peer
// credentials), and a name that another user holds is passed over for the next of a few.
struct TInstanceFolders
{
    std::vector<std::string> Preferred;
    std::string AbstractName;
};

// $XDG_RUNTIME_DIR/ostrel when the runtime folder is the user's own, the state folder, and the
// abstract socket "org.ostrel.Ostrel-UID" as the last resort.
TInstanceFolders InstanceFolders();

// The folder is the user's own and nobody else may write to it; nothing is created.
bool IsOwnFolder(const std::string& folder);

// Whether a socket's path (in the file system's encoding) fits the system's socket address.
bool FitsSocketPath(const std::string& path);

// Opens the folder (creating it owner-only) and takes its lock, which the process holds for as
// long as it runs and which dies with it. Returns the descriptor that holds the lock, or -1;
// `heldElsewhere` is set when another process holds it.
int LockOwnFolder(const std::string& folder, bool& heldElsewhere);
void UnlockFolder(int lock);

// Whether the process at the other end of a connected local socket runs as this user, as the
// kernel tells it: the only proof that an abstract socket, which anybody may create, is our own.
bool PeerIsThisUser(long long socketDescriptor);
