/*
 * Reads and writes sockets in steps, retrying calls broken off by a signal and telling "not now"
 * apart from a real end or error, and retires the notifiers that watch a socket.
 */
#include "SocketIo.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

TReceived ReceiveInto(int fd, QByteArray& buffer, qsizetype most)
{
    // Received bytes are appended: with 10 bytes held, `most` 4096 and 100 received, the buffer
    // grows to 4106 and is cut to 110. `most` must be above zero, since a recv() of 0 bytes looks
    // like the peer's orderly end, Ended with error 0.
    const qsizetype had = buffer.size();
    buffer.resize(had + most);
    ssize_t got;
    do
        got = ::recv(fd, buffer.data() + had, static_cast<size_t>(most), 0);
    while (got < 0 && errno == EINTR);
    const int error = got < 0 ? errno : 0;
    buffer.truncate(had + std::max<ssize_t>(got, 0));
    if (got > 0)
        return {TReceived::Data, 0};
    if (error == EAGAIN || error == EWOULDBLOCK)
        return {TReceived::Nothing, 0};
    return {TReceived::Ended, error};
}

// Returns how many bytes went out, which counts even when `error` is set. Fewer than all with
// error 0 means the socket is full, and the caller keeps the rest. MSG_NOSIGNAL turns a closed
// peer into EPIPE instead of a signal.
qsizetype SendSome(int fd, const QByteArray& bytes, int& error)
{
    error = 0;
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote =
            ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote > 0) {
            sent += wrote;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        error = wrote < 0 ? errno : EPIPE;
        break;
    }
    return sent;
}

void DropNotifiers(QSocketNotifier*& read, QSocketNotifier*& write)
{
    for (QSocketNotifier* notifier : {read, write}) {
        if (notifier) {
            // Disabled at once so that it cannot fire again, but deleted later, as this may run
            // inside the notifier's own signal.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    read = write = nullptr;
}
