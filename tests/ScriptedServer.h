#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A dial server on 127.0.0.1 whose every byte a test chooses. It takes one client at a time,
// collects the command lines it sends and answers each through Responder, if set.
class ScriptedServer final : public QObject
{
public:
    // On `port`, or on any free one.
    explicit ScriptedServer(quint16 port = 0)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_client = socket;
                ++Connections;
                if (!Greeting.isEmpty())
                    socket->write(Greeting);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_pending += socket->readAll();
                    int end;
                    while ((end = m_pending.indexOf("\r\n")) >= 0) {
                        const QByteArray command = m_pending.left(end);
                        m_pending.remove(0, end + 2);
                        Commands << command;
                        if (Responder)
                            socket->write(Responder(command));
                    }
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }
    QTcpSocket* client() const { return m_client; }
    void send(const QByteArray& bytes)
    {
        m_client->write(bytes);
        m_client->flush();
    }
    // Sends what `next` gives, a piece whenever the last one has mostly gone out, until it gives
    // nothing: a flood of any size without holding it whole.
    void stream(std::function<QByteArray()> next)
    {
        if (!m_client)
            return;
        m_next = std::move(next);
        QObject::connect(m_client.data(), &QTcpSocket::bytesWritten, this, &ScriptedServer::feed,
                         Qt::UniqueConnection);
        feed();
    }
    bool streaming() const { return bool(m_next); }
    void dropClient()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }

    QByteArray Greeting = "Dial server ready\nREADY\n";
    std::function<QByteArray(const QByteArray& command)> Responder;
    QList<QByteArray> Commands;
    int Connections = 0;

private:
    void feed()
    {
        while (m_next && m_client && m_client->bytesToWrite() < 256 * 1024) {
            const QByteArray piece = m_next();
            if (piece.isEmpty())
                m_next = nullptr;
            else
                m_client->write(piece);
        }
    }

    std::function<QByteArray()> m_next;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
};

// A port on 127.0.0.1 where nothing listens.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
