#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/socket.h>
#include <vector>

class QSocketNotifier;

// A TCP connection on a socket notifier, with the calls of QTcpSocket that the link's socket and
// the reconnect's probe use, under the same names. Its own, so that the program's start loads no
// network library (a connection is made only when the user or the settings ask for one).
//
// Every outcome of an attempt comes from the event loop, never from inside connectToHost. An
// error is the system's error number, or one of the numbers below; errorOccurred comes before
// the disconnected that follows it, and the connection is closed by the time either comes. When
// the peer closes (or resets) an established connection, errorOccurred(kRemoteClosed) and then
// disconnected come, and what it sent before stays readable; a failed write drops it. abort drops
// everything and tells only of the end of an established connection.
class TTcpStream final : public QObject
{
    Q_OBJECT
public:
    enum TState
    {
        UnconnectedState,
        HostLookupState,
        ConnectingState,
        ConnectedState,
    };
    static constexpr int kHostNotFound = -1;
    static constexpr int kRemoteClosed = -2;
    // An attempt that has not connected by then fails with ETIMEDOUT.
    static constexpr int kConnectTimeoutMs = 30000;

    explicit TTcpStream(QObject* parent = nullptr);
    // Closes without a word; a host name still being looked up is forgotten.
    ~TTcpStream() override;
    TTcpStream(const TTcpStream&) = delete;
    TTcpStream& operator=(const TTcpStream&) = delete;

    // What is taken from the network and not yet read, at most; TCP holds back the rest. 0: no
    // bound.
    void setReadBufferSize(qint64 size) { m_readBound = size; }
    // An IPv4 address, in host order.
    void connectToHost(quint32 address, quint16 port);
    // A host name, looked up on a worker thread, or a numeric address of either family.
    void connectToHost(const QString& host, quint16 port);
    void abort();

    TState state() const { return m_state; }
    int socketDescriptor() const { return m_fd; }
    qint64 bytesAvailable() const { return m_in.size(); }
    QByteArray readAll();
    // Queued; it goes out when the event loop turns, or at flush.
    void write(const char* data, qint64 size);
    // Writes what the socket takes now; true when anything went out.
    bool flush();

    // The last error in words, as Qt's sockets put it.
    QString errorString() const;

signals:
    void connected();
    void disconnected();
    void readyRead();
    void errorOccurred(int error);

private:
    void closeQuietly();
    // Closes the descriptor of the present attempt or connection, and nothing else.
    void dropSocket();
    // The addresses of the present attempt, none when the host was not found.
    void looked(quint64 attempt, const std::vector<sockaddr_storage>& addresses);
    // Tries the next address; false when none is left.
    bool tryNext();
    void attemptFailed(int error);
    void connectable();
    void readable();
    void writable();
    // Writes what the socket takes; false when the connection failed (it is closed then).
    bool writeSome();
    // Tells of an error on the established connection and ends it; what came and was not read
    // yet stays readable when `keepUnread` is set.
    void connectionFailed(int error, bool keepUnread);

    int m_fd = -1;
    TState m_state = UnconnectedState;
    quint16 m_port = 0;
    quint64 m_attempt = 0; // tells a lookup's late result apart from the present attempt's
    int m_error = 0;
    qint64 m_readBound = 0;
    std::vector<sockaddr_storage> m_addresses;
    size_t m_nextAddress = 0;
    QByteArray m_in;
    QByteArray m_out;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer m_connectTimer;
};
