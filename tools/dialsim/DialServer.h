#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

// What the simulated gateway offers and how it behaves.
struct DialServerOptions
{
    QHostAddress Listen = QHostAddress::LocalHost;
    quint16 Port = 0; // 0: any free port
    // User name to password; empty: no login needed.
    QHash<QString, QString> Users;
    QStringList Connections{QStringLiteral("Office ISDN"), QStringLiteral("Backup Modem"),
                            QStringLiteral("Mobile")};
    int DialMilliseconds = 2000;
    int FailDials = 0; // the first this many dials fail
    // The line a failed dial reports; %1 stands for the connection's name.
    QString FailText = QStringLiteral("ERROR: no answer from %1");
    QString Speed = QStringLiteral("64000");
    QString UpAtStart; // a connection that is up when the server starts
};

// A dial server speaking the line protocol: a greeting, then one reply per command, each ending
// with the line "READY". Serves many clients at once; a slow dial holds only its own client.
class DialServer final : public QObject
{
    Q_OBJECT
public:
    explicit DialServer(DialServerOptions options, QObject* parent = nullptr);
    ~DialServer() override;
    DialServer(const DialServer&) = delete;
    DialServer& operator=(const DialServer&) = delete;

    bool Start(QString* error = nullptr);
    quint16 Port() const;

    // Where the server tells what it does; standard error by default.
    std::function<void(const QString&)> Log;

    // The server's clock, in whole seconds; replaceable for tests.
    std::function<qint64()> Clock;

    bool LinkUp() const { return m_linkUp; }
    int DialsStarted() const { return m_dials; }

private:
    struct Client;

    void accept();
    void readClient(QTcpSocket* socket);
    void processNext(Client& client);
    void reply(Client& client, const QStringList& lines);
    QStringList execute(Client& client, const QString& command, bool& deferred);
    QStringList dial(Client& client, const QString& name, bool& deferred);
    void finishDial(QTcpSocket* socket, const QString& name);
    QStringList lockCommand(Client& client, const QString& command);
    QString lockCounts() const;
    bool authorized(const Client& client) const;
    void history(const QString& event);
    void log(const QString& text) const;

    DialServerOptions m_options;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, std::shared_ptr<Client>> m_clients;
    bool m_linkUp = false;
    QString m_linkConnection;
    qint64 m_upSince = 0;
    bool m_dialing = false;
    int m_dials = 0;
    QStringList m_history;
};
