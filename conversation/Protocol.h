#pragma once

#include <string>
#include <string_view>

// The handler that a finished reply goes to, chosen by the command it answers.
enum class TReplyHandler
{
    None,
    Greeting,
    User,
    Pass,
    Auth,
    List,
    Stat,
    Dial,
    Kill,
    Lock,
    Unlock,
    LockInfo,
    Time,
    Version,
    Who,
    Output,
    CTime,
};

// Tries the keys in their fixed order: whole commands and first-four-character keys, exact and
// case-sensitive. The greeting is routed by the connect marker, never by a text: a command line
// "CONNECT" has no handler.
TReplyHandler RouteReply(std::string_view command);

// "ERROR" in capitals anywhere in the line.
bool ContainsError(std::string_view line);

// "connected to" once the line's letters A to Z are lowered.
bool ContainsConnectedTo(std::string_view line);

// The poll's own commands, whose traffic is neither echoed nor logged.
bool IsPollCommand(std::string_view command);

// A command that carries the password; its text never reaches the echo or the log.
bool IsPasswordCommand(std::string_view command);

// The line as the Debug page, the log and the status panel may show it while `command` is in
// flight: a server that repeats a password command back has the password masked.
std::string MaskPassword(std::string line, std::string_view command);

// What the Debug page and the log show for a command that is sent; nothing for the poll.
struct TCommandEcho
{
    bool Shown = false;
    std::string Memo;
    std::string Log;
};
TCommandEcho EchoForCommand(std::string_view command);
