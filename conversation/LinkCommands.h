#pragma once

#include <QJsonObject>
#include <QObject>

class LinkClient;
class TInstanceRequest;
class TReconnect;
class TSingleInstance;

// The link's state as the command line and status-bar modules read it: "server", "link" (up,
// down, not connected, connecting, dialing, reconnecting), "connection", "speed", "online"
// (hh:mm:ss, empty when not known), "onlineSeconds" (-1 when not known), "locks" {"dial",
// "hangUp"}, and "reconnectIn" (seconds) while a reconnect waits.
QJsonObject LinkStatus(const LinkClient& link, const TReconnect* reconnect = nullptr);

// Answers the requests of `ostrel --status` and the other commands on the single-instance
// socket from the link: a view of the link like the window, acting through the same slots, so
// that locks, prompts, redials and error reports work as when the buttons are pressed. What a
// box would show is also printed by the client.
class TLinkCommands final : public QObject
{
    Q_OBJECT
public:
    TLinkCommands(LinkClient& link, TSingleInstance& instance, TReconnect* reconnect = nullptr,
                  QObject* parent = nullptr);
    TLinkCommands(const TLinkCommands&) = delete;
    TLinkCommands& operator=(const TLinkCommands&) = delete;

    // The boxes are told by their view before each opens (AnnounceBox), rather than heard of
    // from the link, whose signal reaches this only after a modal box has closed.
    void TakeBoxAnnouncements();

public slots:
    void AnnounceBox(bool error, const QString& text);

signals:
    void BoxAnnounced(bool error, const QString& text);

private:
    void Serve(TInstanceRequest* request);
    void Watch(TInstanceRequest* request);
    void Connect(TInstanceRequest* request);
    void Disconnect(TInstanceRequest* request);
    void Dial(TInstanceRequest* request, const QString& name);
    void HangUp(TInstanceRequest* request);
    // Box texts go to the client while the request runs.
    void PrintBoxes(TInstanceRequest* request);
    void FinishWhenConnectFails(TInstanceRequest* request);

    LinkClient& m_link;
    TReconnect* m_reconnect;
    QMetaObject::Connection m_errors;
    QMetaObject::Connection m_information;
};
