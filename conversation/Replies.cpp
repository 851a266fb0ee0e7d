#include "Replies.h"

#include "Limits.h"
#include "Protocol.h"

#include <algorithm>

namespace {

// A field of a split line, or empty text past the last one.
const std::string& field(const TStringList& fields, size_t index)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return index < fields.size() ? fields[index] : none;
}

TStringList fieldsOfLineZero(const TStringList& reply, size_t maxFields = SIZE_MAX)
{
    TStringList fields;
    SplitText(':', LineZero(reply), fields, maxFields);
    return fields;
}

} // namespace

int32_t ReplyNumber(std::string_view text)
{
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return StrToIntOrZero(text);
}

const std::string& LineZero(const TStringList& reply)
{
    // The reference otherwise points into `reply`, so it is good only while that list lives
    // unchanged.
    static const std::string none;
    return reply.empty() ? none : reply.front();
}

std::optional<std::string> ErrorOfLineZero(const TStringList& reply)
{
    if (ContainsError(LineZero(reply)))
        return LineZero(reply);
    return std::nullopt;
}

std::string NextLoginCommand(TLoginStep step, const TLoginInputs& in)
{
    switch (step) {
    case TLoginStep::Greeting:
        if (!in.ConnectSequence)
            return {};
        // With authentication the chain runs USER, PASS, AUTH, LIST; without it, it starts at
        // LIST.
        return in.UseAuthentication ? "USER:" + in.User : "LIST";
    case TLoginStep::User:
        // A cancelled prompt sends no password.
        return in.PromptCancelled ? "AUTH" : "PASS:" + in.Password;
    case TLoginStep::Pass:
        return "AUTH";
    case TLoginStep::Auth:
        return "LIST"; // also after a refusal: the server decides what it answers
    case TLoginStep::List:
        // Within the connect sequence the lock report comes next, and its handler goes on to STAT.
        return in.ConnectSequence ? "LINFO" : std::string();
    }
    return {};
}

bool LoginRefused(const TStringList& reply)
{
    return LineZero(reply) == "NOT AUTHORIZED";
}

TStringList ListedConnections(const TStringList& reply, size_t room, size_t* tooLong)
{
    // Of five lines, 0 to 4, only 1 and 2 are names. The test adds to `i` because subtracting 2
    // from an unsigned size would wrap for a reply of fewer than two lines.
    TStringList names;
    // Line 0 and the line before "READY" carry no names.
    for (size_t i = 1; i + 2 < reply.size() && names.size() < room; ++i) {
        // A name left out uses up no room. Counting ends with the loop, so long names after the
        // room is full are not counted.
        if (reply[i].size() <= kMaxConnectionName)
            names.push_back(reply[i]);
        else if (tooLong)
            ++*tooLong;
    }
    return names;
}

int ListSelection(int defaultConn, int count)
{
    // With three items a default of 2 selects the last, and a default of 3 gives -1.
    const int index = defaultConn > 0 ? defaultConn : 0;
    return index < count ? index : -1;
}

std::optional<TLockReport> ParseLockInfo(const TStringList& reply)
{
    const TStringList fields = fieldsOfLineZero(reply);
    if (fields.size() < 2)
        return std::nullopt;
    // Counts, not flags: "2:0" reports dialing locked and killing not.
    return TLockReport{ReplyNumber(fields[0]) > 0, ReplyNumber(fields[1]) > 0};
}

TStatDecision DecideStat(const TStringList& reply, const TStatInputs& in)
{
    const TStringList fields = fieldsOfLineZero(reply);
    TStatDecision out;
    out.DialPending = in.DialPending;
    // Only the exact field "UP" counts as up; any other reply, an empty one included, takes the
    // down branch. Reading front() relies on the split giving one empty field for empty text.
    if (fields.front() == "UP") {
        out.Up = true;
        out.State = "UP";
        out.Connection = field(fields, 1);
        out.ConnectPanel = "CONNECTED via " + out.Connection;
        out.Speed = field(fields, 2);
        // TIME fetches the base that the online time is counted from, and its handler then asks
        // for CTIME. Later polls of a link already shown up need only CTIME.
        out.Next = in.LinkState != "UP" ? "TIME" : "CTIME";
    } else {
        out.State = "DOWN";
        out.ConnectPanel = "NOT CONNECTED!";
        // Auto-dial is armed only within the connect sequence; once armed it stays.
        if (in.ConnectSequence && in.AutoDial)
            out.DialPending = true;
        out.Dial = out.DialPending;
        out.Restore = out.Dial && in.RestoreForDials;
        out.Disconnect = in.DisconnectAfterKill;
    }
    // A disconnect keeps the state shown, so no change is reported for it.
    out.IconChanges = !out.Disconnect && out.State != in.LinkState;
    return out;
}

