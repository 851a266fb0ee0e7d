#include "TcpStream.h"

#include "platform/SocketIo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// What one turn of the event loop reads at most when no bound is set.
constexpr qint64 kReadPiece = 64 * 1024;

// Runs on a worker thread: the system's lookup may wait for a name server.
void lookUp(const QByteArray& name, std::vector<sockaddr_storage>& addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &list) != 0)
        return;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) ||
            entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
        addresses.push_back(address);
    }
    ::freeaddrinfo(list);
}

// A numeric address of either family, read at once; false for anything else.
bool numericAddress(const QString& host, sockaddr_storage& address)
{
    const QByteArray text = host.toLatin1();
    if (text.contains('\0') || QString::fromLatin1(text) != host)
        return false;
    address = {};
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
    if (::inet_pton(AF_INET, text.constData(), &ipv4.sin_addr) == 1) {
        ipv4.sin_family = AF_INET;
        return true;
    }
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET6, text.constData(), &ipv6.sin6_addr) == 1) {
        ipv6.sin6_family = AF_INET6;
        return true;
    }
    return false;
}

socklen_t addressLength(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

void setPort(sockaddr_storage& address, quint16 port)
{
    if (address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
}

} // namespace

TTcpStream::TTcpStream(QObject* parent) : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_state == ConnectingState)
            attemptFailed(ETIMEDOUT);
    });
}

TTcpStream::~TTcpStream()
{
    closeQuietly();
}

void TTcpStream::connectToHost(quint32 address, quint16 port)
{
    closeQuietly();
    sockaddr_storage storage{};
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(address);
    m_port = port;
    m_state = ConnectingState;
    const quint64 attempt = ++m_attempt;
    // The outcome comes from the event loop, as it does for a name.
    QMetaObject::invokeMethod(
        this, [this, attempt, storage] { looked(attempt, {storage}); }, Qt::QueuedConnection);
}

void TTcpStream::connectToHost(const QString& host, quint16 port)
{
    closeQuietly();
    m_port = port;
    m_state = HostLookupState;
    const quint64 attempt = ++m_attempt;
    sockaddr_storage numeric{};
    if (numericAddress(host, numeric)) {
        m_state = ConnectingState;
        QMetaObject::invokeMethod(
            this, [this, attempt, numeric] { looked(attempt, {numeric}); }, Qt::QueuedConnection);
        return;
    }
    // International names go out in their ASCII form.
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty() || name.contains('\0')) {
        QMetaObject::invokeMethod(
            this, [this, attempt] { looked(attempt, {}); }, Qt::QueuedConnection);
        return;
    }
    // The thread ends by itself and deletes itself; a result that comes after the attempt was
    // given up, or after this socket has gone, is dropped.
    auto result = std::make_shared<std::vector<sockaddr_storage>>();
    QThread* worker = QThread::create([name, result] { lookUp(name, *result); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this,
            [this, attempt, result] { looked(attempt, *result); });
    worker->start();
    if (!worker->isRunning() && !worker->isFinished()) {
        // No thread to be had (a process limit): the name cannot be looked up.
        delete worker;
        QMetaObject::invokeMethod(
            this, [this, attempt] { looked(attempt, {}); }, Qt::QueuedConnection);
    }
}

void TTcpStream::looked(quint64 attempt, const std::vector<sockaddr_storage>& addresses)
{
    if (attempt != m_attempt || m_state == UnconnectedState)
        return;
    if (addresses.empty()) {
        m_state = UnconnectedState;
        m_error = kHostNotFound;
        emit errorOccurred(m_error);
        return;
    }
    m_addresses = addresses;
    m_nextAddress = 0;
    m_state = ConnectingState;
    m_error = 0;
    if (!tryNext())
        attemptFailed(m_error);
}

bool TTcpStream::tryNext()
{
    while (m_nextAddress < m_addresses.size()) {
        sockaddr_storage address = m_addresses[m_nextAddress++];
        setPort(address, m_port);
        const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_error = errno;
            continue;
        }
        // Urgent data stays in the stream rather than vanishing from it, as with Qt's sockets.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
        int result;
        do
            result =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), addressLength(address));
        while (result < 0 && errno == EINTR);
        if (result < 0 && errno != EINPROGRESS) {
            m_error = errno;
            ::close(fd);
            continue;
        }
        // Connected or under way: the write notifier tells which, from the event loop.
        m_fd = fd;
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &TTcpStream::writable);
        m_connectTimer.start();
        return true;
    }
    return false;
}

