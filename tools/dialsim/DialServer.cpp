/*
 * Simulates a dial gateway over TCP: clients send text commands line by line, and one simulated
 * link, shared by all of them, is dialed, hung up and reported on. Socket signals feed readClient,
 * which cuts the bytes into commands and queues them; processNext takes them in order through
 * execute and sends the result with reply. A dial is the exception: it marks its client busy and
 * starts a timer, and finishDial later settles the link state, replies and resumes the queue.
 * Locks and logins belong to one client, but a lock held by one stops the others too.
 */
#include "DialServer.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

// A command line longer than this is refused; what a client sends is never held beyond it.
constexpr qsizetype kMaxLine = 4096;
constexpr qsizetype kMaxHistory = 200;

const QStringList kLicence{
    QStringLiteral("dialsim, the dial server bundled with Ostrel, is free software."),
    QStringLiteral("It may be used, copied and changed under the same terms as Ostrel."),
    QStringLiteral("It comes without any warranty."),
};

// A command as the server shows it, in its log and in its replies: a password command, in
// whatever letter case it came, without its password.
QString Shown(const QString& command)
{
    // The match ignores case because a lower-case command, which execute does not know, is still
    // logged and echoed in the error: "pass:abc" shows as "pass:****".
    if (command.startsWith(QLatin1String("PASS"), Qt::CaseInsensitive))
        return command.left(4) + QStringLiteral(":****");
    return command;
}

} // namespace

// What the server keeps for one connection, from accept until its socket disconnects. lockCounts
// sums the lock flags over the clients in m_clients, so a lock counts just as long as its entry is
// there.
struct DialServer::Client
{
    QTcpSocket* Socket = nullptr;
    // Holds the start of a line whose newline has not come yet.
    QByteArray Buffer;
    QStringList Waiting; // commands that arrived while one was being carried out
    // Set by dial and cleared by finishDial. While it is set, processNext takes nothing from
    // Waiting, so replies keep the order of the commands.
    bool Busy = false;
    bool Authorized = false;
    QString User;
    QString Password;
    bool DialLock = false;
    bool KillLock = false;
};

DialServer::DialServer(DialServerOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_server(new QTcpServer(this))
{
    // Log may be emptied, since log() tests it first, but Clock is called untested and must hold a
    // function.
    Clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    Log = [](const QString& text) {
        std::fprintf(stderr, "%s dialsim: %s\n",
                     qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                     qPrintable(text));
        std::fflush(stderr);
    };
    connect(m_server, &QTcpServer::newConnection, this, &DialServer::accept);
}

DialServer::~DialServer()
{
    // The sockets are children of m_server and are deleted only after this body, when m_clients is
    // already gone. A disconnected signal sent then would run the handler from accept on a
    // destroyed map.
    for (const auto& client : std::as_const(m_clients))
        client->Socket->disconnect(this);
}

bool DialServer::Start(QString* error)
{
    // Set before listening, so that the first client already finds the link up. This reads Clock,
    // so a replacement clock has to be in place before Start.
    if (!m_options.UpAtStart.isEmpty()) {
        m_linkUp = true;
        m_linkConnection = m_options.UpAtStart;
        m_upSince = Clock();
    }
    if (!m_server->listen(m_options.Listen, m_options.Port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    log(QStringLiteral("listening on %1 port %2")
            .arg(m_server->serverAddress().toString())
            .arg(m_server->serverPort()));
    return true;
}

// With port 0 in the options this gives the port the system picked, once Start has succeeded.
quint16 DialServer::Port() const
{
    return m_server->serverPort();
}

void DialServer::log(const QString& text) const
{
    if (Log)
        Log(text);
}

void DialServer::history(const QString& event)
{
    m_history << QDateTime::fromSecsSinceEpoch(Clock()).toString(Qt::ISODate) + QLatin1Char(' ') +
                     event;
    // The newest 200 events stay: the 201st pushes out the first.
    while (m_history.size() > kMaxHistory)
        m_history.removeFirst();
}

void DialServer::accept()
{
    // Several connections may be pending by the time the signal is handled, so the queue is
    // emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto client = std::make_shared<Client>();
        client->Socket = socket;
        m_clients.insert(socket, client);
        // Built once and captured by the handler below, so that both log lines name the client
        // alike.
        const QString peer = socket->peerAddress().toString() + QLatin1Char(':') +
                             QString::number(socket->peerPort());
        log(QStringLiteral("client %1 connected").arg(peer));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
            log(QStringLiteral("client %1 disconnected").arg(peer));
            m_clients.remove(socket); // its locks go with it
            // Deleted later, not here, because the socket is still sending the signal that runs
            // this handler.
            socket->deleteLater();
        });
        reply(*client, {QStringLiteral("dialsim 1.0 dial server ready")});
    }
}

