#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Writes all `size` bytes to `fd`, going on after interrupted and partial writes. Returns the
// system's error number, 0 on success.
int WriteAll(int fd, const char* data, size_t size);

// Replaces the file at `path` with `bytes` in one step (one rename, the file and its folder
// synced), so that a crash or a full disk never leaves a half-written file. A symbolic link is
// followed: its target is replaced, in the target's folder, and the link stays a link. An
// existing file keeps its mode; a new one is created owner-only (0600), as are missing folders.
// A file that is read-only (for its owner and everybody else too), or that the user may not
// write, or that is no regular file, is not replaced. The temporary file is nameless while it
// is written where the system allows it. Returns the system's error number, 0 on success.
int WriteFileAtomically(const std::string& path, const std::string& bytes);

// The largest settings file that is read: far beyond any real one, and small enough that a
// read never costs noticeable time or memory.
inline constexpr size_t kMaxSettingsFile = 4 * 1024 * 1024;

// The whole file. Returns 0, ENOENT when there is no file, EISDIR for a folder, EINVAL when
// something else other than a regular file is there (a FIFO, a device), EFBIG for a file larger
// than kMaxSettingsFile (nothing of it is read), or another error number when the file cannot be
// read: one whose owner may not read it counts so for root too.
int ReadWholeFile(const std::string& path, std::string& bytes);

// Whether WriteFileAtomically could write the file at `path`: the file, if present, is a
// writable regular file, and its folder (the target's, for a link) can be written in or
// created.
bool CanWriteFile(const std::string& path);
// Why WriteFileAtomically could not write the file at `path`, as a system error number; 0 when
// it could.
int FileWriteError(const std::string& path);

// The system's reason for an error number of these routines, in words.
std::string SystemReason(int error);
// "PATH (the system's reason)", for a message that tells which file failed and why.
std::string FileErrorText(const std::string& path, int error);

// The file that `path` names once symbolic links are followed; it may not exist yet. Returns
// the system's error number (ELOOP for a loop of links), 0 on success. A link that another user
// planted in a sticky folder that everybody may write (a shared temporary folder) is not
// followed (EACCES), as the kernel's protected-links rule would refuse it.
int ResolveFileLinks(const std::string& path, std::string& target);

// The prefix of the names of the temporary files that a save of `path` (a resolved path)
// creates beside it; anything else is never removed.
std::string TemporaryPrefix(const std::string& path);

// Removes the temporary files that a killed save of the file at `path` left beside it: regular
// files of our naming, the user's own, at least `ageSeconds` old. A save holds a named one only
// for the moment between naming it and the replace, so a load takes every one of them.
void RemoveStaleTemporaries(const std::string& path, long ageSeconds);

// Test seam: called just before each replace that WriteFileAtomically makes, with the path it
// replaces; a test stops the process there to see what a kill at that moment leaves.
void SetBeforeReplaceHook(std::function<void(const std::string& path)> hook);
