/*
 * Works out which server commands are enabled from the connection, the link's state and the locks;
 * the locks are applied last, so they can only disable a command.
 */
#include "CommandStates.h"

TCommandStates ComputeCommandStates(const TCommandInputs& in)
{
    TCommandStates out;
    out.Connect = !in.Connected;
    out.DisConnect = in.Connected;
    out.Dial = in.Connected;
    out.HangupKill = in.Connected;
    out.ServerInfo = in.Connected;
    out.ConnInfo = in.ConnInfoEnabled;
    if (!in.Connected) {
        out.Dial = false;
        out.HangupKill = false;
        out.ConnInfo = false;
    } else {
        // An empty list keeps whatever state "Show Conn. Info" had.
        if (in.ConnectionCount > 0)
            out.ConnInfo = true;
        if (in.LinkState == "UP") {
            out.Dial = false;
            out.HangupKill = true;
        } else {
            // With an empty connection list this follows ConnInfoEnabled, so Dial stays disabled
            // until connection info has been enabled.
            out.Dial = out.ConnInfo;
            out.HangupKill = false;
        }
    }
    if (in.LockDialDown || in.DialBusy)
        out.Dial = false;
    if (in.LockKillDown)
        out.HangupKill = false;
    return out;
}
