#pragma once

#include <QLocalServer>
#include <QObject>

#include <string>

// Keeps Ostrel to one instance per state folder, so that no two write the same log and
// settings. The first instance holds a lock on the folder for as long as it runs and listens on
// a local socket; a later one finds the lock held, asks the first to come forward, and ends.
// The lock dies with its process, so a crash leaves nothing that keeps the next start out.
class TSingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class TClaim
    {
        First,       // this instance goes on
        Forwarded,   // another one holds the folder and was asked to come forward
        Unreachable, // another one holds the folder but did not answer
    };

    // `answerWaitMs` bounds how long a later instance waits for the first one to listen.
    explicit TSingleInstance(std::string folder, int answerWaitMs = 5000,
                             QObject* parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Takes the folder for this instance or asks its holder to come forward. A folder that
    // cannot be had at all leaves this instance to go on: the log reports the folder then.
    TClaim Claim();

    // Where the first instance listens: in the folder, or, when that path is too long for a
    // local socket, under the user's runtime folder.
    QString ServerPath() const;

signals:
    // A later instance asked this one to come forward.
    void ComeForwardRequested();

private:
    void Listen();
    void Accept();
    bool AskForward();

    std::string m_folder;
    int m_answerWaitMs;
    int m_lockFd = -1;
    QLocalServer m_server;
};
