#pragma once

#include "conversation/LinkClient.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The link on the session bus: the service org.ostrel.Ostrel with the object /org/ostrel/Ostrel
// and the interface of the same name (resources/org.ostrel.Ostrel.xml). Its properties are the
// link's snapshot and announce their changes with PropertiesChanged; its methods are requests
// to the link, answered when their outcome is known. Without a bus nothing is registered.
// Seconds by connection name, "a{sx}" on the bus.
using TUsageSecondsMap = QMap<QString, qlonglong>;

class TDBusLink final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ostrel.Ostrel")
    Q_PROPERTY(QString Server READ Server)
    Q_PROPERTY(QString Link READ Link)
    Q_PROPERTY(QString Connection READ Connection)
    Q_PROPERTY(QString Speed READ Speed)
    Q_PROPERTY(int OnlineSeconds READ OnlineSeconds)
    Q_PROPERTY(QStringList Connections READ Connections)
    Q_PROPERTY(bool DialLocked READ DialLocked)
    Q_PROPERTY(bool HangUpLocked READ HangUpLocked)
    Q_PROPERTY(TUsageSecondsMap UsageMonthSeconds READ UsageMonthSeconds)

public:
    static constexpr const char* kService = "org.ostrel.Ostrel";
    static constexpr const char* kPath = "/org/ostrel/Ostrel";

    explicit TDBusLink(LinkClient& link, QObject* parent = nullptr);
    ~TDBusLink() override;
    TDBusLink(const TDBusLink&) = delete;
    TDBusLink& operator=(const TDBusLink&) = delete;

    // Registers the object and the name; false when there is no bus or the name is taken.
    bool Register(QDBusConnection connection);

    // Server text escaped as everywhere Ostrel prints it: no control, bidi or line-break
    // character, and no NUL to cut a string short.
    QString Server() const;
    QString Link() const;
    QString Connection() const;
    QString Speed() const;
    int OnlineSeconds() const;
    QStringList Connections() const;
    bool DialLocked() const;
    bool HangUpLocked() const;
    // The billing month's time online per connection, from the usage history.
    TUsageSecondsMap UsageMonthSeconds() const { return m_monthSeconds; }
    // Takes the month's figures; a change is announced with PropertiesChanged.
    void SetUsageMonthSeconds(const TUsageSecondsMap& seconds);

    // What a call from the bus is answered with once its request has ended: a plain reply for
    // success, otherwise the outcome's error name and its text, escaped.
    static QDBusMessage Reply(const QDBusMessage& call, const TRequestResult& result);

public slots:
    Q_SCRIPTABLE void Connect();
    Q_SCRIPTABLE void Disconnect();
    Q_SCRIPTABLE void Dial(const QString& name);
    Q_SCRIPTABLE void HangUp();
    Q_SCRIPTABLE void Show();

signals:
    // Show was called: the window comes forward.
    void ShowRequested();
    Q_SCRIPTABLE void DialEnded(bool up, const QString& text);

private:
    static QVariantMap Properties(const TLinkSnapshot& snapshot);
    void Announce(const TLinkSnapshot& snapshot);
    void SendChanged(const QVariantMap& changed);
    // Hands the call to the link as a request and replies when it ends.
    void Run(TRequestKind kind, const QString& name = {});

    LinkClient& m_link;
    QDBusConnection m_connection;
    bool m_registered = false;
    QVariantMap m_last;
    TUsageSecondsMap m_monthSeconds;
};