std::string DialCommand(const std::string& connection)
{
    return "DIAL:" + connection;
}

TDialProgress DialProgress(const std::string& connection, int32_t attempt, int redialTotal)
{
    // With a total of 0 set, the first attempt still shows as 1 of 1.
    return {connection, attempt, std::max<int32_t>(redialTotal, attempt)};
}

std::string LockCommand(std::string_view what, bool down)
{
    return (down ? "LOCK:" : "UNLOCK:") + std::string(what);
}

TDialDecision DecideDial(const TStringList& reply, int32_t attempts, int redialTotal,
                         const std::string& selected)
{
    TDialDecision out;
    for (const std::string& line : reply) {
        if (ContainsConnectedTo(line))
            out.Succeeded = true;
        if (ContainsError(line))
            out.Errors.push_back(line);
    }
    // `attempts` is the number of the attempt just answered. With a total of 3, a failed attempt 2
    // makes it 3 and dials again; a failed attempt 3 makes it 4 and leaves Next empty. The session
    // passes a total of 0 to end the redials after a hang-up. Success leaves the count alone, and
    // error lines found beside it are still returned.
    out.Attempts = attempts;
    if (out.Succeeded) {
        out.Next = "STAT";
        return out;
    }
    // The server's counts may be anything; the count stops rather than wrapping.
    if (out.Attempts < INT32_MAX)
        ++out.Attempts;
    // The spin edit holds the total number of attempts.
    if (redialTotal >= out.Attempts)
        out.Next = DialCommand(selected);
    return out;
}

std::string ErrorsText(const TStringList& errors)
{
    std::string text;
    const size_t shown = std::min(errors.size(), kMaxBoxedErrors);
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += '\n';
        text += errors[i];
    }
    // Twelve errors give the first ten and a line counting the other 2.
    if (errors.size() > shown)
        text += "\n\u2026 and " + std::to_string(errors.size() - shown) + " more lines";
    return text;
}

std::string OnlineTimeText(int32_t timeBase, int32_t now)
{
    // The server's numbers may be anything: the difference wraps as 32-bit arithmetic does.
    const auto online =
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(timeBase));
    // A clock reading at or behind the base shows no time.
    const double time = SecondsToTime(online);
    return time > 0 ? FormatTimeOfDay(time) : std::string();
}

std::string VersionMessage(const std::string& versionText, const TStringList& reply)
{
    // This program's name and version, then the server's own line.
    return "Ostrel " + versionText + "\rServer: " + LineZero(reply);
}

std::string ClientsMessage(const TStringList& reply)
{
    // Of a flood, one more field than the box shows.
    std::string text = "CURRENT CLIENTS\r";
    for (const std::string& client : fieldsOfLineZero(reply, kMaxShownClients + 1))
        text += client + "\r";
    return text;
}

TViewerText OutputViewerText(std::string_view command, const TStringList& reply)
{
    // A reply of one line or none gives an empty range, as stepping past the beginning of an empty
    // list is not allowed.
    const auto first = reply.size() > 1 ? reply.begin() + 1 : reply.end();
    auto last = std::find(first, reply.end(), "END");
    last = first + std::min<std::ptrdiff_t>(last - first, kMaxEchoLines + 1);
    return {std::string(command) + " Output", ShownLines(first, last, kMaxViewerText)};
}

std::string ShownLines(TStringList::const_iterator begin, TStringList::const_iterator end,
                       size_t maxBytes)
{
    // Must agree with the cut made below: the 3 is the length of "...".
    const auto shownSize = [](const std::string& line) {
        return line.size() > kMaxShownLine ? kMaxShownLine + 3 : line.size();
    };
    // The limit is tested before a line is added, so the line that crosses it is still taken. With
    // a limit of 10 and lines of 6 bytes, the size goes 7, 14 and stops: two lines, 13 bytes of
    // text, since the last line gets no LF.
    size_t size = 0;
    auto last = begin;
    while (last != end && size < maxBytes)
        size += shownSize(*last++) + 1;
    std::string text;
    text.reserve(size);
    for (auto line = begin; line != last; ++line) {
        if (line != begin)
            text += '\n';
        if (line->size() > kMaxShownLine)
            text.append(*line, 0, kMaxShownLine).append("...");
        else
            text += *line;
    }
    return text;
}
