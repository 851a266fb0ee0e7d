/*
 * Works on the text of commands and reply lines: it finds the handler for a reply from the command
 * it answers, and decides what of a command or line may be shown or logged. The functions keep no
 * state and depend only on their arguments and the constant route table. The echo of a command and
 * the masking of a reply share one password test, so both treat the same commands as secret.
 */
#include "Protocol.h"

#include "common/Common.h"

#include <array>
#include <utility>

namespace {

// FirstFour is for commands that may carry more text after the key: "DIAL" plus a name still
// matches. Whole rejects any addition.
enum class Match
{
    Whole,
    FirstFour
};

struct Route
{
    std::string_view Key;
    Match How;
    TReplyHandler Handler;
};

// No Whole key begins with a FirstFour key, so at most one row matches and the order does not
// decide. Keep that when adding rows. A FirstFour key must have exactly four characters, or it
// never matches: "UNLOCK" is found as "UNLO".
constexpr std::array kRoutes{
    Route{"USER", Match::FirstFour, TReplyHandler::User},
    Route{"PASS", Match::FirstFour, TReplyHandler::Pass},
    Route{"AUTH", Match::Whole, TReplyHandler::Auth},
    Route{"LIST", Match::Whole, TReplyHandler::List},
    Route{"STAT", Match::Whole, TReplyHandler::Stat},
    Route{"DIAL", Match::FirstFour, TReplyHandler::Dial},
    Route{"KILL", Match::Whole, TReplyHandler::Kill},
    Route{"LOCK", Match::FirstFour, TReplyHandler::Lock},
    Route{"UNLO", Match::FirstFour, TReplyHandler::Unlock},
    Route{"LINFO", Match::Whole, TReplyHandler::LockInfo},
    Route{"TIME", Match::Whole, TReplyHandler::Time},
    Route{"VERSION", Match::Whole, TReplyHandler::Version},
    Route{"WHO", Match::Whole, TReplyHandler::Who},
    Route{"HISTORY", Match::Whole, TReplyHandler::Output},
    Route{"LICENSE", Match::Whole, TReplyHandler::Output},
    Route{"CINF", Match::FirstFour, TReplyHandler::Output},
    Route{"CTIME", Match::Whole, TReplyHandler::CTime},
};

// A shorter command comes back whole, as substr cuts the count to what is there. The result is a
// view into the caller's text.
std::string_view firstFour(std::string_view command)
{
    return command.substr(0, 4);
}

} // namespace

TReplyHandler RouteReply(std::string_view command)
{
    for (const Route& route : kRoutes) {
        const std::string_view compared = route.How == Match::Whole ? command : firstFour(command);
        if (compared == route.Key)
            return route.Handler;
    }
    return TReplyHandler::None;
}

bool ContainsError(std::string_view line)
{
    return line.find("ERROR") != std::string_view::npos;
}

bool ContainsConnectedTo(std::string_view line)
{
    return LowerAscii(line).find("connected to") != std::string::npos;
}

bool IsPollCommand(std::string_view command)
{
    return command == "STAT" || command == "CTIME";
}

namespace {

constexpr std::string_view kMaskedPassword = "********";

} // namespace

bool IsPasswordCommand(std::string_view command)
{
    return CarriesPassword(command);
}

// Takes the secret from the command itself and replaces every occurrence in the line. Expects a
// password command to have at least four characters, since substr throws beyond the end.
std::string MaskPassword(std::string line, std::string_view command)
{
    if (!IsPasswordCommand(command))
        return line;
    // "PASS:secret", or "PASSsecret" as the server takes it.
    const std::string_view secret = command.substr(command.size() > 4 && command[4] == ':' ? 5 : 4);
    // An empty secret would be found at every position, and the loop would insert masks without
    // end.
    if (secret.empty())
        return line;
    // The search resumes behind the mask, so a secret made of asterisks is not found again inside
    // it.
    for (size_t at = line.find(secret); at != std::string::npos;
         at = line.find(secret, at + kMaskedPassword.size()))
        line.replace(at, secret.size(), kMaskedPassword);
    return line;
}

TCommandEcho EchoForCommand(std::string_view command)
{
    if (IsPollCommand(command))
        return {};
    // Tested before the general case, which copies the command's text into both strings.
    if (IsPasswordCommand(command))
        return {true, "SENDING PASSWORD...", "CMD: PASSWORD (not logged)"};
    return {true, "SENDING COMMAND: " + std::string(command), "CMD: " + std::string(command)};
}
