// The built ostrel in a StatusNotifierItem tray: a private X server, a private session bus and
// lxqt-panel holding only its status-notifier plugin. A right click on the icon must open the
// program's pop-up menu, and its items must do what they say, disabled ones being skipped.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// In milliseconds, and a limit for one wait at a time: a test that waits in several places can
// take several times this long before it fails.
constexpr int kWait = 30000;
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Runs a short tool to its end and gives what it printed.
QString run(const QProcessEnvironment& environment, const QString& program,
            const QStringList& arguments)
{
    // The exit code and the standard error are not looked at. A tool that cannot start or outlasts
    // kWait gives an empty string, just like one that prints nothing, and the destructor of
    // QProcess then kills it if it still runs.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(kWait))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The first line a starting process prints (a display number, a bus address).
QString firstLine(QProcess& process)
{
    QByteArray out;
    QDeadlineTimer deadline(kWait);
    // The line may arrive in pieces, so they are gathered until a line break is there. The one
    // deadline covers all the pieces together; a process that dripped output could not stretch the
    // wait beyond kWait.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (!process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        out += process.readAllStandardOutput();
    }
    // Without a line break indexOf gives -1 and left(-1) is empty. A line cut off by the deadline
    // therefore counts as no line, which the isEmpty checks of initTestCase catch.
    return QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
}

// Asks first and kills only after kWait. A process that never started is passed over, which
// cleanupTestCase needs when initTestCase has skipped or failed halfway.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kWait)) {
        process.kill();
        process.waitForFinished(kWait);
    }
}

} // namespace

// One X server, one bus and one panel serve all the rows, while each row starts its own ostrel
// against them. The panel needs the other two, so it starts last and stops first.
class TestTrayPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void menuFromThePanel_data();
    void menuFromThePanel();

private:
    QStringList visibleWindows(const QString& name) const;
    QRect windowGeometry(const QString& window) const;
    QStringList registeredItems() const;

    QTemporaryDir m_dir;
    // Complete only after the display number and the bus address are known. The window helpers
    // pass it to xdotool, so they must not be called before that point of initTestCase.
    QProcessEnvironment m_env;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_panel;
    std::unique_ptr<QDBusConnection> m_connection;
    QString m_xdotool;
};

QStringList TestTrayPanel::visibleWindows(const QString& name) const
{
    // xdotool takes the name as a regular expression: "^Ostrel$" asks for the whole title and an
    // empty pattern accepts any. It prints one window id a line, and a call that times out looks
    // the same as no match.
    return run(m_env, m_xdotool, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, name})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect TestTrayPanel::windowGeometry(const QString& window) const
{
    const QString shell = run(m_env, m_xdotool, {u"getwindowgeometry"_s, u"--shell"_s, window});
    // The answer has lines such as WIDTH=1024. A key that does not match gives an empty capture
    // and so 0; a window that has vanished meanwhile thus has height 0 and cannot pass for a menu.
    auto value = [&](const char* key) {
        return QRegularExpression(QStringLiteral("\\b%1=(\\d+)").arg(QLatin1String(key)))
            .match(shell)
            .captured(1)
            .toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

QStringList TestTrayPanel::registeredItems() const
{
    // Reads the property through the standard Properties interface, whose answer is a variant
    // inside the reply, hence value().variant(). A failed call gives an empty list.
    QDBusInterface properties(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), *m_connection);
    const QDBusReply<QDBusVariant> items = properties.call(
        QStringLiteral("Get"), kWatcher, QStringLiteral("RegisteredStatusNotifierItems"));
    return items.isValid() ? items.value().variant().toStringList() : QStringList();
}

void TestTrayPanel::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString panel = QStandardPaths::findExecutable(QStringLiteral("lxqt-panel"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || daemon.isEmpty() || panel.isEmpty() || m_xdotool.isEmpty())
        QSKIP("needs Xvfb, dbus-daemon, lxqt-panel and xdotool (scripts/setup.sh installs them)");
    QVERIFY(m_dir.isValid());

    // A panel with the status-notifier plugin alone, which places the first item at its left
    // end.
    QDir(m_dir.path()).mkpath(QStringLiteral("config/lxqt"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    // A runtime folder has to be open to its owner alone (0700). mkpath leaves the mode to the
    // umask, so it is set afterwards.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QFile conf(m_dir.filePath(QStringLiteral("config/lxqt/panel.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\n__userfile__=true\npanels=panel1\n\n"
                   "[panel1]\nplugins=statusnotifier\nposition=Bottom\npanelSize=32\n"
                   "iconSize=22\nalignment=-1\nwidth=100\nwidth-percent=true\nhidable=false\n\n"
                   "[statusnotifier]\ntype=statusnotifier\n");
    }

    // With -displayfd the server picks a free display number itself and prints it once it is
    // ready, so parallel runs do not collide and firstLine also waits for readiness.
    m_xvfb.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x600x24"_s,
                        u"-nolisten"_s, u"tcp"_s});
    QVERIFY(m_xvfb.waitForStarted(kWait));
    const QString display = firstLine(m_xvfb);
    QVERIFY2(!display.isEmpty(), "Xvfb reported no display");

    // --nofork keeps the daemon a child of this process, so that stop can reach it later.
    m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_bus.waitForStarted(kWait));
    const QString address = firstLine(m_bus);
    QVERIFY2(!address.isEmpty(), "dbus-daemon reported no address");
    m_connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("traypanel")));
    QVERIFY(m_connection->isConnected());

    m_env = QProcessEnvironment::systemEnvironment();
    // These three could come from the caller's desktop or build machine and would turn the started
    // programs away from the private X server, to another platform plugin or a Wayland session.
    m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));

    m_panel.setProcessEnvironment(m_env);
    m_panel.setProcessChannelMode(QProcess::ForwardedChannels);
    m_panel.start(panel, {});
    QVERIFY(m_panel.waitForStarted(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(m_connection->interface()->isServiceRegistered(kWatcher), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(QStringLiteral("^LXQt Panel$")).isEmpty(), kWait);
}

void TestTrayPanel::cleanupTestCase()
{
    stop(m_panel);
    // The object holds a reference to the named connection, and disconnectFromBus closes the link
    // only when no such reference is left.
    m_connection.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("traypanel"));
    stop(m_bus);
    stop(m_xvfb);
}

