/*
 * Replaces, reads and probes whole files, so that a reader finds either the old contents or the
 * new. A save resolves links to the real target, creates missing folders, checks that the target
 * may be replaced and clears stale leftovers. It then fills a temporary in the target's own
 * folder, syncs it and renames it over the target. CanWriteFile makes the link and permission
 * checks without writing. Nothing is kept between calls except the random generator behind
 * temporary names.
 */
#include "AtomicFile.h"

#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Symbolic links followed before a path counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;
// A temporary of our naming this old belongs to no save still running.
constexpr time_t kStaleSeconds = 60;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file nobody may write counts as the user's wish to keep it, for root as well.
bool readOnly(const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// For root, access() grants writing even to a file without write bits, so the mode is tested as
// well.
bool writableFile(const std::string& path, const struct stat& info)
{
    return S_ISREG(info.st_mode) && !readOnly(info) && ::access(path.c_str(), W_OK) == 0;
}

// Returns 0 or the error number. write() may take fewer bytes than asked, so the pointer and the
// count move on by what was taken; an interrupted call is repeated with both unchanged.
int writeAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

std::string randomSuffix()
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator{std::random_device{}()};
    // The array holds 62 characters and a closing zero, so sizeof gives 63 and the highest index
    // drawn is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(generator)];
    return suffix;
}

// Removes what a killed save of the same file left behind: only regular files of our naming,
// the user's own, and old enough that no save still running can own them.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Six is the length of randomSuffix and of the X's that mkostemp fills in; if either
        // changes, leftovers no longer match here.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat info
        {};
        // lstat examines the entry itself, so a symbolic link with a matching name does not pass
        // as a regular file.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::getuid() && now - info.st_mtime >= kStaleSeconds)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Gives the written, nameless file a temporary name beside the target.
int linkTemporary(int fd, const std::string& prefix, std::string& name)
{
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + randomSuffix();
        // The /proc entry is itself a symbolic link to the open file and must be followed. linkat
        // does not replace an existing name, so the file cannot be linked straight onto the
        // target; a name already taken costs another attempt.
        if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace

// Follows one link per turn. A path that lstat cannot examine ends the walk with success, which
// lets a save create a missing file. Forty links in a row still resolve; one more gives ELOOP.
int ResolveFileLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info
        {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), PATH_MAX);
        if (length <= 0)
            return length == 0 ? ENOENT : errno;
        const std::string link(buffer.data(), static_cast<size_t>(length));
        // A relative link counts from the folder holding it, not from the working directory:
        // "/a/b" pointing to "c/d" becomes "/a/c/d".
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
    return ELOOP;
}

std::string TemporaryPrefix(const std::string& path)
{
    const std::string folder = folderOf(path);
    // "/etc/x.conf" gives "/etc/.x.conf.ostrel-save-". The root folder is blanked so that "/x"
    // gives "/.x.ostrel-save-" without a doubled slash.
    return (folder == "/" ? std::string() : folder) + "/." + nameOf(path) + ".ostrel-save-";
}

int WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    std::string target;
    if (const int error = ResolveFileLinks(path, target))
        return error;
    // The temporary must live in this folder, as rename works only within one file system.
    const std::string folder = folderOf(target);
    if (const int error = MakeFolders(folder))
        return error;

    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing
    {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return EISDIR;
        if (!writableFile(target, existing))
            return EACCES;
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errno;
    }

    const std::string prefix = TemporaryPrefix(target);
    // readdir gives bare names, so the prefix is passed without its folder.
    removeStaleTemporaries(folder, nameOf(prefix));

    // Nameless while it is written: a kill leaves nothing behind.
    std::string temporary;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const bool nameless = fd >= 0;
    if (!nameless) {
        std::string pattern = prefix + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkostemp writes the chosen name over the X's, hence the writable, zero-terminated copy.
        fd = ::mkostemp(name.data(), O_CLOEXEC); // created 0600
        if (fd < 0)
            return errno;
        temporary = name.data();
    }

    int error = writeAll(fd, bytes);
    // fchmod ignores the umask. Done before the rename, it keeps the target from ever showing the
    // temporary's 0600 in place of its own mode.
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    // The contents must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && nameless)
        error = linkTemporary(fd, prefix, temporary);
    // Linking goes through the open descriptor, so closing comes after it. An earlier error is
    // kept over one from close.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return error;
    }
    // The new name itself reaches the disk.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced at this point, so a failure here does not turn the save into
    // an error.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Not blocking: a pipe put where a settings file belongs must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // Asking the descriptor rather than the path ensures that the file checked is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    char chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            // After a read error the caller gets false, but `bytes` keeps what had arrived.
            return got == 0;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

bool CanWriteFile(const std::string& path)
{
    std::string target;
    if (ResolveFileLinks(path, target) != 0)
        return false;
    struct stat info
    {};
    if (::stat(target.c_str(), &info) == 0 && !writableFile(target, info))
        return false;
    // The nearest folder that exists must be a folder we may write in.
    std::string folder = folderOf(target);
    // Climbs from "/a/b/c" to "/a/b" and on while folders are missing. Other errors, or reaching
    // "/" or ".", end the search; afterwards `info` describes the folder that was found.
    while (::stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".")
            return false;
        folder = folderOf(folder);
    }
    return S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}
