#pragma once

#include "conversation/LinkClient.h"

#include <QJsonObject>
#include <QObject>

class TInstanceRequest;
class TSingleInstance;

// The link's state as the command line and status-bar modules read it: "server", "link" (up,
// down, not connected, connecting, logging in, dialing, reconnecting), "connection", "speed",
// "online" (hh:mm:ss, empty when not known), "onlineSeconds" (-1 when not known), "locks"
// {"dial", "hangUp"}, and "reconnectIn" (seconds) while a reconnect waits.
QJsonObject LinkStatus(const TLinkSnapshot& snapshot);

// The command line's exit status for a request's outcome.
int ExitStatus(const TRequestResult& result);

// Answers the requests of `ostrel --status` and the other commands on the single-instance
// socket: each becomes a request to the link, whose outcome (and what a box would have said)
// goes back to the client. Nothing here decides what may be done; the link does.
class TLinkCommands final : public QObject
{
    Q_OBJECT
public:
    TLinkCommands(LinkClient& link, TSingleInstance& instance, QObject* parent = nullptr);
    TLinkCommands(const TLinkCommands&) = delete;
    TLinkCommands& operator=(const TLinkCommands&) = delete;

private:
    void Serve(TInstanceRequest* request);
    void Watch(TInstanceRequest* request);
    void Run(TInstanceRequest* instanceRequest, TRequestKind kind, const QString& name);

    LinkClient& m_link;
};
