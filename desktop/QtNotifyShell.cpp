#include "QtNotifyShell.h"

#include "PlainText.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTextDocument>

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

QtNotifyShell::QtNotifyShell(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { sessionEnding(); });
    }
}

QtNotifyShell::~QtNotifyShell() = default;

bool QtNotifyShell::Shell_NotifyIcon(NotifyIconMessage message, const TNotifyIconData& data)
{
    switch (message) {
    case NotifyIconMessage::NIM_ADD:
        if (m_icon)
            return false;
        m_statusNotifier = statusNotifierHostPresent();
        m_showable = isX11() || QSystemTrayIcon::isSystemTrayAvailable();
        m_icon = std::make_unique<QSystemTrayIcon>();
        // An XEmbed tray reports the context request, and the program opens the menu itself
        // only while it is hidden; Qt would open a menu set here on every right click.
        if (m_statusNotifier && m_menu)
            m_icon->setContextMenu(m_menu);
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &QtNotifyShell::activated);
        [[fallthrough]];
    case NotifyIconMessage::NIM_MODIFY:
        if (!m_icon)
            return false;
        m_window = data.hWnd;
        m_callbackMessage = (data.uFlags & NIF_MESSAGE) ? data.uCallbackMessage : 0;
        if (data.uFlags & NIF_ICON)
            m_icon->setIcon(data.hIcon);
        m_icon->setToolTip((data.uFlags & NIF_TIP)
                               ? PlainToolTip(QString::fromLocal8Bit(data.szTip.c_str()))
                               : QString());
        // Shown even without a notification area: on X11 the icon appears when one starts
        // later. Elsewhere Qt can place it only in a status-notifier host that is there now,
        // and its fallback would listen for an X11 tray signal that does not exist there.
        if (m_showable)
            m_icon->show();
        return true;
    case NotifyIconMessage::NIM_DELETE:
        if (!m_icon)
            return false;
        m_icon.reset();
        m_window = nullptr;
        return true;
    }
    return false;
}

bool QtNotifyShell::IsTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtNotifyShell::ExportMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_icon && m_statusNotifier)
        m_icon->setContextMenu(menu);
}

QPoint QtNotifyShell::CursorPos() const
{
    return QCursor::pos();
}

Qt::KeyboardModifiers QtNotifyShell::KeyboardModifiers() const
{
    return QGuiApplication::queryKeyboardModifiers();
}

void QtNotifyShell::activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        deliver(WM_LBUTTONDOWN);
        deliver(WM_LBUTTONUP);
        if (m_statusNotifier)
            deliver(WM_LBUTTONDBLCLK);
        break;
    case QSystemTrayIcon::DoubleClick:
        deliver(WM_LBUTTONDBLCLK);
        break;
    case QSystemTrayIcon::Context:
        deliver(WM_RBUTTONDOWN);
        deliver(WM_RBUTTONUP);
        break;
    case QSystemTrayIcon::MiddleClick:
        deliver(WM_MBUTTONDOWN);
        deliver(WM_MBUTTONUP);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void QtNotifyShell::deliver(uint32_t mouseMessage)
{
    // The window may be released by the handler of an earlier message of the same activation.
    if (!m_window || !m_window->WndProc || m_callbackMessage == 0)
        return;
    TMessage message{m_callbackMessage, 0, static_cast<intptr_t>(mouseMessage), 0};
    m_window->WndProc(message);
}

void QtNotifyShell::sessionEnding()
{
    if (!m_window || !m_window->WndProc)
        return;
    TMessage query{WM_QUERYENDSESSION, 0, 0, 0};
    m_window->WndProc(query);
    if (!m_window || !m_window->WndProc)
        return;
    TMessage end{WM_ENDSESSION, 1, 0, 0};
    m_window->WndProc(end);
}
