#pragma once

#include <QByteArray>

class QSocketNotifier;

// The reads and writes that the program's own sockets share, on non-blocking descriptors.

// What a read gave.
struct TReceived
{
    enum TKind
    {
        Data,
        Nothing, // nothing there yet
        Ended,
    };
    TKind Kind = Nothing;
    int Error = 0; // with Ended: the system's error number; 0 when the peer closed
};

// Appends at most `most` bytes from `fd` to `buffer`.
TReceived ReceiveInto(int fd, QByteArray& buffer, qsizetype most);

// Sends what the socket takes of `bytes` now, without SIGPIPE: the count sent. `error` is the
// system's error number when sending failed, 0 when the rest only has to wait.
qsizetype SendSome(int fd, const QByteArray& bytes, int& error);

// Disables the notifiers and deletes them at the next turn (this may run inside one's own
// event); both are null afterwards.
void DropNotifiers(QSocketNotifier*& read, QSocketNotifier*& write);
