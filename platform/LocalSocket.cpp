#include "LocalSocket.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What one turn of the event loop reads from a connection, and accepts at a listener: a flood is
// handled a piece at a time.
constexpr qsizetype kReadPiece = 64 * 1024;
constexpr int kAcceptsPerTurn = 64;
// What is read from a peer that has gone, at most, before its end is told.
constexpr int kDrainPieces = 16;
// A listener out of descriptors stops accepting for this long instead of waking at once again.
constexpr int kAcceptPauseMs = 100;
// A listener whose queue is full is tried again this often while a connect waits.
constexpr int kConnectRetryMs = 10;
constexpr int kBacklog = 50;

// The socket address of a path or of "@name"; false when it does not fit.
bool socketAddress(const QString& address, sockaddr_un& to, socklen_t& length)
{
    to = {};
    to.sun_family = AF_UNIX;
    const bool abstract = address.startsWith(QLatin1Char('@'));
    const QByteArray name = QFile::encodeName(abstract ? address.mid(1) : address);
    // An abstract name is its bytes after a zero byte, no more; a path ends with a zero byte.
    const auto room = sizeof to.sun_path - 1;
    if (name.isEmpty() || static_cast<size_t>(name.size()) > room || name.contains('\0'))
        return false;
    std::memcpy(to.sun_path + (abstract ? 1 : 0), name.constData(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Waits until `fd` is ready for `events` or `deadline` passes; the events that came, 0 at the
// deadline, POLLNVAL when the wait itself fails.
short waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    while (true) {
        pollfd entry{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const int result = ::poll(&entry, 1, left < 0 ? -1 : static_cast<int>(left));
        if (result > 0)
            return entry.revents;
        if (result == 0)
            return 0;
        if (errno != EINTR)
            return POLLNVAL; // no use waiting on: the caller closes
    }
}

// Removes the first `size` bytes; the bytes the rest leaves behind (a password's, perhaps) are
// wiped rather than left in the buffer's spare room.
void takeFront(QByteArray& bytes, qsizetype size)
{
    if (size <= 0)
        return;
    const qsizetype rest = bytes.size() - size;
    char* data = bytes.data();
    std::memmove(data, data + size, static_cast<size_t>(rest));
    std::memset(data + rest, 0, static_cast<size_t>(size));
    bytes.truncate(rest);
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

// --- TLocalSocket ----------------------------------------------------------------------------

TLocalSocket::TLocalSocket(QObject* parent) : QObject(parent) {}

TLocalSocket::~TLocalSocket()
{
    closeSocket(false);
    wipe(m_in);
}

void TLocalSocket::adopt(int fd)
{
    m_fd = fd;
    ++m_connection;
    m_state = ConnectedState;
    startNotifiers();
}

void TLocalSocket::connectToServer(const QString& address)
{
    closeSocket(false);
    wipe(m_in);
    m_address = address;
    m_state = ConnectingState;
    tryConnect();
}

void TLocalSocket::tryConnect()
{
    sockaddr_un to{};
    socklen_t length = 0;
    if (!socketAddress(m_address, to, length)) {
        m_state = UnconnectedState;
        return;
    }
    m_fd = newSocket();
    if (m_fd < 0) {
        m_state = UnconnectedState;
        return;
    }
    int result;
    do
        result = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), length);
    while (result < 0 && errno == EINTR);
    if (result == 0) {
        ++m_connection;
        m_state = ConnectedState;
        startNotifiers();
        return;
    }
    const bool busy = errno == EAGAIN;
    ::close(m_fd);
    m_fd = -1;
    m_state = busy ? ConnectingState : UnconnectedState;
}

bool TLocalSocket::waitForConnected(int ms)
{
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(ms));
    while (m_state == ConnectingState) {
        if (deadline.hasExpired()) {
            m_state = UnconnectedState;
            return false;
        }
        const qint64 left = deadline.remainingTime();
        QThread::msleep(static_cast<unsigned long>(
            left < 0 ? kConnectRetryMs : std::min<qint64>(left, kConnectRetryMs)));
        tryConnect();
    }
    return m_state == ConnectedState;
}

void TLocalSocket::startNotifiers()
{
    // A thread without an event loop (a client that only waits) needs none.
    if (!QAbstractEventDispatcher::instance(thread()))
        return;
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TLocalSocket::readable);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(!m_out.isEmpty());
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TLocalSocket::writable);
}

