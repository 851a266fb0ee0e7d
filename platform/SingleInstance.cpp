/*
 * Lets one process per folder go on and has later ones ask it to come forward. Claim() tries for a
 * lock on the folder: the winner keeps the descriptor and listens on a local socket, while a loser
 * connects to that socket and sends one fixed line. Both sides work out the socket's path with
 * ServerPath(), so they must see the same folder and environment. Accept() checks the line and
 * emits the signal.
 */
#include "SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView kForward = "forward\n";

} // namespace

TSingleInstance::TSingleInstance(std::string folder, int answerWaitMs, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_answerWaitMs(answerWaitMs)
{
    connect(&m_server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

TSingleInstance::~TSingleInstance()
{
    // The server closes first, which removes its socket file, and only then is the lock given up.
    // The other way round, a new instance could already be listening at the path and lose its
    // socket.
    m_server.close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString TSingleInstance::ServerPath() const
{
    const QString folder = QString::fromStdString(m_folder);
    const QString own = folder + QStringLiteral("/ostrel.socket");
    // The limit counts encoded bytes, and `<` leaves room for the closing zero. With the 108 bytes
    // of Linux a path of 107 fits, which allows a folder of up to 93.
    if (static_cast<size_t>(QFile::encodeName(own).size()) < sizeof(sockaddr_un::sun_path))
        return own;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || QDir::isRelativePath(runtime))
        return own;
    // The runtime folder is shared, so a hash of the folder's name keeps instances of different
    // folders apart.
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex();
    return runtime + QStringLiteral("/ostrel-") + QString::fromLatin1(key.left(16)) +
           QStringLiteral(".socket");
}

TSingleInstance::TClaim TSingleInstance::Claim()
{
    int error = 0;
    const int fd = OpenOwnFolder(m_folder, error);
    if (fd < 0)
        return TClaim::First;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        // The descriptor stays open because closing it would release the lock.
        m_lockFd = fd;
        Listen();
        return TClaim::First;
    }
    // Saved before close(), which may change errno. Only EWOULDBLOCK means that another instance
    // holds the lock.
    const int lockError = errno;
    ::close(fd);
    if (lockError != EWOULDBLOCK)
        return TClaim::First;
    return AskForward() ? TClaim::Forwarded : TClaim::Unreachable;
}

void TSingleInstance::Listen()
{
    // The lock is ours, so a socket at the path is one left by an instance that did not end
    // cleanly.
    const QString path = ServerPath();
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket this instance still runs; later ones just cannot bring it forward.
    m_server.listen(path);
}

void TSingleInstance::Accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; anything else ends the conversation.
            if (socket->bytesAvailable() < kForward.size())
                return;
            // The request is copied before the connection ends. deleteLater() puts off the
            // socket's deletion, so it still exists for the rest of this handler.
            const QByteArray request = socket->read(kForward.size());
            socket->disconnectFromServer();
            if (request == kForward)
                emit ComeForwardRequested();
        });
    }
}

bool TSingleInstance::AskForward()
{
    // The first instance takes the lock a moment before it listens; give it that moment.
    const QDeadlineTimer deadline(m_answerWaitMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(ServerPath());
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        // A refused connection fails at once, so without this pause the loop would spin until the
        // deadline.
        QThread::msleep(20);
    }
    socket.write(kForward.data(), kForward.size());
    // Writing gets only what connecting left of the time. True means the bytes were sent, not that
    // the other side acted on them.
    const bool sent = socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    socket.disconnectFromServer();
    return sent;
}
