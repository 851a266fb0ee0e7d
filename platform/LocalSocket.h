#pragma once

#include "platform/SocketIo.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

class QSocketNotifier;

// A stream connection over a Unix-domain socket, with the calls of QLocalSocket that the running
// instance and its clients use, under the same names. Its own, on a socket notifier, so that the
// program's start loads no network library: the instance listens before the first window shows.
//
// An address is a socket's path, or "@" and a name in the abstract namespace (the name's bytes
// alone, as QLocalServer's AbstractNamespaceOption binds them). What the peer sent before it
// closed stays readable after `disconnected`.
class TLocalSocket final : public QObject
{
    Q_OBJECT
public:
    enum TState
    {
        UnconnectedState,
        ConnectingState, // a listener whose queue is full: tried again by waitForConnected
        ConnectedState,
        ClosingState, // disconnectFromServer waits for what is still to write
    };

    explicit TLocalSocket(QObject* parent = nullptr);
    // Closes without a word: no `disconnected` comes of it. The buffers are wiped, as they are
    // whenever bytes leave them: a password may pass through.
    ~TLocalSocket() override;
    TLocalSocket(const TLocalSocket&) = delete;
    TLocalSocket& operator=(const TLocalSocket&) = delete;

    // Gives up any connection first, without a word.
    void connectToServer(const QString& address);
    // -1 waits without a bound.
    bool waitForConnected(int ms);
    TState state() const { return m_state; }
    int socketDescriptor() const { return m_fd; }

    qint64 bytesAvailable() const { return m_in.size(); }
    bool canReadLine() const { return m_in.contains('\n'); }
    // Up to and with the first line end, at most `maxSize` bytes (0: no bound).
    QByteArray readLine(qint64 maxSize = 0);
    QByteArray readAll();
    // Queued; it goes out when the event loop turns, at flush, or at waitForBytesWritten.
    void write(const QByteArray& bytes);
    qint64 bytesToWrite() const { return m_out.size(); }
    // Writes what the socket takes now; true when anything went out.
    bool flush();
    bool waitForBytesWritten(int ms);
    // Until new bytes come (true) or the connection ends (false); what is queued is written
    // meanwhile.
    bool waitForReadyRead(int ms);

    // Closes once what is queued has gone out; `disconnected` comes then.
    void disconnectFromServer();
    // Closes now, dropping what is queued; `disconnected` comes before this returns when the
    // socket was connected.
    void abort();

signals:
    void readyRead();
    void disconnected();

private:
    friend class TLocalServer;
    void adopt(int fd);
    void tryConnect();
    void startNotifiers();
    // Reads one piece into the buffer.
    TReceived::TKind readSome();
    // Tells of bytes that came, and then of the end; false when a handler deleted the socket.
    bool tell(bool got, bool ended);
    // Writes what the socket takes; false when the peer has gone.
    bool writeSome();
    void writeFailed();
    void readable();
    void writable();
    void closeSocket(bool tellEnd);

    int m_fd = -1;
    quint64 m_connection = 0; // counts connections, so that a handler's new one is told apart
    bool m_telling = false;
    TState m_state = UnconnectedState;
    QString m_address;
    QByteArray m_in;
    QByteArray m_out;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
};

// Listens on a Unix-domain socket, with the calls of QLocalServer that the running instance uses.
// A path is bound readable and writable by the user alone, and removed at close.
class TLocalServer final : public QObject
{
    Q_OBJECT
public:
    explicit TLocalServer(QObject* parent = nullptr);
    ~TLocalServer() override;
    TLocalServer(const TLocalServer&) = delete;
    TLocalServer& operator=(const TLocalServer&) = delete;

    // Removes a socket left at `path`; a path that is anything else stays.
    static void removeServer(const QString& path);

    bool listen(const QString& address);
    void close();
    // The address listened on.
    QString serverAddress() const { return m_address; }
    bool isAbstract() const { return m_address.startsWith(QLatin1Char('@')); }
    // The system's error number of the last listen that failed.
    int listenError() const { return m_error; }

    // A connection accepted, or null; the caller owns it.
    TLocalSocket* nextPendingConnection();

signals:
    void newConnection();

private:
    void acceptable();

    int m_fd = -1;
    int m_error = 0;
    QString m_address;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<TLocalSocket*> m_pending;
};
