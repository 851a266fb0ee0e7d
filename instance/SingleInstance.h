#pragma once

#include "instance/InstanceCommands.h"
#include "platform/InstancePlaces.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class TLocalServer;
class TLocalSocket;

// One request of a client on the single-instance socket: one line of JSON, an object with a
// "command", the name of one in instance/InstanceCommands.cpp. The answer is lines of JSON objects,
// the last one {"exit": N}. Owned by its connection; `Gone` is emitted when the client has gone
// away, after which nothing reaches it.
class TInstanceRequest final : public QObject
{
    Q_OBJECT
public:
    TInstanceRequest(TLocalSocket* socket, QJsonObject body);
    TInstanceRequest(const TInstanceRequest&) = delete;
    TInstanceRequest& operator=(const TInstanceRequest&) = delete;

    // The command asked for; nothing when no command has its name.
    const TInstanceCommandInfo* Command() const { return m_command; }
    const QJsonObject& Body() const { return m_body; }
    bool Open() const { return !m_finished && m_socket; }

    // Sends one object as a line.
    void Reply(const QJsonObject& message);
    // Text for the client's standard output or standard error.
    void Print(const QString& text);
    void PrintError(const QString& text);
    // The last line: the client's exit status. Closes the connection once it is written.
    void Finish(int exitCode);

signals:
    void Gone();
    // A line the client sent after its request: the answer to a question of the request's.
    void Answered(const QJsonObject& answer);

private:
    TLocalSocket* m_socket;
    QJsonObject m_body;
    const TInstanceCommandInfo* m_command;
    bool m_finished = false;
};

// Keeps Ostrel to one instance per user, so that no two write the same log and settings. The
// first instance holds a lock on each usable meeting folder for as long as it runs and listens on
// a socket in each; a later one finds a lock held, asks the holder to come forward, and ends. The
// locks die with their process, so a crash leaves nothing that keeps the next start out.
//
// The same socket serves the program's own executable as a client (`ostrel --status` and the
// other commands): requests other than "show" are handed out through `Requested`, and only
// commands of the table reach it.
class TSingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class TClaim
    {
        First,       // this instance goes on
        Forwarded,   // another one holds the folder and was asked to come forward
        Unreachable, // another one holds the folder but did not answer
        NoPlace,     // no meeting place that is the user's own: other users hold them all
    };

    // `answerWaitMs` bounds how long a later instance waits for the first one to listen.
    explicit TSingleInstance(TInstanceFolders folders = InstanceFolders(), int answerWaitMs = 5000,
                             QObject* parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Takes the folders for this instance, or asks their holder to come forward (showing the
    // Debug page when `debugPage` is set).
    TClaim Claim(bool debugPage = false);

    // Where the first instance listens, best first; empty before a successful claim.
    QStringList ServerPaths() const;

    // Connects `socket` to a running instance, for a client; false when none answers. Creates
    // nothing, and trusts no socket in a folder that others could write to.
    static bool ConnectToRunning(TLocalSocket& socket,
                                 const TInstanceFolders& folders = InstanceFolders());

    // A client that has not sent its whole request within this time is dropped.
    static constexpr int kRequestWaitMs = 3000;
    // Connections served at once; more are told "too many clients" and closed at once.
    static constexpr int kMaxClients = 64;
    // Of those, the ones that watch: the rest stay free for short requests.
    static constexpr int kMaxWatchers = 48;
    // Abstract names tried, the given one and then numbered ones, before the claim gives up.
    static constexpr int kAbstractNames = 8;
    // How long a start with a folder of its own looks for one at the abstract names.
    static constexpr int kFindAbstractMs = 100;
    // The longest request line.
    static constexpr int kMaxRequest = 4096;

    void SetRequestWaitMs(int ms) { m_requestWaitMs = ms; }
    int Clients() const { return m_clients; }
    int Watchers() const { return m_watchers; }

signals:
    // A later instance or `ostrel --show` asked this one to come forward.
    void ComeForwardRequested(bool debugPage);
    // A client's known request other than "show"; answered through the request.
    void Requested(TInstanceRequest* request);

private:
    bool Listen(const std::string& folder);
    // Takes the first abstract name that is free; `heldBy` is set when the user's own instance
    // holds one.
    void ClaimAbstract(QString& heldBy);
    // `heldBy` is set when the user's own instance holds one of the abstract names.
    void FindAbstract(QString& heldBy);
    // Whether the user's own instance answers at `address` by `deadline`; a `taken` name is
    // tried again meanwhile, for an instance that has bound it and not yet listens.
    bool HeldByUs(const QString& address, const QDeadlineTimer& deadline, bool taken) const;
    void Accept(TLocalServer* server);
    void Refuse(TLocalSocket* socket, const QString& text);
    void Read(TLocalSocket* socket);
    bool AskForward(const QString& path, bool debugPage);
    void ReleaseAll();

    TInstanceFolders m_folders;
    int m_answerWaitMs;
    int m_requestWaitMs = kRequestWaitMs;
    int m_clients = 0;
    int m_watchers = 0;
    std::vector<int> m_folderLocks;
    std::vector<std::unique_ptr<TLocalServer>> m_servers;
};
