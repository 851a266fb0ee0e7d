/*
 * Names the program's folders under the XDG base folders, and creates or opens them for the user
 * alone. The folder functions share xdgFolder and only build paths; OpenOwnFolder runs MakeFolders
 * first, then checks what it opened. Failures travel as errno values, with 0 for success.
 */
#include "Paths.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string xdgFolder(const char* variable, const char* fallback)
{
    // A relative value is invalid under the XDG rules and is ignored.
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
    return QDir::cleanPath(base + QStringLiteral("/ostrel")).toStdString();
}

} // namespace

int MakeFolders(const std::string& folder)
{
    struct stat info
    {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const size_t slash = folder.rfind('/');
    // For "/a/b" with neither present, the call for "/a" finds its slash at 0, stops there and
    // makes "/a"; then "/a/b" is made.
    if (slash != std::string::npos && slash > 0) {
        if (const int parent = MakeFolders(folder.substr(0, slash)))
            return parent;
    }
    // EEXIST counts as success, since another process may create the folder after the stat above.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

std::string StateFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string ConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string DataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

int CreateOwnerOnlyFile(const std::string& path)
{
    // Without O_TRUNC an existing file keeps its contents.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string LogFilePath()
{
    return StateFolder() + "/ostrel.log";
}

int OpenOwnFolder(const std::string& folder, int& error)
{
    error = MakeFolders(folder);
    if (error != 0)
        return -1;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info
    {};
    // Checking the descriptor, not the path, ensures that the folder judged is the one returned.
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        error = EPERM;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
