#pragma once

#include "common/Common.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the reply handlers decide, as functions of a reply's lines and a few inputs. The link
// session reports the result as the link's state and queues what it says; these know nothing of
// either.

// A number in a reply line or field; a CR at its end, left by a server that ends its lines
// with CR LF, does not count. Anything else that is no number reads as 0.
int32_t ReplyNumber(std::string_view text);

// Line 0 of a reply, or empty text for a reply without lines.
const std::string& LineZero(const TStringList& reply);

// Line 0 when it contains "ERROR": the text of an error box.
std::optional<std::string> ErrorOfLineZero(const TStringList& reply);

// The steps of the login, each one ended by its reply.
enum class TLoginStep
{
    Greeting,
    User,
    Pass,
    Auth,
    List,
};

struct TLoginInputs
{
    bool ConnectSequence = false;
    bool UseAuthentication = false;
    std::string User;
    // After "USER:": the password prompt was cancelled.
    bool PromptCancelled = false;
    std::string Password;
};

// The command that the reply to `step` leads to; empty for none (a greeting or a list outside
// the connect sequence).
std::string NextLoginCommand(TLoginStep step, const TLoginInputs& in);

// The reply to "AUTH" refuses the login.
bool LoginRefused(const TStringList& reply);

// The connection names of a "LIST" reply: the lines between line 0 and the line before
// "READY", at most `room` of them. A name longer than kMaxConnectionName is left out and
// counted in `tooLong`.
TStringList ListedConnections(const TStringList& reply, size_t room, size_t* tooLong = nullptr);

// The item selected after a list: `defaultConn` when above 0, otherwise 0; -1 past the end.
int ListSelection(int defaultConn, int count);

// The lock counts of a "LINFO" reply; nothing when line 0 has fewer than two fields.
struct TLockReport
{
    bool DialLocked = false;
    bool KillLocked = false;
};
std::optional<TLockReport> ParseLockInfo(const TStringList& reply);

// What a "STAT" reply means and what follows from it.
struct TStatInputs
{
    std::string LinkState; // the state shown until now
    bool ConnectSequence = false;
    bool AutoDial = false;
    bool DialPending = false;
    bool DisconnectAfterKill = false;
    bool RestoreForDials = false;
};
struct TStatDecision
{
    bool Up = false;
    std::string State;        // "UP" or "DOWN"
    std::string ConnectPanel; // "CONNECTED via ..." or "NOT CONNECTED!"
    std::string Connection;   // up: the connection named, to select when listed
    std::string Speed;        // up: as the server shows it
    std::string Next;         // up: "TIME" when the link was not shown up, else "CTIME"
    // Down:
    bool DialPending = false; // the standing request's new value
    bool Dial = false;        // dial the selected connection, attempts from 1
    bool Restore = false;     // bring the window back for the dial
    bool Disconnect = false;  // stop the poll and close; the state shown stays
    bool IconChanges = false; // the state differs from the one shown (not when disconnecting)
};
TStatDecision DecideStat(const TStringList& reply, const TStatInputs& in);

// The command that dials a connection; nothing after the colon when none is selected.
std::string DialCommand(const std::string& connection);

// The command that a lock button sends for `what` ("DIAL" or "KILL"): down locks, up unlocks.
std::string LockCommand(std::string_view what, bool down);

// The reply to a dial: its error lines in order, whether it succeeded, the attempts counted so
// far and the command to queue (empty for none).
struct TDialDecision
{
    TStringList Errors;
    bool Succeeded = false;
    int32_t Attempts = 0;
    std::string Next;
};
TDialDecision DecideDial(const TStringList& reply, int32_t attempts, int redialTotal,
                         const std::string& selected);

// One box for a reply's error lines: the first kMaxBoxedErrors of them, then how many more
// there are (the whole reply stays on the Debug page and in the log).
inline constexpr size_t kMaxBoxedErrors = 10;
std::string ErrorsText(const TStringList& errors);

// A dial that waits for its reply: the connection, the attempt and the attempts in all (a dial is
// made once even when fewer are set).
struct TDialProgress
{
    std::string Connection;
    int32_t Attempt = 0;
    int32_t Total = 0;
    // The attempt has failed, and the next waits until the user has read why.
    bool Failed = false;
};
TDialProgress DialProgress(const std::string& connection, int32_t attempt, int redialTotal);

// The time online from the two clock readings, as the panel shows it; empty for none.
std::string OnlineTimeText(int32_t timeBase, int32_t now);

// The version box's text.
std::string VersionMessage(const std::string& versionText, const TStringList& reply);

// The client list box's text: the fields of line 0, one a line; of a flood, one more than
// kMaxShownClients (the box shows fewer still).
std::string ClientsMessage(const TStringList& reply);

// The output viewer's caption and text for a reply: line 0 is a heading, the text runs up to
// the first "END", or to the end without one. Of a flood, the text holds one line more than
// the Debug page keeps and about kMaxViewerText bytes: the viewer shows less.
struct TViewerText
{
    std::string Caption;
    std::string Text;
};
TViewerText OutputViewerText(std::string_view command, const TStringList& reply);

// Lines as the Debug page and the output viewer show them: one text, each line cut at a
// length no window can show. No line is added once the text holds `maxBytes`.
std::string ShownLines(TStringList::const_iterator begin, TStringList::const_iterator end,
                       size_t maxBytes = SIZE_MAX);