QByteArray TLocalSocket::readLine(qint64 maxSize)
{
    const qsizetype end = m_in.indexOf('\n');
    qsizetype size = end < 0 ? m_in.size() : end + 1;
    if (maxSize > 0)
        size = std::min<qsizetype>(size, static_cast<qsizetype>(maxSize));
    const QByteArray line = m_in.left(size);
    takeFront(m_in, size);
    return line;
}

QByteArray TLocalSocket::readAll()
{
    const QByteArray all = m_in.left(m_in.size());
    takeFront(m_in, m_in.size());
    return all;
}

TReceived::TKind TLocalSocket::readSome()
{
    return ReceiveInto(m_fd, m_in, kReadPiece).Kind;
}

bool TLocalSocket::tell(bool got, bool ended)
{
    const quint64 connection = m_connection;
    if (got && !m_telling) {
        // A handler that waits in a nested loop hears of later bytes when it returns.
        QPointer<TLocalSocket> self(this);
        m_telling = true;
        emit readyRead();
        if (!self)
            return false;
        m_telling = false;
    }
    // The handler may have closed the socket, or closed it and connected anew.
    if (ended && m_connection == connection && m_fd >= 0)
        closeSocket(true);
    return true;
}

void TLocalSocket::readable()
{
    const TReceived::TKind read = readSome();
    tell(read == TReceived::Data, read == TReceived::Ended);
}

void TLocalSocket::writeFailed()
{
    // The peer has gone. What it sent before is read first, a bounded amount: the end comes
    // after it.
    wipe(m_out);
    bool got = false;
    for (int piece = 0; piece < kDrainPieces && readSome() == TReceived::Data; ++piece)
        got = true;
    tell(got, true);
}

void TLocalSocket::write(const QByteArray& bytes)
{
    if (m_state != ConnectedState || bytes.isEmpty())
        return;
    m_out += bytes;
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(true);
}

bool TLocalSocket::writeSome()
{
    int error = 0;
    takeFront(m_out, SendSome(m_fd, m_out, error));
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
    return error == 0;
}

void TLocalSocket::writable()
{
    if (!writeSome())
        writeFailed();
    else if (m_out.isEmpty() && m_state == ClosingState)
        closeSocket(true);
}

bool TLocalSocket::flush()
{
    if (m_fd < 0 || m_out.isEmpty())
        return false;
    const qsizetype had = m_out.size();
    if (!writeSome()) {
        writeFailed();
        return false;
    }
    const bool wrote = m_out.size() < had;
    if (m_out.isEmpty() && m_state == ClosingState)
        closeSocket(true);
    return wrote;
}

bool TLocalSocket::waitForBytesWritten(int ms)
{
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(ms));
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const short events = waitFor(m_fd, POLLOUT, deadline);
        if (events == 0)
            return false;
        if (events & POLLNVAL) {
            closeSocket(true);
            return false;
        }
        if (!writeSome()) {
            writeFailed();
            return false;
        }
    }
    if (m_fd >= 0 && m_state == ClosingState)
        closeSocket(true);
    return m_out.isEmpty();
}

