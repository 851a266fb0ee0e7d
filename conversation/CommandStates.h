#pragma once

#include <string>

// What the enabled state of the server commands depends on.
struct TCommandInputs
{
    bool Connected = false;
    bool ConnInfoEnabled = false; // the state "Show Conn. Info" has now
    int ConnectionCount = 0;
    std::string LinkState;
    bool LockDialDown = false;
    bool LockKillDown = false;
    bool DialBusy = false; // a dial is under way: the link refuses another
};

// The enabled states of the main menu's server commands; the buttons and pop-up items copy them.
struct TCommandStates
{
    bool Connect = false;
    bool DisConnect = false;
    bool Dial = false;
    bool HangupKill = false;
    bool ConnInfo = false;
    bool ServerInfo = false; // version, licence, history and current clients

    bool operator==(const TCommandStates&) const = default;
};

TCommandStates ComputeCommandStates(const TCommandInputs& in);
