#pragma once

#include <QObject>

#include <functional>
#include <string>

class TTcpStream;

// How long sent data may stay unacknowledged before the connection counts as failed: a gateway
// that vanishes without closing ends the connection with an error instead of after TCP's own
// retransmission limit. No time-out of the protocol: a slow reply from a live server waits.
inline constexpr int kUserTimeoutMs = 20000;

// What the socket takes from the network per read: a flood is handled a piece at a time, with
// the event loop turning in between, and TCP holds back the rest. A piece of short lines is
// handled well within the time the window may take to answer input.
inline constexpr qint64 kReadBufferSize = 64 * 1024;

// A non-blocking client socket with events, over TTcpStream.
//
// Active from the connected event (set before its handler runs) to the disconnected event
// (cleared before its handler runs); false during a connection attempt. Close on an active
// socket delivers the disconnected event before it returns. When the peer closes, what it sent
// before is read first, and then the disconnected event comes. A reader that takes a read in
// several turns says so through ReaderBusy: no read event comes meanwhile (TCP holds the bytes
// back), nor the peer's disconnect, until it calls ReaderReady. Errors carry Winsock's numbers by
// reference (connect Error directly); a handler sets the number to 0 to mark the error handled.
// An error nobody handled, and a host name that cannot be looked up, end as Failure with the
// socket's own text: the socket throws nothing out of an event.
class TClientSocket final : public QObject
{
    Q_OBJECT
public:
    explicit TClientSocket(QObject* parent = nullptr);
    ~TClientSocket() override;
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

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
    // During the disconnected event: the peer closed the connection (not Close, not a failure).
    bool ClosedByPeer() const { return m_closedByPeer; }
    // Starts a connection attempt; nothing when active. An attempt already running is started
    // over with the present destination.
    void Open();
    // Closes an active connection, delivering the disconnected event; nothing otherwise.
    void Close();
    // All bytes available now.
    std::string ReceiveText();
    // Nothing is sent without an established connection.
    void SendText(const std::string& text);

    // Gives up an attempt or a connection without a word: no event comes of it, for an owner
    // that is going away.
    void Abandon();

    // Winsock's number for an error of TTcpStream's.
    static int WinsockError(int error);

signals:
    void Connected();
    void Disconnected();
    void Read();
    void Error(int& errorCode);
    // A failure of the socket's own that no handler took: the text of its error report.
    void Failure(const QString& text);
    // The established connection failed or the peer closed it; a Close of our own is not this.
    // Told before the error and the disconnect that follow.
    void ConnectionLost();

private:
    void connected();
    void disconnected();
    void readyRead();
    void deliverDisconnect();
    bool readerBusy() const { return ReaderBusy && ReaderBusy(); }
    bool isReadConnected() const;
    void errorOccurred(int error);
    void setDestination(const std::string& host, bool numeric, int port);

    TTcpStream* m_socket = nullptr;
    std::string m_host;
    bool m_numeric = false;
    int m_port = 0;
    bool m_active = false;
    bool m_attempting = false;
    bool m_closing = false;  // Close is closing the connection
    bool m_peerGone = false; // the peer has closed; its disconnect waits for what it sent
    bool m_closedByPeer = false;
};
