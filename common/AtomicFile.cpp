#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int makeFolders(const std::string& folder)
{
    struct stat info
    {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (folder == "/" || folder == ".")
        return ENOENT;
    if (const int parent = makeFolders(folderOf(folder)))
        return parent;
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

} // namespace

int WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    const std::string folder = folderOf(path);
    if (const int error = makeFolders(folder))
        return error;
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return errno;
    int error = 0;
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(name.data(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(name.data());
    return error;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            return got == 0;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

bool CanWriteFile(const std::string& path)
{
    struct stat info
    {};
    if (::stat(path.c_str(), &info) == 0 &&
        (!S_ISREG(info.st_mode) || ::access(path.c_str(), W_OK) != 0))
        return false;
    // The nearest folder that exists must be a folder we may write in.
    std::string folder = folderOf(path);
    while (::stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".")
            return false;
        folder = folderOf(folder);
    }
    return S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}
