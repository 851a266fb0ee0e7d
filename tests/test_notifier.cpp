// Desktop notifications over D-Bus, against a small notification service on a private session
// bus that this test starts.
#include "desktop/DBusNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Starts one private bus daemon for the whole run and gives each test two new connections to it,
// one for the fake service and one for the notifier. A notification crosses the bus and ends up in
// the service's list of calls, which the tests then inspect. Calls and replies arrive through the
// event loop, so results are waited for rather than read at once. A test chooses when the service
// appears by calling serve(), and sets what the service should answer before that.
constexpr int kWait = 30000;

// The notification service: records each call and answers with ids from 41 on.
class FakeNotifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Notify fills this by position, so the fields must keep the order of the list there. The
    // actions are left out.
    struct Call
    {
        QString AppName;
        uint ReplacesId = 0;
        QString AppIcon;
        QString Summary;
        QString Body;
        QVariantMap Hints;
        int Timeout = 0;
    };
    std::vector<Call> Calls;
    QStringList Capabilities{QStringLiteral("body")};

public slots:
    QStringList GetCapabilities() { return Capabilities; }
    // The parameter types and their order form the D-Bus signature of the exported method; with
    // another signature the notifier's call would no longer find this slot.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(actions);
        Calls.push_back({appName, replacesId, appIcon, summary, body, hints, timeout});
        // The call is already recorded here, so the first one returns 40 + 1 = 41 and the second
        // 42. No id is 0, which stands for "replaces nothing".
        return 40 + static_cast<uint>(Calls.size());
    }
};

} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void eachReplacesThePrevious();
    void textStaysLiteral_data();
    void textStaysLiteral();
    void withoutAService();
    void withoutABus();

private:
    void serve();

    QProcess m_bus;
    QString m_address;
    // Held by pointer because a QDBusConnection cannot be made without a name, and each test gets
    // new ones.
    std::unique_ptr<QDBusConnection> m_server;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<FakeNotifications> m_service;
    QIcon m_icon;
};

void TestNotifier::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // A skip in initTestCase skips all the tests, and cleanupTestCase then finds a process that
    // never started.
    if (daemon.isEmpty())
        QSKIP("needs dbus-daemon");
    // Without forking, the daemon stays this process's child, so terminate() reaches it. The
    // address goes to standard output, where readLine() picks it up.
    m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_bus.waitForStarted(kWait));
    // Waits for a complete line, so that half an address is never read.
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), kWait);
    m_address = QString::fromLocal8Bit(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    QPixmap pixels(16, 16);
    pixels.fill(Qt::red);
    m_icon = QIcon(pixels);
}

void TestNotifier::cleanupTestCase()
{
    if (m_bus.state() == QProcess::NotRunning)
        return;
    m_bus.terminate();
    QVERIFY(m_bus.waitForFinished(kWait));
}

void TestNotifier::init()
{
    // Qt keeps connections by name and would hand back the old one for a name in use. The count
    // runs on through all tests and data rows: server1 and client1, then server2 and client2.
    static int serial = 0;
    ++serial;
    const QString server = QStringLiteral("server%1").arg(serial);
    const QString client = QStringLiteral("client%1").arg(serial);
    m_server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, server));
    m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, client));
    QVERIFY(m_server->isConnected());
    QVERIFY(m_client->isConnected());
    // A new object for each test starts with no calls, so ids begin at 41 again. It is not on the
    // bus until serve() is called.
    m_service = std::make_unique<FakeNotifications>();
}

void TestNotifier::cleanup()
{
    // The daemon outlives the test, so the service name is given up here for the next test to
    // claim. The connection names are read from the objects, which is why the pointers are reset
    // last.
    if (m_server) {
        m_server->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_server->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_server->name());
        QDBusConnection::disconnectFromBus(m_client->name());
    }
    m_server.reset();
    m_client.reset();
    m_service.reset();
}

void TestNotifier::serve()
{
    // The object is registered before the name, so whoever sees the name also finds the object
    // behind it.
    QVERIFY(m_server->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                     m_service.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(m_server->registerService(QStringLiteral("org.freedesktop.Notifications")));
    // Asked over the client's connection, because that is the side the notifier will call from.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_client->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")),
        kWait);
}