void DialServer::readClient(QTcpSocket* socket)
{
    const auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    Client& client = **found;
    client.Buffer += socket->readAll();
    qsizetype end;
    // One read may bring several lines or part of one. With "STAT\nLI" in the buffer, "STAT" is
    // queued and "LI" waits for more.
    while ((end = client.Buffer.indexOf('\n')) >= 0) {
        QByteArray line = client.Buffer.left(end);
        client.Buffer.remove(0, end + 1);
        // The marker takes the line's place in the queue, so the refusal is sent in its turn among
        // the replies.
        if (line.size() > kMaxLine)
            line = QByteArrayLiteral("\x01too long");
        // Trimming also drops the CR of clients that end lines with CR LF.
        client.Waiting << QString::fromUtf8(line).trimmed();
    }
    // No newline has come, yet what is left is already over the limit, so it is dropped and
    // refused without waiting for the end of the line.
    if (client.Buffer.size() > kMaxLine) {
        client.Buffer.clear();
        client.Waiting << QStringLiteral("\x01too long");
    }
    processNext(client);
}

// Called after each read and again when a dial ends. For a busy client it does nothing, and the
// commands stay queued.
void DialServer::processNext(Client& client)
{
    while (!client.Busy && !client.Waiting.isEmpty()) {
        const QString command = client.Waiting.takeFirst();
        log(QStringLiteral("<- %1").arg(Shown(command)));
        bool deferred = false;
        const QStringList lines = execute(client, command, deferred);
        if (deferred)
            return; // the reply comes when the work is done
        reply(client, lines);
    }
}

void DialServer::reply(Client& client, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    bytes += "READY\n";
    client.Socket->write(bytes);
}

bool DialServer::authorized(const Client& client) const
{
    return m_options.Users.isEmpty() || client.Authorized;
}

// Gives "dial:hang-up" as counts over all clients: two dial locks and one hang-up lock make "2:1".
// LINFO sends it as it is, while dial and KILL pick out their half with section().
QString DialServer::lockCounts() const
{
    int dial = 0;
    int kill = 0;
    for (const auto& client : m_clients) {
        dial += client->DialLock;
        kill += client->KillLock;
    }
    return QStringLiteral("%1:%2").arg(dial).arg(kill);
}

