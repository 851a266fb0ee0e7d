#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

// One saved password in the desktop's keyring: the login it belongs to. A changed user, server
// or port is another account, with an item of its own.
struct TKeyringAccount
{
    std::string User;
    std::string Server;
    std::string Port;

    // The item's name as the keyring's window shows it: "Ostrel: USER on SERVER:PORT".
    QString Label() const;
    bool operator==(const TKeyringAccount&) const = default;
};

// How a keyring request ended.
enum class TKeyringStatus
{
    Done,      // the read found the password, the write or removal holds
    NotFound,  // the keyring answers, but holds no password for this account
    NoService, // no keyring answers on this desktop's session bus
    Refused,   // the keyring refused the request
    Cancelled, // the user dismissed the keyring's unlock prompt
    Locked,    // the keyring is locked and was not unlocked
    Failed,    // anything else the keyring reported
};

struct TKeyringResult
{
    TKeyringStatus Status = TKeyringStatus::Failed;
    std::string Password; // what a read found; empty otherwise
    QString Detail;       // the keyring's own words, for the log; never holds the password

    bool Ok() const { return Status == TKeyringStatus::Done; }
    // Why the keyring gave no password, as one sentence for the status line and the log.
    QString Why(const TKeyringAccount& account) const;
};

// One request to the keyring. It reports once with Finished, then deletes itself.
class TKeyringJob final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void Finished(const TKeyringResult& result);
};

// The desktop's keyring through the Secret Service (or KWallet), asked without waiting: each
// call starts a request and returns its job at once. Nothing ever falls back to a file.
namespace Keyring {
TKeyringJob* Read(const TKeyringAccount& account, QObject* parent = nullptr);
TKeyringJob* Write(const TKeyringAccount& account, const std::string& password,
                   QObject* parent = nullptr);
TKeyringJob* Remove(const TKeyringAccount& account, QObject* parent = nullptr);
} // namespace Keyring

// The password for a login, from the keyring: a view asks with the account and is answered
// later with the password or with none and why. The same reason is told once: a view that asks
// again at every retry hears it again only after something changed.
class TKeyringPassword final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the read; an answer to an earlier question that is still out is dropped.
    void Ask(const TKeyringAccount& account);
    // Drops the question that is out, if any.
    void Cancel();
    bool Asking() const { return m_asking != nullptr; }

signals:
    // The keyring's password for the account asked about.
    void Found(const std::string& password);
    // None: the login asks the user as if none were saved. `why` is empty when this reason
    // was told already.
    void NotFound(const QString& why);

private:
    TKeyringJob* m_asking = nullptr;
    QString m_told;
};

Q_DECLARE_METATYPE(TKeyringResult)