bool TLocalSocket::waitForReadyRead(int ms)
{
    // What is queued goes out meanwhile: the answer waited for may be to it. What came is read
    // before anything is written, so that a peer that answered and left is still heard.
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(ms));
    while (m_fd >= 0) {
        const short events = waitFor(m_fd, m_out.isEmpty() ? POLLIN : POLLIN | POLLOUT, deadline);
        if (events == 0)
            return false;
        if (events & POLLNVAL) {
            closeSocket(true);
            return false;
        }
        if (events & (POLLIN | POLLHUP | POLLERR)) {
            const TReceived::TKind read = readSome();
            const bool got = read == TReceived::Data;
            if (!tell(got, read == TReceived::Ended) || got)
                return got;
            continue;
        }
        if (!writeSome()) {
            const qsizetype had = m_in.size();
            QPointer<TLocalSocket> self(this);
            writeFailed();
            return self && m_in.size() > had;
        }
    }
    return false;
}

void TLocalSocket::disconnectFromServer()
{
    if (m_state == ConnectedState && !m_out.isEmpty()) {
        // Nothing more is read: what is queued goes out, then the connection ends.
        m_state = ClosingState;
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
    } else if (m_state != ClosingState) {
        closeSocket(m_state == ConnectedState);
    }
}

void TLocalSocket::abort()
{
    closeSocket(m_state == ConnectedState || m_state == ClosingState);
}

void TLocalSocket::closeSocket(bool tellEnd)
{
    DropNotifiers(m_readNotifier, m_writeNotifier);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    wipe(m_out);
    m_state = UnconnectedState;
    if (tellEnd)
        emit disconnected();
}

// --- TLocalServer ----------------------------------------------------------------------------

TLocalServer::TLocalServer(QObject* parent) : QObject(parent) {}

TLocalServer::~TLocalServer()
{
    close();
}

void TLocalServer::removeServer(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {};
    if (::lstat(name.constData(), &status) == 0 && S_ISSOCK(status.st_mode))
        ::unlink(name.constData());
}

bool TLocalServer::listen(const QString& address)
{
    close();
    sockaddr_un at{};
    socklen_t length = 0;
    if (!socketAddress(address, at, length)) {
        m_error = ENAMETOOLONG;
        return false;
    }
    const int fd = newSocket();
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    const bool abstract = address.startsWith(QLatin1Char('@'));
    // The socket's file takes the socket's mode when it is bound: the user's alone from the
    // start, whatever the umask.
    if ((!abstract && ::fchmod(fd, S_IRUSR | S_IWUSR) < 0) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), length) < 0) {
        m_error = errno;
        ::close(fd);
        return false;
    }
    // An umask that takes the user's own bits away would keep the user out.
    if ((!abstract && ::chmod(QFile::encodeName(address).constData(), S_IRUSR | S_IWUSR) < 0) ||
        ::listen(fd, kBacklog) < 0) {
        m_error = errno;
        ::close(fd);
        if (!abstract)
            removeServer(address);
        return false;
    }
    m_fd = fd;
    m_error = 0;
    m_address = address;
    // Connections are accepted where an event loop turns; elsewhere they wait in the queue.
    if (QAbstractEventDispatcher::instance(thread())) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TLocalServer::acceptable);
    }
    return true;
}

void TLocalServer::close()
{
    for (TLocalSocket* socket : m_pending)
        delete socket;
    m_pending.clear();
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    if (!isAbstract())
        removeServer(m_address);
}

void TLocalServer::acceptable()
{
    bool accepted = false;
    for (int count = 0; count < kAcceptsPerTurn; ++count) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors, or refused by the system: the connection waits in the
                // queue meanwhile, rather than waking the listener at once again.
                m_notifier->setEnabled(false);
                QTimer::singleShot(kAcceptPauseMs, m_notifier,
                                   [notifier = m_notifier] { notifier->setEnabled(true); });
            }
            break;
        }
        auto* socket = new TLocalSocket(this);
        socket->adopt(fd);
        m_pending.push_back(socket);
        accepted = true;
    }
    if (accepted)
        emit newConnection();
}

TLocalSocket* TLocalServer::nextPendingConnection()
{
    if (m_pending.empty())
        return nullptr;
    TLocalSocket* socket = m_pending.front();
    m_pending.erase(m_pending.begin());
    return socket;
}
