#pragma once

#include "desktop/Keyring.h"
#include "settings/SettingsSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// Keeps the saved password where the user chose, the settings file or the desktop's keyring,
// and moves it between them so that a kill at any moment leaves it in one or the other: into
// the keyring, the file loses it only after the keyring holds it; out of it, the keyring's item
// goes only after the file holds it. Nothing falls back to the file when the keyring fails: the
// file keeps what it held, and the failure is told.
class TPasswordPlace final : public QObject
{
    Q_OBJECT
public:
    // `shown` gives the record the window shows now, for the save that follows a keyring
    // write.
    TPasswordPlace(TSettingsSession& session, std::function<TSettings()> shown,
                   QObject* parent = nullptr);

    // The login a record's password belongs to.
    static TKeyringAccount AccountOf(const TSettings& settings);

    // After a load: a password kept in the keyring is read (Found or Missing answers); one
    // that the file still holds though it belongs in the keyring moves there.
    void Loaded(const TSettings& loaded, const TLoadResult& result);
    // The login asks for the password of `account`: the keyring is read (again, if the read
    // at start found none), and Found or Missing answers.
    void Ask(const TKeyringAccount& account);
    // The user typed a password: it is at hand, whatever the keyring said.
    void Typed() { m_mustRead = false; }
    // Saves the record through the session (throws as it does), then moves the password to
    // the place the record names.
    void Save(const TSettings& shown);

    // Whether the record's password is at hand: not kept in the keyring only, or read from it
    // (or typed since).
    bool PasswordAtHand() const { return !m_mustRead; }
    bool Reading() const { return m_reading; }
    // A move is under way.
    bool Busy() const { return m_moves > 0; }
    // The keyring holds this account's password, as far as this program knows.
    bool Holds(const TKeyringAccount& account, const std::string& password) const;

signals:
    // The keyring's password for the login asked about.
    void Found(const std::string& password);
    // A read ended without a password (the login then asks the user); `why` is empty when the
    // same reason was told already.
    void Missing(const QString& why);
    // A move failed; told once.
    void Problem(const QString& why);
    // A move finished: the password is where the settings say.
    void Moved();
    // A move's first half holds: the keyring has the password (into it) or the file has it
    // (out of it); the second half follows at once.
    void Step();

private:
    void moveIn(const TKeyringAccount& account, const std::string& password);
    void removeItem(const TKeyringAccount& account);
    void tell(const QString& why);

    TSettingsSession& m_session;
    std::function<TSettings()> m_shown;
    TKeyringPassword m_read;
    bool m_reading = false;
    // The password lives in the keyring only, and has not been read from it yet.
    bool m_mustRead = false;
    int m_moves = 0;
    // The file says the password is in the keyring.
    bool m_inKeyring = false;
    // What the keyring is known to hold.
    std::optional<TKeyringAccount> m_heldAccount;
    TKeyringAccount m_asked;
    std::string m_heldPassword;
    QString m_told;
};
