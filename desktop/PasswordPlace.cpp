/*
 * Coordinates the settings file and the keyring as places for one password. Loaded starts a read
 * or a move into the keyring, and Save writes the file first and then starts the move its record
 * calls for. The keyring answers later through Finished, and m_heldAccount with m_heldPassword
 * remember what it is known to hold, which decides whether a move or removal is needed.
 */
#include "PasswordPlace.h"

#include "platform/Memory.h"

#include <exception>

TPasswordPlace::TPasswordPlace(TSettingsSession& session, std::function<TSettings()> shown,
                               QObject* parent)
    : QObject(parent), m_session(session), m_shown(std::move(shown)), m_read(this)
{
    connect(&m_read, &TKeyringPassword::Found, this, [this](const std::string& password) {
        m_reading = false;
        m_mustRead = false;
        // The answer carries only the password; m_asked names its account, and matches because a
        // newer Ask drops the older question.
        m_heldAccount = m_asked;
        m_heldPassword = password;
        emit Found(password);
    });
    connect(&m_read, &TKeyringPassword::NotFound, this, [this](const QString& why) {
        // m_mustRead stays set, so PasswordAtHand remains false until a later read succeeds or the
        // user types one.
        m_reading = false;
        emit Missing(why);
    });
}

TKeyringAccount TPasswordPlace::AccountOf(const TSettings& settings)
{
    return {settings.Username, settings.Server, settings.Port};
}

bool TPasswordPlace::Holds(const TKeyringAccount& account, const std::string& password) const
{
    // False while a read is out, since its answer may replace what is remembered.
    return !m_reading && m_heldAccount == account && m_heldPassword == password;
}

void TPasswordPlace::Loaded(const TSettings& loaded, const TLoadResult& result)
{
    m_inKeyring = loaded.KeepInKeyring;
    m_heldAccount.reset();
    WipeText(m_heldPassword);
    const TKeyringAccount account = AccountOf(loaded);
    m_mustRead = result.PasswordInKeyring;
    if (result.PasswordInKeyring) {
        Ask(account);
    } else if (result.PasswordToMove && !loaded.Password.empty()) {
        moveIn(account, loaded.Password);
    }
}

void TPasswordPlace::Ask(const TKeyringAccount& account)
{
    m_reading = true;
    m_asked = account;
    m_read.Ask(account);
}

void TPasswordPlace::Save(const TSettings& shown)
{
    TSettings record = shown;
    const TKeyringAccount account = AccountOf(record);
    // True only for this exact account and password: a changed port or an edited password counts
    // as not held.
    record.KeyringHolds = Holds(account, record.Password);
    // Taken before the save, because m_inKeyring is overwritten after it. If SaveSettings throws,
    // m_inKeyring keeps its value and no move starts.
    const bool wasInKeyring = m_inKeyring;
    m_session.SaveSettings(record);
    m_inKeyring = record.KeepInKeyring;
    if (record.KeepInKeyring) {
        if (record.SavePass && !record.KeyringHolds && !record.Password.empty())
            moveIn(account, record.Password);
        return;
    }
    // Out of the keyring: the file holds the password now (when it is saved at all), so the
    // item may go. A password that never came from the keyring is not known here, and its
    // item stays rather than be lost.
    if (wasInKeyring && (!record.SavePass || Holds(account, record.Password)))
        removeItem(account);
}

void TPasswordPlace::moveIn(const TKeyringAccount& account, const std::string& password)
{
    TKeyringJob* job = Keyring::Write(account, password, this);
    ++m_moves;
    // The job ends after this call returns, so the lambda needs its own copy; it is mutable to be
    // able to wipe it.
    std::string kept = password;
    connect(job, &TKeyringJob::Finished, this,
            [this, account, kept](const TKeyringResult& result) mutable {
                --m_moves;
                if (!result.Ok()) {
                    tell(result.Why(account));
                    WipeText(kept);
                    return;
                }
                m_heldAccount = account;
                m_heldPassword = kept;
                WipeText(kept);
                emit Step();
                // Only now may the file lose the password, and only if the window still
                // keeps this one in the keyring.
                TSettings now = m_shown();
                // The window may have changed while the write was pending. If the user edited the
                // server meanwhile, the accounts differ and the file is left as it is.
                if (now.KeepInKeyring && now.SavePass && AccountOf(now) == account &&
                    now.Password == m_heldPassword) {
                    now.KeyringHolds = true;
                    // This runs from a signal with no caller to catch the exception, so a failed
                    // save is told as a problem and Moved is not emitted.
                    try {
                        m_session.SaveSettings(now);
                        m_inKeyring = true;
                    } catch (const std::exception& failure) {
                        tell(QString::fromStdString(failure.what()));
                        return;
                    }
                }
                // Forgets the last reason, so the same failure is told again if it returns after
                // this success.
                m_told.clear();
                emit Moved();
            });
}

void TPasswordPlace::removeItem(const TKeyringAccount& account)
{
    emit Step();
    TKeyringJob* job = Keyring::Remove(account, this);
    ++m_moves;
    connect(job, &TKeyringJob::Finished, this, [this, account](const TKeyringResult& result) {
        --m_moves;
        // An item that is already absent is as good as removed.
        if (result.Ok() || result.Status == TKeyringStatus::NotFound) {
            // Another account may have been read or written meanwhile; what is known of that one
            // stays.
            if (m_heldAccount == account) {
                m_heldAccount.reset();
                WipeText(m_heldPassword);
            }
            emit Moved();
            return;
        }
        tell(result.Why(account));
    });
}

void TPasswordPlace::tell(const QString& why)
{
    if (why.isEmpty() || why == m_told)
        return;
    m_told = why;
    emit Problem(why);
}