void TTcpStream::attemptFailed(int error)
{
    // The next address may answer; the error told is the last address's.
    dropSocket();
    m_error = error;
    if (tryNext())
        return;
    m_state = UnconnectedState;
    m_addresses.clear();
    emit errorOccurred(m_error);
}

void TTcpStream::connectable()
{
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return;
    if (error != 0) {
        attemptFailed(error);
        return;
    }
    m_connectTimer.stop();
    m_addresses.clear();
    m_state = ConnectedState;
    m_writeNotifier->setEnabled(!m_out.isEmpty());
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TTcpStream::readable);
    emit connected();
}

void TTcpStream::readable()
{
    const qint64 room = m_readBound > 0 ? m_readBound - m_in.size() : kReadPiece;
    if (room <= 0) {
        // Full: TCP holds the rest back until the reader takes what is here.
        m_readNotifier->setEnabled(false);
        return;
    }
    const TReceived got = ReceiveInto(m_fd, m_in, room);
    if (got.Kind == TReceived::Data) {
        emit readyRead();
        return;
    }
    if (got.Kind == TReceived::Nothing)
        return;
    // The peer closed or reset the connection; what it sent before stays readable.
    connectionFailed(got.Error == 0 || got.Error == ECONNRESET ? kRemoteClosed : got.Error, true);
}

QByteArray TTcpStream::readAll()
{
    QByteArray bytes;
    bytes.swap(m_in);
    if (m_readNotifier && m_state == ConnectedState)
        m_readNotifier->setEnabled(true);
    return bytes;
}

void TTcpStream::write(const char* data, qint64 size)
{
    if (m_state != ConnectedState || m_fd < 0 || size <= 0)
        return;
    m_out.append(data, static_cast<qsizetype>(size));
    m_writeNotifier->setEnabled(true);
}

bool TTcpStream::writeSome()
{
    int error = 0;
    m_out.remove(0, SendSome(m_fd, m_out, error));
    if (error != 0) {
        // What came and was not read yet goes with the connection, as Qt's sockets had it.
        connectionFailed(error == EPIPE || error == ECONNRESET ? kRemoteClosed : error, false);
        return false;
    }
    m_writeNotifier->setEnabled(!m_out.isEmpty());
    return true;
}

void TTcpStream::writable()
{
    if (m_state == ConnectingState)
        connectable();
    else if (m_state == ConnectedState)
        writeSome();
}

bool TTcpStream::flush()
{
    if (m_state != ConnectedState || m_fd < 0 || m_out.isEmpty())
        return false;
    const qsizetype had = m_out.size();
    return writeSome() && m_out.size() < had;
}

void TTcpStream::connectionFailed(int error, bool keepUnread)
{
    // The connection is over before anyone hears of it, as with Qt's sockets: a handler that
    // closes or flushes finds nothing left to send and no second failure to tell.
    dropSocket();
    m_out.clear();
    if (!keepUnread)
        m_in.clear();
    m_error = error;
    const quint64 attempt = m_attempt;
    QPointer<TTcpStream> self(this);
    emit errorOccurred(error);
    // The handler may have closed the socket, or started another attempt.
    if (!self || attempt != m_attempt || m_state != ConnectedState)
        return;
    m_state = UnconnectedState;
    emit disconnected();
}

void TTcpStream::abort()
{
    const bool wasConnected = m_state == ConnectedState;
    closeQuietly();
    if (wasConnected)
        emit disconnected();
}

void TTcpStream::closeQuietly()
{
    ++m_attempt; // a lookup under way is forgotten
    dropSocket();
    m_state = UnconnectedState;
    m_addresses.clear();
    m_nextAddress = 0;
    m_in.clear();
    m_out.clear();
}

void TTcpStream::dropSocket()
{
    m_connectTimer.stop();
    DropNotifiers(m_readNotifier, m_writeNotifier);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString TTcpStream::errorString() const
{
    // Qt's own words, so that Qt's translations still apply to them.
    switch (m_error) {
    case 0:
        return QString();
    case kHostNotFound:
        return QCoreApplication::translate("QHostInfoAgent", "Host not found");
    case kRemoteClosed:
        return QCoreApplication::translate("QAbstractSocket",
                                           "The remote host closed the connection");
    case ECONNREFUSED:
        return QCoreApplication::translate("QNativeSocketEngine", "Connection refused");
    case ETIMEDOUT:
        return QCoreApplication::translate("QNativeSocketEngine", "Connection timed out");
    case ENETUNREACH:
        return QCoreApplication::translate("QNativeSocketEngine", "Network unreachable");
    case EHOSTUNREACH:
        return QCoreApplication::translate("QNativeSocketEngine", "Host unreachable");
    default:
        return qt_error_string(m_error);
    }
}