void TestNotifier::eachReplacesThePrevious()
{
    serve();
    DBusNotifier notifier(*m_client, QStringLiteral("Ostrel"), m_icon);
    notifier.Notify(QStringLiteral("Link up via Office ISDN"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Calls.size(), size_t{1}, kWait);
    // This reference is good only until the next call is recorded, since a growing vector may move
    // its elements. After the second Notify the list is indexed afresh.
    const auto& first = m_service->Calls[0];
    QCOMPARE(first.AppName, QStringLiteral("Ostrel"));
    QCOMPARE(first.Summary, QStringLiteral("Ostrel"));
    QCOMPARE(first.Body, QStringLiteral("Link up via Office ISDN"));
    QCOMPARE(first.AppIcon, QStringLiteral("ostrel"));
    QCOMPARE(first.ReplacesId, 0u);
    // A timeout of -1 leaves the time on screen to the notification server.
    QCOMPARE(first.Timeout, -1);
    QCOMPARE(first.Hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.ostrel.Ostrel"));
    QVERIFY(first.Hints.contains(QStringLiteral("image-data")));

    // The id comes back with the reply; the next notification replaces that one.
    QTRY_COMPARE_WITH_TIMEOUT(notifier.LastId(), 41u, kWait);
    notifier.Notify(QStringLiteral("Link down"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Calls.size(), size_t{2}, kWait);
    QCOMPARE(m_service->Calls[1].Body, QStringLiteral("Link down"));
    QCOMPARE(m_service->Calls[1].ReplacesId, 41u);
}

void TestNotifier::textStaysLiteral_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("shown");
    const QString text = QStringLiteral("Dial failed: ERROR <b>17</b> & more");
    // A server with body-markup would read the angle brackets as a tag, so they and the ampersand
    // must arrive escaped. A server without it would show the escapes themselves, so the next row
    // expects the text unchanged.
    QTest::newRow("server shows markup")
        << QStringList{u"body"_s, u"body-markup"_s}
        << QStringLiteral("Dial failed: ERROR &lt;b&gt;17&lt;/b&gt; &amp; more");
    QTest::newRow("server shows plain text") << QStringList{u"body"_s} << text;
}

void TestNotifier::textStaysLiteral()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, shown);
    // Must come before the notifier is made: it asks only once, and a later change would go
    // unnoticed.
    m_service->Capabilities = capabilities;
    serve();
    DBusNotifier notifier(*m_client, QStringLiteral("Ostrel"), m_icon);
    // The capabilities are asked once, without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(notifier.CapabilitiesKnown(), kWait);
    notifier.Notify(QStringLiteral("Dial failed: ERROR <b>17</b> & more"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Calls.size(), size_t{1}, kWait);
    QCOMPARE(m_service->Calls[0].Body, shown);
}

void TestNotifier::withoutAService()
{
    // Nothing answers: the calls fail quietly and remember no id.
    DBusNotifier notifier(*m_client, QStringLiteral("Ostrel"), m_icon);
    notifier.Notify(QStringLiteral("Link down"));
    notifier.Notify(QStringLiteral("Link up via Office ISDN"));
    // The answer counts as known even when the request failed. Only then does the service appear,
    // so the notifier has met a bus without one.
    QTRY_VERIFY_WITH_TIMEOUT(notifier.CapabilitiesKnown(), kWait);
    serve();
    notifier.Notify(QStringLiteral("Link down"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->Calls.size(), size_t{1}, kWait);
    // An id of 0 shows that the two failed calls left nothing behind to replace.
    QCOMPARE(m_service->Calls[0].ReplacesId, 0u);
}

void TestNotifier::withoutABus()
{
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus"));
    QVERIFY(!none.isConnected());
    // Nothing is compared afterwards: the test passes if making the notifier and calling Notify
    // both return on a connection that was never established.
    DBusNotifier notifier(none, QStringLiteral("Ostrel"), m_icon);
    notifier.Notify(QStringLiteral("Link down"));
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

// The full macro is needed, as the QPixmap behind the icon requires a GUI application object.
QTEST_MAIN(TestNotifier)
#include "test_notifier.moc"
