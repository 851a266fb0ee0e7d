#pragma once

#include <QObject>

#include <functional>
#include <string>

class QTcpSocket;

// What the socket takes from the network per read: a flood is handled a piece at a time, with
// the event loop turning in between, and TCP holds back the rest. A piece of short lines is
// handled well within the time the window may take to answer input.
inline constexpr qint64 kReadBufferSize = 64 * 1024;

// A non-blocking client socket with events, over QTcpSocket.
//
// Active from the connected event (set before its handler runs) to the disconnected event
// (cleared before its handler runs); false during a connection attempt. Close on an active
// socket delivers the disconnected event before it returns. When the peer closes, what it sent
// before is read first, and then the disconnected event comes. A reader that takes a read in
// several turns says so through ReaderBusy: no read event comes meanwhile (TCP holds the bytes
// back), nor the peer's disconnect, until it calls ReaderReady. Errors carry Winsock's numbers by
// reference; a handler sets the number to 0 to mark the error handled. Every event runs through
// EventGuard, so that a failure leaving it is reported like any other handler's.
class TClientSocket final : public QObject
{
    Q_OBJECT
public:
    using TSocketNotifyEvent = std::function<void(TClientSocket* sender)>;
    using TSocketErrorEvent = std::function<void(TClientSocket* sender, int& errorCode)>;

    explicit TClientSocket(QObject* parent = nullptr);
    ~TClientSocket() override;
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnRead;
    TSocketErrorEvent OnError;
    std::function<void(const std::function<void()>&)> EventGuard;
    // The read handler still works through the bytes it took.
    std::function<bool()> ReaderBusy;
    // The read handler is done: bytes that wait, and then the peer's disconnect, are delivered
    // at the next turn of the event loop.
    void ReaderReady();

    // The destination; changing it while active fails with "Can't change value while socket is
    // active". A numeric address is used as it is, a host name is looked up at Open.
    void SetAddress(const std::string& dottedQuad);
    void SetHost(const std::string& hostName);
    void SetPort(int port);
    int Port() const { return m_port; }

    bool Active() const { return m_active; }
    // Starts a connection attempt; nothing when active. An attempt already running is started
    // over with the present destination.
    void Open();
    // Closes an active connection, delivering the disconnected event; nothing otherwise.
    void Close();
    // All bytes available now.
    std::string ReceiveText();
    // Nothing is sent without an established connection.
    void SendText(const std::string& text);

    // Drops every handler, for an owner that is going away.
    void Detach();

    // Winsock's number for a Qt socket error.
    static int WinsockError(int qtError, const QString& errorText);

private:
    void connected();
    void disconnected();
    void readyRead();
    void deliverDisconnect();
    bool readerBusy() const { return ReaderBusy && ReaderBusy(); }
    void errorOccurred(int qtError);
    void deliver(const std::function<void()>& event);
    void setDestination(const std::string& host, bool numeric, int port);

    QTcpSocket* m_socket = nullptr;
    std::string m_host;
    bool m_numeric = false;
    int m_port = 0;
    bool m_active = false;
    bool m_attempting = false;
    bool m_closing = false;  // Close is closing the connection
    bool m_peerGone = false; // the peer has closed; its disconnect waits for what it sent
};