// Returns the reply without its closing READY, which reply() adds. When deferred comes back true
// the returned lines are unused and finishDial answers instead. Command words are matched in upper
// case only.
QStringList DialServer::execute(Client& client, const QString& command, bool& deferred)
{
    const QString word = command.section(QLatin1Char(':'), 0, 0);
    // Takes all that follows the first colon, so "PASS:a:b" gives the password "a:b".
    const QString argument = command.section(QLatin1Char(':'), 1);
    const QString notAuthorized = QStringLiteral("ERROR: not authorized");

    if (command == QLatin1String("\x01too long"))
        return {QStringLiteral("ERROR: line too long")};
    if (command.isEmpty())
        return {QStringLiteral("ERROR: empty command")};
    if (word == QLatin1String("USER") && command.contains(QLatin1Char(':'))) {
        client.User = argument;
        // A new name drops the login of the old one until the next AUTH.
        client.Authorized = false;
        return {QStringLiteral("User name received")};
    }
    if (word == QLatin1String("PASS") && command.contains(QLatin1Char(':'))) {
        client.Password = argument;
        return {QStringLiteral("Password received")};
    }
    if (command == QLatin1String("AUTH")) {
        const auto user = m_options.Users.find(client.User);
        // Without configured users every login succeeds. Otherwise the end() test must come first,
        // since an unknown name has no value to compare.
        client.Authorized = m_options.Users.isEmpty() ||
                            (user != m_options.Users.end() && user.value() == client.Password);
        log(QStringLiteral("login of '%1' %2")
                .arg(client.User,
                     client.Authorized ? QStringLiteral("accepted") : QStringLiteral("refused")));
        return {client.Authorized ? QStringLiteral("AUTHORIZED")
                                  : QStringLiteral("NOT AUTHORIZED")};
    }
    if (command == QLatin1String("LIST")) {
        // A client not logged in gets no error but an empty list, closed by "0 connections".
        const QStringList names = authorized(client) ? m_options.Connections : QStringList();
        QStringList lines{QStringLiteral("Connections available:")};
        lines += names;
        lines << QStringLiteral("%1 connections").arg(names.size());
        return lines;
    }
    if (command == QLatin1String("LINFO"))
        return {lockCounts()};
    if (command == QLatin1String("STAT")) {
        if (m_linkUp)
            return {QStringLiteral("UP:%1:%2").arg(m_linkConnection, m_options.Speed)};
        return {QStringLiteral("DOWN")};
    }
    if (command == QLatin1String("TIME"))
        return {QString::number(m_linkUp ? m_upSince : Clock())};
    if (command == QLatin1String("CTIME"))
        return {QString::number(Clock())};
    if (command == QLatin1String("VERSION"))
        return {QStringLiteral("dialsim 1.0, the dial server bundled with Ostrel")};
    if (command == QLatin1String("WHO")) {
        QStringList who;
        for (const auto& other : m_clients) {
            who << (other->User.isEmpty() ? QStringLiteral("anonymous") : other->User) +
                       QLatin1Char('@') + other->Socket->peerAddress().toString();
        }
        return {who.join(QLatin1Char(':'))};
    }
    if (command == QLatin1String("HISTORY"))
        return QStringList{QStringLiteral("Dial history")} + m_history +
               QStringList{QStringLiteral("END")};
    if (command == QLatin1String("LICENSE"))
        return QStringList{QStringLiteral("Licence")} + kLicence +
               QStringList{QStringLiteral("END")};
    if (word == QLatin1String("CINFO") && command.contains(QLatin1Char(':'))) {
        QStringList lines{QStringLiteral("Connection details")};
        if (!m_options.Connections.contains(argument)) {
            lines << QStringLiteral("ERROR: unknown connection '%1'").arg(argument);
        } else {
            // m_linkConnection keeps its name after a hang-up, so the name alone does not prove
            // that the link is up.
            const bool up = m_linkUp && m_linkConnection == argument;
            lines << QStringLiteral("Name: %1").arg(argument)
                  << QStringLiteral("Speed: %1").arg(m_options.Speed)
                  << QStringLiteral("State: %1")
                         .arg(up ? QStringLiteral("up") : QStringLiteral("down"));
        }
        lines << QStringLiteral("END");
        return lines;
    }
    if (word == QLatin1String("DIAL") && command.contains(QLatin1Char(':'))) {
        if (!authorized(client))
            return {notAuthorized};
        return dial(client, argument, deferred);
    }
    if (command == QLatin1String("KILL")) {
        if (!authorized(client))
            return {notAuthorized};
        // Any client's lock counts here, the caller's own included.
        if (lockCounts().section(QLatin1Char(':'), 1).toInt() > 0)
            return {QStringLiteral("ERROR: hang-ups are locked")};
        if (!m_linkUp)
            return {QStringLiteral("ERROR: no connection is up")};
        m_linkUp = false;
        history(QStringLiteral("hung up %1").arg(m_linkConnection));
        log(QStringLiteral("hung up %1").arg(m_linkConnection));
        return {QStringLiteral("Hung up %1").arg(m_linkConnection)};
    }
    if (word == QLatin1String("LOCK") || word == QLatin1String("UNLOCK")) {
        if (!authorized(client))
            return {notAuthorized};
        return lockCommand(client, command);
    }
    return {QStringLiteral("ERROR: unknown command '%1'").arg(Shown(command).left(80))};
}

