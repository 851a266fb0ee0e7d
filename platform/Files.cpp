#include "Files.h"

#include "Paths.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool writableFile(const std::string& path, const struct stat& info)
{
    return S_ISREG(info.st_mode) && !readOnly(info) && ::access(path.c_str(), W_OK) == 0;
}

std::string randomSuffix()
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(generator)];
    return suffix;
}

std::function<void(const std::string&)>& beforeReplace()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

void removeStaleTemporaries(const std::string& folder, const std::string& prefix,
                            time_t ageSeconds = kStaleSeconds)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat info
        {};
        // Age 0 takes any: a file's time may be ahead of time() by a fraction of a second.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::getuid() && (ageSeconds <= 0 || now - info.st_mtime >= ageSeconds))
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
        if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// A link that the kernel's protected-links rule would not follow: in a sticky folder that
// everybody may write, owned neither by us nor by the folder's owner.
bool plantedLink(const std::string& link, const struct stat& linkInfo)
{
    struct stat folder
    {};
    if (::stat(folderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && linkInfo.st_uid != ::geteuid() && linkInfo.st_uid != folder.st_uid;
}

} // namespace

int WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

void SetBeforeReplaceHook(std::function<void(const std::string& path)> hook)
{
    beforeReplace() = std::move(hook);
}

void RemoveStaleTemporaries(const std::string& path, long ageSeconds)
{
    std::string target;
    if (ResolveFileLinks(path, target) != 0)
        return;
    removeStaleTemporaries(folderOf(target), nameOf(TemporaryPrefix(target)), ageSeconds);
}

int ResolveFileLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info
        {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        if (plantedLink(target, info))
            return EACCES;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), PATH_MAX);
        if (length <= 0)
            return length == 0 ? ENOENT : errno;
        const std::string link(buffer.data(), static_cast<size_t>(length));
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
    return ELOOP;
}

std::string TemporaryPrefix(const std::string& path)
{
    const std::string folder = folderOf(path);
    return (folder == "/" ? std::string() : folder) + "/." + nameOf(path) + ".ostrel-save-";
}

int WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    std::string target;
    if (const int error = ResolveFileLinks(path, target))
        return error;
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
    removeStaleTemporaries(folder, nameOf(prefix));

    // Nameless while it is written: a kill leaves nothing behind.
    std::string temporary;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const bool nameless = fd >= 0;
    if (!nameless) {
        std::string pattern = prefix + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC); // created 0600
        if (fd < 0)
            return errno;
        temporary = name.data();
    }

    int error = WriteAll(fd, bytes.data(), bytes.size());
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && nameless)
        error = linkTemporary(fd, prefix, temporary);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && beforeReplace())
        beforeReplace()(target);
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return error;
    }
    // The new name itself reaches the disk.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::string target;
    if (const int error = ResolveFileLinks(path, target))
        return error;
    // Not blocking: a pipe put where a settings file belongs must not hang the program.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat info
    {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if ((info.st_mode & S_IRUSR) == 0)
        error = EACCES; // the owner's wish, which root's reads honour as well
    else if (static_cast<unsigned long long>(info.st_size) > kMaxSettingsFile)
        error = EFBIG;
    if (error == 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    // On the stack: a megabyte filled with zeros for each file cost more than reading it.
    std::array<char, 64 * 1024> chunk;
    while (error == 0) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() + static_cast<size_t>(got) > kMaxSettingsFile) {
            error = EFBIG;
            break;
        }
        bytes.append(chunk.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    if (error != 0)
        bytes.clear();
    return error;
}

int FileWriteError(const std::string& path)
{
    std::string target;
    if (const int error = ResolveFileLinks(path, target))
        return error;
    struct stat info
    {};
    if (::stat(target.c_str(), &info) == 0 && !writableFile(target, info))
        return S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? EACCES : EINVAL;
    // The nearest folder that exists must be a folder we may write in.
    std::string folder = folderOf(target);
    while (::stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".")
            return errno;
        folder = folderOf(folder);
    }
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool CanWriteFile(const std::string& path)
{
    return FileWriteError(path) == 0;
}

std::string SystemReason(int error)
{
    if (error == EINVAL)
        return "not a regular file";
    return std::strerror(error);
}

std::string FileErrorText(const std::string& path, int error)
{
    return path + " (" + SystemReason(error) + ")";
}
