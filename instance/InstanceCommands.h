#pragma once

#include <string>
#include <string_view>

enum class TRequestKind;

// What a start asks of a running instance instead of opening a window.
enum class TInstanceCommand
{
    None,
    Status,
    Watch,
    Connect,
    Disconnect,
    Dial,
    HangUp,
    Show,
};

// How the running instance serves a command.
enum class TServe
{
    Status, // answers the link's state once
    Watch,  // answers it at every change until the client goes
    Link,   // a request to the link, answered with its outcome
    Show,   // brings the window forward
};

// One command of the running instance. Its name is what the client sends on the instance socket;
// "--" and the name is the option on the command line.
struct TInstanceCommandInfo
{
    TInstanceCommand Command;
    std::string_view Name;
    TServe Serve;
    TRequestKind Kind; // what the link is asked, for TServe::Link
    bool TakesName;    // "--dial NAME": the connection to dial
    bool MayAsk;       // its login may ask the person at the terminal for a password
};

// The command of that name; nothing for a name no command has.
const TInstanceCommandInfo* FindInstanceCommand(std::string_view name);
// The command's entry; nothing for TInstanceCommand::None.
const TInstanceCommandInfo* InstanceCommandInfo(TInstanceCommand command);

// What the executable asks the running instance.
struct TInstanceCall
{
    TInstanceCommand Command = TInstanceCommand::None;
    bool Json = false;    // the status as JSON
    std::string DialName; // empty: the default connection
    bool DebugPage = false;
};
