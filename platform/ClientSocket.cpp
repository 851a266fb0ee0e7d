#include "ClientSocket.h"

#include "common/Common.h"
#include "common/Errors.h"
#include "platform/TcpStream.h"

#include <QMetaMethod>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;

std::string socketError(const QString& text, int code, const char* api)
{
    return "Windows socket error: " + text.toLocal8Bit().toStdString() + " (" +
           std::to_string(code) + "), on API '" + api + "'";
}

quint32 dottedQuadAddress(const std::string& text)
{
    TStringList parts;
    SplitText('.', text, parts);
    quint32 address = 0;
    for (const std::string& part : parts)
        address = (address << 8) | static_cast<quint32>(StrToIntOrZero(part) & 0xFF);
    return address;
}

} // namespace

TClientSocket::TClientSocket(QObject* parent) : QObject(parent), m_socket(new TTcpStream(this))
{
    // A flood is taken a piece at a time; TCP holds back the rest until it is read.
    m_socket->setReadBufferSize(kReadBufferSize);
    connect(m_socket, &TTcpStream::connected, this, &TClientSocket::connected);
    connect(m_socket, &TTcpStream::disconnected, this, &TClientSocket::disconnected);
    // Queued, as a window message would be: the socket announces no new data while a read
    // event is still being handled, so a handler that waits in a modal box would hear of
    // nothing that arrives meanwhile.
    connect(m_socket, &TTcpStream::readyRead, this, &TClientSocket::readyRead,
            Qt::QueuedConnection);
    connect(m_socket, &TTcpStream::errorOccurred, this, &TClientSocket::errorOccurred);
}

TClientSocket::~TClientSocket()
{
    Abandon();
}

void TClientSocket::Abandon()
{
    ReaderBusy = nullptr;
    m_socket->disconnect(this);
    m_socket->abort();
    m_attempting = false;
    m_active = false;
    m_peerGone = false;
}

int TClientSocket::WinsockError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case TTcpStream::kHostNotFound:
        return WSAHOST_NOT_FOUND;
    case TTcpStream::kRemoteClosed:
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENETUNREACH:
    case ENETDOWN:
        return WSAENETUNREACH;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return WSAEHOSTUNREACH;
    default:
        return WSAECONNABORTED;
    }
}

void TClientSocket::setDestination(const std::string& host, bool numeric, int port)
{
    if (host == m_host && numeric == m_numeric && port == m_port)
        return;
    if (m_active)
        throw ESocketError("Can't change value while socket is active");
    m_host = host;
    m_numeric = numeric;
    m_port = port;
}

void TClientSocket::SetAddress(const std::string& dottedQuad)
{
    setDestination(dottedQuad, true, m_port);
}

void TClientSocket::SetHost(const std::string& hostName)
{
    setDestination(hostName, false, m_port);
}

void TClientSocket::SetPort(int port)
{
    setDestination(m_host, m_numeric, port);
}

void TClientSocket::Open()
{
    if (m_active)
        return;
    if (m_attempting) {
        // Started over: the old attempt reports nothing more.
        m_attempting = false;
        m_socket->abort();
    }
    if (m_host.empty()) {
        emit Disconnected();
        throw ESocketError("No address specified");
    }
    m_attempting = true;
    m_peerGone = false;
    const auto port = static_cast<quint16>(m_port); // the number's low 16 bits
    if (m_numeric)
        m_socket->connectToHost(dottedQuadAddress(m_host), port);
    else
        m_socket->connectToHost(QString::fromLocal8Bit(m_host.c_str()), port);
}

void TClientSocket::Close()
{
    if (!m_active)
        return;
    m_socket->flush();
    // Emits disconnected at once, so the handler runs inside this call.
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    if (m_active)
        deliverDisconnect();
}

std::string TClientSocket::ReceiveText()
{
    const QByteArray bytes = m_socket->readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TClientSocket::SendText(const std::string& text)
{
    // After the peer has closed nothing can go out, though its last bytes are still read.
    if (!m_active || m_peerGone)
        return;
    m_socket->write(text.data(), static_cast<qint64>(text.size()));
    m_socket->flush();
}

void TClientSocket::connected()
{
    m_attempting = false;
    m_active = true;
    const int timeout = kUserTimeoutMs;
    ::setsockopt(static_cast<int>(m_socket->socketDescriptor()), IPPROTO_TCP, TCP_USER_TIMEOUT,
                 &timeout, sizeof timeout);
    emit Connected();
}

void TClientSocket::disconnected()
{
    if (!m_active)
        return;
    if (m_closing) {
        deliverDisconnect();
        return;
    }
    // What the peer sent before it closed is read first; its read event may still be queued,
    // and the reader may still be busy with an earlier read.
    m_peerGone = true;
    readyRead();
}

void TClientSocket::deliverDisconnect()
{
    m_active = false;
    m_closedByPeer = m_peerGone;
    m_peerGone = false;
    emit Disconnected();
    m_closedByPeer = false;
}

void TClientSocket::ReaderReady()
{
    QMetaObject::invokeMethod(this, &TClientSocket::readyRead, Qt::QueuedConnection);
}

bool TClientSocket::isReadConnected() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TClientSocket::Read));
}

void TClientSocket::readyRead()
{
    // The reader calls ReaderReady when it is done.
    if (!m_active || readerBusy())
        return;
    // A read event that comes after an earlier one took the bytes reads nothing.
    if (m_socket->bytesAvailable() > 0 && isReadConnected()) {
        emit Read();
        if (!m_active || readerBusy())
            return; // closed by the read's handler, or the read's end comes in a later turn
    }
    if (!m_peerGone)
        return;
    if (m_socket->bytesAvailable() > 0 && isReadConnected())
        ReaderReady();
    else
        deliverDisconnect();
}

void TClientSocket::errorOccurred(int error)
{
    const QString text = m_socket->errorString();
    if (m_active && !m_closing && !m_peerGone)
        emit ConnectionLost();
    if (error == TTcpStream::kRemoteClosed)
        return; // the peer closed: the disconnected event tells it
    if (m_attempting) {
        m_attempting = false;
        if (error == TTcpStream::kHostNotFound) {
            // The lookup ends the attempt: disconnected first, then the socket's own error.
            emit Disconnected();
            emit Failure(QString::fromStdString(
                ErrorReportText(socketError(text, WSAHOST_NOT_FOUND, "ASync Lookup"))));
            return;
        }
    } else if (!m_active) {
        return;
    }
    int code = WinsockError(error);
    emit Error(code);
    if (code != 0)
        emit Failure(QString::fromStdString(
            ErrorReportText(socketError(text, code, m_active ? "recv" : "connect"))));
    // A failure on an established connection closes it, after the error is told.
    if (m_active)
        Close();
}
