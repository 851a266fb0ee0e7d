#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

// Who asked the link for something. The window, the tray and the automatic steps have a person
// at the screen, who is shown boxes; the command line and the bus are answered with the result.
enum class TOrigin
{
    Window,
    Tray,
    AutoDial,
    Reconnect,
    CommandLine,
    DBus,
    Budget, // the month's budget of the connection was used up
};

// A door with nobody at the screen behind it.
inline bool IsScripted(TOrigin origin)
{
    return origin == TOrigin::CommandLine || origin == TOrigin::DBus;
}

// What may be asked of the link.
enum class TRequestKind
{
    Connect,
    Disconnect,
    Dial,
    HangUp,
};

// How a request ended, or why it was refused. Every door maps these alone: the command line to
// an exit status, the bus to an error name.
enum class TOutcome
{
    Done,
    AlreadyUp,
    Locked,
    NoSuchConnection,
    InvalidName,
    Busy,
    NotConnected,
    LoginRefused,
    PasswordNeeded,
    Failed,
    Closed,
};

struct TRequestResult
{
    TOutcome Outcome = TOutcome::Done;
    QString Text; // for the caller, translated; may be empty for a plain success

    bool Ok() const { return Outcome == TOutcome::Done; }
};

// The bus's error name for an outcome (without the interface's prefix); empty for success.
const char* OutcomeName(TOutcome outcome);

// One request to the link from a door: what it asks, and, while it runs, what the user would
// have read in a box and the end. Owned by the door; the link only watches it, so a door that
// goes away (a client that hung up) simply stops hearing of it.
class TLinkRequest final : public QObject
{
    Q_OBJECT
public:
    TLinkRequest(TRequestKind kind, TOrigin origin, QString name = {}, QObject* parent = nullptr)
        : QObject(parent), Kind(kind), Origin(origin), Name(std::move(name))
    {}

    const TRequestKind Kind;
    const TOrigin Origin;
    const QString Name; // the connection to dial; empty: the selected one
    // The caller can ask its user for a password (a terminal); otherwise a login that needs
    // one fails at once.
    bool Interactive = false;

    bool IsFinished() const { return m_finished; }
    const TRequestResult& Result() const { return m_result; }

    // Ends the request once; later calls do nothing.
    void Finish(TRequestResult result);
    void Tell(const QString& text, bool error)
    {
        if (!m_finished)
            emit message(text, error);
    }

signals:
    // What a box would have shown.
    void message(const QString& text, bool error);
    // The login needs a password for `user` on `server`: answer through LinkClient::answerPassword.
    void passwordWanted(const QString& user, const QString& server);
    void finished(const TRequestResult& result);

private:
    bool m_finished = false;
    TRequestResult m_result;
};