QStringList DialServer::lockCommand(Client& client, const QString& command)
{
    // False for "UNLOCK:DIAL", which does not begin with "LOCK:". A bare "LOCK" has an empty
    // target and ends as an unknown lock.
    const bool lock = command.startsWith(QLatin1String("LOCK:"));
    const QString target = command.section(QLatin1Char(':'), 1);
    bool* held = nullptr;
    QString what;
    if (target == QLatin1String("DIAL")) {
        held = &client.DialLock;
        what = QStringLiteral("dial");
    } else if (target == QLatin1String("KILL")) {
        held = &client.KillLock;
        what = QStringLiteral("hang-up");
    } else {
        return {QStringLiteral("ERROR: unknown lock '%1'").arg(target.left(80))};
    }
    // A client can release only its own lock. Setting one twice is accepted and still counts once,
    // as it is a flag.
    if (!lock && !*held)
        return {QStringLiteral("ERROR: you hold no %1 lock").arg(what)};
    *held = lock;
    log(QStringLiteral("%1 lock %2")
            .arg(what, lock ? QStringLiteral("set") : QStringLiteral("released")));
    return {QStringLiteral("%1 lock %2")
                .arg(what, lock ? QStringLiteral("set") : QStringLiteral("released"))};
}

// Checks whether a dial may start and, if so, leaves the outcome to finishDial. Refusals return
// before m_dials grows, so they do not use up any of the FailDials.
QStringList DialServer::dial(Client& client, const QString& name, bool& deferred)
{
    if (lockCounts().section(QLatin1Char(':'), 0, 0).toInt() > 0)
        return {QStringLiteral("ERROR: dialing is locked")};
    if (!m_options.Connections.contains(name))
        return {QStringLiteral("ERROR: unknown connection '%1'").arg(name.left(80))};
    if (m_linkUp)
        return {QStringLiteral("ERROR: already connected via %1").arg(m_linkConnection)};
    // There is one link, so one dial at a time for the whole server; another client's attempt is
    // refused, not queued.
    if (m_dialing)
        return {QStringLiteral("ERROR: a dial is already in progress")};
    m_dialing = true;
    ++m_dials;
    client.Busy = true;
    deferred = true;
    log(QStringLiteral("dialing %1").arg(name));
    QTcpSocket* socket = client.Socket;
    // The timer carries the socket only as a key to look up, since the client may leave meanwhile.
    // Even a delay of 0 goes through the event loop, so finishDial never runs inside dial.
    QTimer::singleShot(m_options.DialMilliseconds, this,
                       [this, socket, name] { finishDial(socket, name); });
    return {};
}

void DialServer::finishDial(QTcpSocket* socket, const QString& name)
{
    m_dialing = false;
    QStringList lines{QStringLiteral("Dialing %1...").arg(name)};
    // As dials never overlap, m_dials is the number of this one. With FailDials at 2, dials 1 and
    // 2 fail and the third connects.
    if (m_dials <= m_options.FailDials) {
        // Works on a copy, because replace() changes the string it is called on and the option
        // must serve the next failure too.
        lines << QString(m_options.FailText).replace(QLatin1String("%1"), name);
        history(QStringLiteral("dial of %1 failed").arg(name));
        log(QStringLiteral("dial of %1 failed").arg(name));
    } else {
        m_linkUp = true;
        m_linkConnection = name;
        m_upSince = Clock();
        lines << QStringLiteral("Connected to %1 at %2").arg(name, m_options.Speed);
        history(QStringLiteral("connected to %1").arg(name));
        log(QStringLiteral("connected to %1").arg(name));
    }
    // The client may have gone while the dial ran; the link state stays all the same.
    const auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    Client& client = **found;
    // Must be cleared before processNext, which would otherwise leave the commands that arrived
    // during the dial waiting.
    client.Busy = false;
    reply(client, lines);
    processNext(client);
}
