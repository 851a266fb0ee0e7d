#include "SingleInstance.h"

#include "platform/InstancePlaces.h"
#include "platform/LocalSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace {

// A client that never reads what is written to it (a stopped `--watch`) is dropped before its
// backlog grows without bound.
constexpr qint64 kMaxBacklog = 1024 * 1024;
constexpr const char* kCounted = "ostrelCounted";
constexpr const char* kWatching = "ostrelWatching";

QString tooManyClients()
{
    return QStringLiteral("The running Ostrel has too many clients; try again later.");
}

QString socketPath(const std::string& folder)
{
    return QString::fromStdString(folder) + QStringLiteral("/ostrel.socket");
}

bool fitsSocket(const QString& path)
{
    return FitsSocketPath(QFile::encodeName(path).toStdString());
}

QString abstractAddress(const std::string& name, int index)
{
    return QLatin1Char('@') + QString::fromStdString(name) +
           (index == 0 ? QString() : QStringLiteral("-%1").arg(index));
}

bool sameUser(const TLocalSocket& socket)
{
    return PeerIsThisUser(socket.socketDescriptor());
}

QByteArray line(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

TInstanceRequest::TInstanceRequest(TLocalSocket* socket, QJsonObject body)
    : QObject(socket), m_socket(socket), m_body(std::move(body)),
      m_command(
          FindInstanceCommand(m_body.value(QLatin1String("command")).toString().toStdString()))
{
    connect(socket, &TLocalSocket::disconnected, this, [this] {
        if (m_finished)
            return;
        m_finished = true;
        emit Gone();
    });
}

void TInstanceRequest::Reply(const QJsonObject& message)
{
    if (!Open())
        return;
    m_socket->write(line(message));
    if (m_socket->bytesToWrite() > kMaxBacklog)
        m_socket->abort();
}

void TInstanceRequest::Print(const QString& text)
{
    Reply({{QStringLiteral("out"), text}});
}

void TInstanceRequest::PrintError(const QString& text)
{
    Reply({{QStringLiteral("err"), text}});
}

void TInstanceRequest::Finish(int exitCode)
{
    if (!Open())
        return;
    Reply({{QStringLiteral("exit"), exitCode}});
    m_finished = true;
    // Whatever is still to write goes out before the connection closes.
    if (m_socket->state() == TLocalSocket::ConnectedState)
        m_socket->disconnectFromServer();
}

TSingleInstance::TSingleInstance(TInstanceFolders folders, int answerWaitMs, QObject* parent)
    : QObject(parent), m_folders(std::move(folders)), m_answerWaitMs(answerWaitMs)
{}

TSingleInstance::~TSingleInstance()
{
    // Connections still open go with this object; none of them reports back to it.
    // What was written to them still goes out: a watch sees its last lines, then the end.
    for (TLocalSocket* socket : findChildren<TLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect(this);
        socket->flush();
    }
    ReleaseAll();
}

void TSingleInstance::ReleaseAll()
{
    for (auto& server : m_servers)
        server->close();
    m_servers.clear();
    for (const int lock : m_folderLocks)
        UnlockFolder(lock);
    m_folderLocks.clear();
}

QStringList TSingleInstance::ServerPaths() const
{
    QStringList paths;
    for (const auto& server : m_servers)
        paths << server->serverAddress();
    return paths;
}

TSingleInstance::TClaim TSingleInstance::Claim(bool debugPage)
{
    // Every usable folder is held, so that a later start with other folders available to it
    // (another environment) still finds this one.
    auto claimIn = [&](const std::string& folder, QString& heldBy) {
        if (!fitsSocket(socketPath(folder)))
            return;
        bool heldElsewhere = false;
        const int lock = LockOwnFolder(folder, heldElsewhere);
        if (heldElsewhere)
            heldBy = socketPath(folder);
        if (lock < 0)
            return;
        m_folderLocks.push_back(lock);
        if (!Listen(folder)) {
            // A lock without a socket would keep later starts out without letting them reach
            // this one (a full disk): the folder is left to the next candidate.
            m_folderLocks.pop_back();
            UnlockFolder(lock);
        }
    };
    QString heldBy;
    for (const std::string& folder : m_folders.Preferred) {
        claimIn(folder, heldBy);
        if (!heldBy.isEmpty())
            break;
    }
    if (heldBy.isEmpty() && !m_folders.AbstractName.empty()) {
        if (m_servers.empty())
            ClaimAbstract(heldBy);
        else
            FindAbstract(heldBy); // one that had no folder of its own when it started
    }
    if (!heldBy.isEmpty()) {
        ReleaseAll();
        return AskForward(heldBy, debugPage) ? TClaim::Forwarded : TClaim::Unreachable;
    }
    return m_servers.empty() ? TClaim::NoPlace : TClaim::First;
}

bool TSingleInstance::Listen(const std::string& folder)
{
    // The lock is ours, so a socket at the path is one left by an instance that did not end
    // cleanly.
    const QString path = socketPath(folder);
    TLocalServer::removeServer(path);
    auto server = std::make_unique<TLocalServer>();
    if (!server->listen(path))
        return false;
    TLocalServer* raw = server.get();
    connect(raw, &TLocalServer::newConnection, this, [this, raw] { Accept(raw); });
    m_servers.push_back(std::move(server));
    return true;
}

void TSingleInstance::ClaimAbstract(QString& heldBy)
{
    for (int index = 0; index < kAbstractNames; ++index) {
        const QString address = abstractAddress(m_folders.AbstractName, index);
        auto server = std::make_unique<TLocalServer>();
        if (server->listen(address)) {
            TLocalServer* raw = server.get();
            connect(raw, &TLocalServer::newConnection, this, [this, raw] { Accept(raw); });
            m_servers.push_back(std::move(server));
            return;
        }
        if (server->listenError() != EADDRINUSE)
            continue;
        // Taken: by our own instance (which binds and listens in one moment), or by somebody
        // else, whose name is passed over.
        if (HeldByUs(address, QDeadlineTimer(std::min(m_answerWaitMs, 1000)), true)) {
            heldBy = address;
            return;
        }
    }
}

void TSingleInstance::FindAbstract(QString& heldBy)
{
    // One short wait for all the names: a listener of another user that never accepts (its
    // queue full) must not hold up every start.
    const QDeadlineTimer deadline(kFindAbstractMs);
    for (int index = 0; index < kAbstractNames; ++index) {
        const QString address = abstractAddress(m_folders.AbstractName, index);
        if (HeldByUs(address, deadline, false)) {
            heldBy = address;
            return;
        }
    }
}

bool TSingleInstance::HeldByUs(const QString& address, const QDeadlineTimer& deadline,
                               bool taken) const
{
    TLocalSocket holder;
    while (true) {
        holder.connectToServer(address);
        if (holder.waitForConnected(static_cast<int>(deadline.remainingTime())) ||
            deadline.hasExpired())
            break;
        // A name nobody holds is refused at once: only a taken one is worth the wait.
        if (!taken)
            break;
        QThread::msleep(20);
    }
    const bool ours = holder.state() == TLocalSocket::ConnectedState && sameUser(holder);
    holder.abort();
    return ours;
}

void TSingleInstance::Refuse(TLocalSocket* socket, const QString& text)
{
    // Told why, rather than closed without a word; the client prints it and ends.
    socket->write(line({{QStringLiteral("err"), text}}) + line({{QStringLiteral("exit"), 1}}));
    socket->disconnectFromServer();
    QTimer::singleShot(1000, socket, &TLocalSocket::abort);
}

void TSingleInstance::Accept(TLocalServer* server)
{
    while (TLocalSocket* socket = server->nextPendingConnection()) {
        if (!sameUser(*socket)) {
            // Only an abstract socket can be reached by other users; they get nothing.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_clients >= kMaxClients) {
            socket->setParent(this);
            connect(socket, &TLocalSocket::disconnected, socket, &QObject::deleteLater);
            Refuse(socket, tooManyClients());
            continue;
        }
        ++m_clients;
        socket->setParent(this);
        socket->setProperty(kCounted, true);
        connect(socket, &TLocalSocket::disconnected, this, [this, socket] {
            if (socket->property(kCounted).toBool()) {
                socket->setProperty(kCounted, false);
                --m_clients;
            }
            if (socket->property(kWatching).toBool()) {
                socket->setProperty(kWatching, false);
                --m_watchers;
            }
            socket->deleteLater();
        });
        // A client that says nothing would hold a descriptor for ever.
        auto* idle = new QTimer(socket);
        idle->setObjectName(QStringLiteral("idle"));
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &TLocalSocket::abort);
        idle->start(m_requestWaitMs);
        connect(socket, &TLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void TSingleInstance::Read(TLocalSocket* socket)
{
    if (auto* running = socket->findChild<TInstanceRequest*>()) {
        // One request per connection; what follows it are answers to its questions (a
        // password), a line each, only while it asks.
        while (socket->canReadLine()) {
            QByteArray line = socket->readLine(kMaxRequest + 1);
            const QJsonObject answer = QJsonDocument::fromJson(line.trimmed()).object();
            line.fill('\0');
            if (running->Open())
                emit running->Answered(answer);
        }
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest + 1).trimmed();
    delete socket->findChild<QTimer*>(QStringLiteral("idle"));
    auto* request = new TInstanceRequest(socket, QJsonDocument::fromJson(line).object());
    const TInstanceCommandInfo* command = request->Command();
    if (command && command->Serve == TServe::Show) {
        emit ComeForwardRequested(request->Body().value(QLatin1String("debug")).toBool());
        request->Finish(0);
        return;
    }
    if (!command || !isSignalConnected(QMetaMethod::fromSignal(&TSingleInstance::Requested))) {
        request->PrintError(QStringLiteral("The running Ostrel does not know this request."));
        request->Finish(1);
        return;
    }
    if (command->Serve == TServe::Watch) {
        // Watchers stay; room is kept for short requests beside them.
        if (m_watchers >= kMaxWatchers) {
            request->PrintError(tooManyClients());
            request->Finish(1);
            return;
        }
        ++m_watchers;
        socket->setProperty(kWatching, true);
    }
    emit Requested(request);
}

bool TSingleInstance::AskForward(const QString& path, bool debugPage)
{
    // The first instance takes the lock a moment before it listens; give it that moment.
    const QDeadlineTimer deadline(m_answerWaitMs);
    TLocalSocket socket;
    while (true) {
        socket.connectToServer(path);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    if (!sameUser(socket))
        return false;
    const QJsonObject request{{QStringLiteral("command"), QStringLiteral("show")},
                              {QStringLiteral("debug"), debugPage}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    // The answer tells that the first has acted on the request.
    while (!socket.canReadLine() && socket.state() == TLocalSocket::ConnectedState &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    socket.disconnectFromServer();
    return true;
}

bool TSingleInstance::ConnectToRunning(TLocalSocket& socket, const TInstanceFolders& folders)
{
    QStringList addresses;
    for (const std::string& folder : folders.Preferred) {
        const QString path = socketPath(folder);
        if (IsOwnFolder(folder) && fitsSocket(path) && QFile::exists(path))
            addresses << path;
    }
    if (!folders.AbstractName.empty()) {
        for (int index = 0; index < kAbstractNames; ++index)
            addresses << abstractAddress(folders.AbstractName, index);
    }
    for (const QString& address : addresses) {
        socket.connectToServer(address);
        // Only the user's own instance is trusted with a request, or its answer.
        if (socket.waitForConnected(1000) && sameUser(socket))
            return true;
        socket.abort();
    }
    return false;
}
