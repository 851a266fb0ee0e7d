#pragma once

#include "Conversation.h"
#include "Replies.h"
#include "common/Common.h"

#include <cstdint>
#include <string>

class LinkClient;
class TLinkRequest;

// The state of one session with the dial server beyond the command queue: the login, the
// link's state and time, and the dial requests, with the reply handlers that keep it. Each
// handler decides through the functions of Replies.h, then sets the link's state and has the
// conversation queue what follows. It is a part of the link object, which owns it.
class TLinkSession
{
public:
    TLinkSession(TConversation& conversation, LinkClient& link)
        : m_conversation(conversation), m_link(link)
    {}
    TLinkSession(const TLinkSession&) = delete;
    TLinkSession& operator=(const TLinkSession&) = delete;

    // Runs the handler that a finished reply was routed to.
    void RunReplyHandler(TReplyHandler handler);

    // A connection attempt starts: the login runs, the link state is unknown.
    void BeginAttempt();
    // A socket error; `errorCode` is handled here and set to 0. Gives the text to tell.
    std::string SocketError(int& errorCode);
    // The poll tick: the connect sequence is over.
    void Poll();
    // Dials the selected connection now, attempts from 1.
    void Dial();
    // The password asked for after "USER:" is answered, or the question cancelled.
    void PasswordAnswered(bool cancelled);
    // The standing request: dial whenever a "STAT" reply shows the link down.
    void DialWhenDown() { FDialPending = true; }
    // No dial request and no hang-up request is standing.
    void ForgetRequests();

    void GreetingReply();
    void UserReply();
    void PassReply();
    void AuthReply();
    void ListReply();
    void StatReply();
    void DialReply();
    void KillReply();
    void LockReply();
    void LockInfoReply();
    void TimeReply();
    void VersionReply();
    void WhoReply();
    void ShowOutput();
    void CTimeReply();

    // The connection's list has come: the login is far enough for a dial.
    bool Listed() const { return m_listed; }
    // The login is running, or the link state is awaited after it.
    bool ConnectSequence() const { return FConnectSequence; }
    // "UP", "DOWN", or empty before the first report of this connection.
    const std::string& LinkState() const { return FLinkState; }
    int32_t LinkTimeBase() const { return FLinkTimeBase; }
    int32_t LinkSeconds() const { return FLinkSeconds; }
    // The attempt of the dial that waits for its reply, or the last one sent.
    int32_t DialAttempts() const { return FDialAttempts; }
    // A dial waits for the link state of the next connection.
    bool DialPending() const { return FDialPending; }
    // The hang-up asked for ends the connection once the link is down.
    bool DisconnectAfterKill() const { return FDisconnectAfterKill; }

private:
    TLoginInputs LoginInputs() const;
    const TStringList& Reply() const { return m_conversation.ReplyLines(); }
    void FollowUp(const std::string& command) { m_conversation.FollowUp(command); }
    // Line 0's error, if any, told to the request or the user before `next` is queued.
    void TellErrorOfLineZero(TLinkRequest* request, const std::string& next);
    // The dial just sent to `connection` waits for its reply.
    void ShowDialWaiting(const std::string& connection);

    TConversation& m_conversation;
    LinkClient& m_link;

    bool FConnectSequence = false;
    int32_t FLinkTimeBase = 0;
    int32_t FLinkSeconds = 0;
    std::string FLinkState;
    int32_t FDialAttempts = 0;
    bool FDialPending = false;
    bool FDisconnectAfterKill = false;
    bool m_listed = false;
};