void TestTrayPanel::menuFromThePanel_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("outcome");
    // The menu, disconnected: Restore, Connect, (Disconnect, Dial, Hangup / Kill disabled),
    // Usage, Exit. The keyboard passes over disabled items.
    QTest::newRow("first item restores the window") << "Down Return"
                                                    << "shown";
    QTest::newRow("second item connects") << "Down Down Return"
                                          << "connected";
    // The enabled items are Restore, Connect, Usage and Exit, so four steps reach Exit. Were
    // disabled items counted, the fourth would be Dial and the program would not end.
    QTest::newRow("fourth enabled item is Exit") << "Down Down Down Down Return"
                                                 << "exited";
    QTest::newRow("last item is Exit") << "Up Return"
                                       << "exited";
}

void TestTrayPanel::menuFromThePanel()
{
    QFETCH(QString, keys);
    QFETCH(QString, outcome);

    // Plays the dial server without answering: that a connection arrives is all the "connected"
    // row looks at. It listens on a free port, so the settings file is written anew for each row.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString ini = m_dir.filePath(QStringLiteral("ostrel.ini"));
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[MAIN]\nServer=127.0.0.1\nPort=" + QByteArray::number(server.serverPort()) +
                   "\n[USER]\nAutoConnect=0\nStartMinimized=1\n");
    }

    const QStringList before = registeredItems();
    QProcess ostrel;
    ostrel.setProcessEnvironment(m_env);
    ostrel.setProcessChannelMode(QProcess::ForwardedChannels);
    ostrel.start(
        QStringLiteral(OSTREL_BINARY),
        {u"/s"_s, u"127.0.0.1"_s, u"/p"_s, QString::number(server.serverPort()), u"/f"_s, ini});
    QVERIFY(ostrel.waitForStarted(kWait));
    // A failing QVERIFY returns from the function at once; the guard still ends ostrel then,
    // before the QProcess itself is destroyed.
    auto cleanup = qScopeGuard([&] { stop(ostrel); });
    QTRY_VERIFY_WITH_TIMEOUT(registeredItems().size() > before.size(), kWait);
    QVERIFY(visibleWindows(QStringLiteral("^Ostrel$")).isEmpty());

    // The panel's first item sits at its left end; the panel builds the button a moment after
    // the item registers, so the click is repeated until a menu window appears.
    const QString panelWindow = visibleWindows(QStringLiteral("^LXQt Panel$")).value(0);
    const QRect panel = windowGeometry(panelWindow);
    // Half the panel's height in from its top left corner is the middle of a square button there:
    // a panel at (0, 568) with height 32 gives (16, 584).
    const QPoint icon = panel.topLeft() + QPoint(panel.height() / 2, panel.height() / 2);
    // The menu is the window that appears, taller than a tool tip.
    const QStringList windowsBefore = visibleWindows(QString());
    QStringList menus;
    auto menuOpened = [&] {
        for (const QString& window : visibleWindows(QString())) {
            if (!windowsBefore.contains(window) && windowGeometry(window).height() > 60)
                menus << window;
        }
        return !menus.isEmpty();
    };
    // Up to 15 clicks with two seconds of waiting after each. The loop ends at the first menu
    // found, since another click could close it again.
    for (int attempt = 0; attempt < 15 && menus.isEmpty(); ++attempt) {
        run(m_env, m_xdotool,
            {u"mousemove"_s, QString::number(icon.x()), QString::number(icon.y()), u"click"_s,
             u"3"_s});
        if (QTest::qWaitFor(menuOpened, 2000))
            break;
    }
    QVERIFY2(!menus.isEmpty(), "no menu opened on the icon");

    QStringList keyArguments{u"key"_s, u"--delay"_s, u"100"_s};
    keyArguments += keys.split(QLatin1Char(' '));
    run(m_env, m_xdotool, keyArguments);

    if (outcome == QLatin1String("shown")) {
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(QStringLiteral("^Ostrel$")).isEmpty(), kWait);
    } else if (outcome == QLatin1String("connected")) {
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), kWait);
        QVERIFY(visibleWindows(QStringLiteral("^Ostrel$")).isEmpty());
    } else {
        // waitForFinished is false for a process already known to have ended. No event loop runs
        // between the keys and this line, so even a quick exit is still noticed here and not
        // before.
        QVERIFY(ostrel.waitForFinished(kWait));
        QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ostrel.exitCode(), 0);
    }
}

QTEST_MAIN(TestTrayPanel)
#include "test_traypanel.moc"
