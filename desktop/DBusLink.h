#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class LinkClient;
class TReconnect;

// The link on the session bus: the service org.ostrel.Ostrel with the object /org/ostrel/Ostrel
// and the interface of the same name (resources/org.ostrel.Ostrel.xml). Its properties follow
// the link and announce their changes with PropertiesChanged; its methods act as the window's
// buttons do. Without a bus nothing is registered.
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

public:
    static constexpr const char* kService = "org.ostrel.Ostrel";
    static constexpr const char* kPath = "/org/ostrel/Ostrel";

    TDBusLink(LinkClient& link, TReconnect* reconnect, QObject* parent = nullptr);
    ~TDBusLink() override;
    TDBusLink(const TDBusLink&) = delete;
    TDBusLink& operator=(const TDBusLink&) = delete;

    // Registers the object and the name; false when there is no bus or the name is taken.
    bool Register(QDBusConnection connection);

    QString Server() const;
    QString Link() const;
    QString Connection() const;
    QString Speed() const;
    int OnlineSeconds() const;
    QStringList Connections() const;
    bool DialLocked() const;
    bool HangUpLocked() const;

public slots:
    Q_SCRIPTABLE void Connect();
    Q_SCRIPTABLE void Disconnect();
    Q_SCRIPTABLE void Dial(const QString& name);
    Q_SCRIPTABLE void HangUp();
    Q_SCRIPTABLE void Show();

signals:
    // Show was called: the window comes forward.
    void ShowRequested();

private:
    QVariantMap Snapshot() const;
    void Announce();

    LinkClient& m_link;
    TReconnect* m_reconnect;
    QDBusConnection m_connection;
    bool m_registered = false;
    QVariantMap m_last;
    bool m_pending = false;
};
