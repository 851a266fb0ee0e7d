#pragma once

#include <string>

// Replaces the file at `path` with `bytes` in one step: a temporary file beside it is created
// owner-only (0600), written, synced and renamed over the old one, so a crash or a full disk
// never leaves a half-written file. Missing folders are created owner-only. Returns the
// system's error number, 0 on success.
int WriteFileAtomically(const std::string& path, const std::string& bytes);

// The whole file; false when it cannot be read (a missing file included).
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Whether a file at `path` could be written or created: the file, if present, is writable, and
// so is its folder (for the replace), which may also be created.
bool CanWriteFile(const std::string& path);
