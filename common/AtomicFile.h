#pragma once

#include <string>

// Replaces the file at `path` with `bytes` in one step, so that a crash or a full disk never
// leaves a half-written file. A symbolic link is followed: its target is replaced, in the
// target's folder, and the link stays a link. An existing file keeps its mode; a new one is
// created owner-only (0600), as are missing folders. A file that is read-only (for its owner
// and everybody else too), or that the user may not write, or that is no regular file, is not
// replaced. The temporary file is nameless while it is written where the system allows it;
// temporaries that an earlier, killed save left behind are removed. Returns the system's error
// number, 0 on success.
int WriteFileAtomically(const std::string& path, const std::string& bytes);

// The whole file; false when it cannot be read (a missing file included) or is no regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Whether WriteFileAtomically could write the file at `path`: the file, if present, is a
// writable regular file, and its folder (the target's, for a link) can be written in or
// created.
bool CanWriteFile(const std::string& path);

// The file that `path` names once symbolic links are followed; it may not exist yet. Returns
// the system's error number (ELOOP for a loop of links), 0 on success.
int ResolveFileLinks(const std::string& path, std::string& target);

// The prefix of the names of the temporary files that a save of `path` (a resolved path)
// creates beside it; anything else is never removed.
std::string TemporaryPrefix(const std::string& path);
