/*
 * Finds a command's entry in one constant table, by the name sent on the socket or by its enum
 * value. Both searches return a pointer into that table, valid as long as the program runs, or
 * null.
 */
#include "InstanceCommands.h"

#include "conversation/LinkRequest.h"

namespace {

// The one list of commands: the command line, the client and the running instance read it.
constexpr TInstanceCommandInfo kCommands[] = {
    {TInstanceCommand::Status, "status", TServe::Status, {}, false, false},
    {TInstanceCommand::Watch, "watch", TServe::Watch, {}, false, false},
    {TInstanceCommand::Connect, "connect", TServe::Link, TRequestKind::Connect, false, true},
    {TInstanceCommand::Disconnect, "disconnect", TServe::Link, TRequestKind::Disconnect, false,
     false},
    {TInstanceCommand::Dial, "dial", TServe::Link, TRequestKind::Dial, true, true},
    {TInstanceCommand::HangUp, "hang-up", TServe::Link, TRequestKind::HangUp, false, false},
    {TInstanceCommand::Show, "show", TServe::Show, {}, false, false},
};

} // namespace

// The whole name must match, case included: "hang-up" is found, "--hang-up" is not.
const TInstanceCommandInfo* FindInstanceCommand(std::string_view name)
{
    for (const TInstanceCommandInfo& command : kCommands) {
        if (command.Name == name)
            return &command;
    }
    return nullptr;
}

// A command added to the enum but not to the table gives null here, and RunInstanceCommand then
// returns 2.
const TInstanceCommandInfo* InstanceCommandInfo(TInstanceCommand command)
{
    for (const TInstanceCommandInfo& entry : kCommands) {
        if (entry.Command == command)
            return &entry;
    }
    return nullptr;
}
