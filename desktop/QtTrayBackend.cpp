#include "QtTrayBackend.h"

#include "PlainText.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {

// A StatusNotifierItem host is on the session bus, so Qt puts the icon there rather than into
// an XEmbed tray.
bool statusNotifierHostPresent()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    auto* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(watcher))
        return false;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.freedesktop.DBus.Properties"),
                              QDBusConnection::sessionBus());
    const QDBusReply<QDBusVariant> registered = properties.call(
        QStringLiteral("Get"), watcher, QStringLiteral("IsStatusNotifierHostRegistered"));
    return registered.isValid() && registered.value().variant().toBool();
}

bool isX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

QtTrayBackend::QtTrayBackend(QObject* parent) : ITrayBackend(parent) {}

QtTrayBackend::~QtTrayBackend() = default;

bool QtTrayBackend::Add(const QIcon& icon, const QString& toolTip)
{
    if (m_icon)
        return false;
    m_statusNotifier = statusNotifierHostPresent();
    m_icon = std::make_unique<QSystemTrayIcon>();
    // An XEmbed tray reports the context activation, and the program opens the menu itself
    // only while it is hidden; Qt would open a menu set here on every right click.
    if (m_statusNotifier && m_menu)
        m_icon->setContextMenu(m_menu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &ITrayBackend::activated);
    m_icon->setIcon(icon);
    m_icon->setToolTip(PlainToolTip(toolTip));
    // Shown even without a notification area: on X11 the icon appears when one starts later.
    // Elsewhere Qt can place it only in a status-notifier host that is there now, and its
    // fallback would listen for an X11 tray signal that does not exist there.
    if (isX11() || QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
    return true;
}

void QtTrayBackend::Remove()
{
    m_icon.reset();
}

void QtTrayBackend::SetIcon(const QIcon& icon)
{
    if (m_icon)
        m_icon->setIcon(icon);
}

void QtTrayBackend::SetToolTip(const QString& toolTip)
{
    if (m_icon)
        m_icon->setToolTip(PlainToolTip(toolTip));
}

void QtTrayBackend::SetMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_icon && m_statusNotifier)
        m_icon->setContextMenu(menu);
}

bool QtTrayBackend::IsTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QPoint QtTrayBackend::CursorPos() const
{
    return QCursor::pos();
}
