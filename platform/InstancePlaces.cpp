/*
 * Finds the places where one user's instances can meet, and takes a folder's lock for one process.
 * InstanceFolders only lists candidates; LockOwnFolder creates and checks a folder when it is
 * taken. PeerIsThisUser compares the effective user at a connected socket's other end with this
 * process's own.
 */
#include "InstancePlaces.h"

#include "platform/Paths.h"

#include <QDir>

#include <cerrno>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TInstanceFolders InstanceFolders()
{
    TInstanceFolders folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder that fails a test is left out, so the state folder comes first.
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime) && IsOwnFolder(runtime.toStdString()))
        folders.Preferred.push_back(QDir::cleanPath(runtime).toStdString() + "/ostrel");
    folders.Preferred.push_back(StateFolder());
    folders.AbstractName = "org.ostrel.Ostrel-" + std::to_string(::geteuid());
    return folders;
}

bool IsOwnFolder(const std::string& folder)
{
    struct stat info
    {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool FitsSocketPath(const std::string& path)
{
    // Strictly less keeps room for the closing zero byte: of Linux's 108 bytes, a path may use
    // 107.
    return path.size() < sizeof(sockaddr_un::sun_path);
}

int LockOwnFolder(const std::string& folder, bool& heldElsewhere)
{
    heldElsewhere = false;
    int error = 0;
    const int fd = OpenOwnFolder(folder, error);
    if (fd < 0)
        return -1;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is read before close, which may change it.
        heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

void UnlockFolder(int lock)
{
    if (lock >= 0)
        ::close(lock);
}

bool PeerIsThisUser(long long socketDescriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socketDescriptor);
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}
