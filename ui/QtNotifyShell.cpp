/*
 * Carries tray icon requests in the Win32 manner out on a QSystemTrayIcon, and turns what Qt
 * reports back into window messages. An add or modify request records the target window and its
 * callback message; later icon activations and the session's end go to that window's WndProc. A
 * delete request forgets the window, so nothing is delivered until the next add.
 */
#include "QtNotifyShell.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTextDocument>

namespace {

// Trays that speak StatusNotifierItem report no double-click; their primary activation is the
// user's request to restore.
bool statusNotifierHostPresent()
{
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

QString PlainToolTip(const QString& text)
{
    // Text Qt could take for markup is escaped, so "<b>x</b>" shows its tags literally; the pre
    // style keeps its line breaks and spaces.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QtNotifyShell::QtNotifyShell(QObject* parent) : QObject(parent)
{
    // Without a QGuiApplication at construction nothing is connected, and the window never hears
    // of the session's end.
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
        // A second add fails and leaves the present icon, window and callback message as they
        // were.
        if (m_icon)
            return false;
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &QtNotifyShell::activated);
        [[fallthrough]];
    case NotifyIconMessage::NIM_MODIFY:
        if (!m_icon)
            return false;
        m_window = data.hWnd;
        // Each request replaces the callback message and the tip, so leaving out their flags
        // clears them; leaving out NIF_ICON keeps the picture.
        m_callbackMessage = (data.uFlags & NIF_MESSAGE) ? data.uCallbackMessage : 0;
        if (data.uFlags & NIF_ICON)
            m_icon->setIcon(data.hIcon);
        m_icon->setToolTip((data.uFlags & NIF_TIP)
                               ? PlainToolTip(QString::fromLocal8Bit(data.szTip.c_str()))
                               : QString());
        // Shown even without a notification area: the icon appears when one starts later.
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
        // The double-click follows the down and up pair, so one click sends three messages here
        // and two elsewhere.
        if (statusNotifierHostPresent())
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
    // The mouse message travels as the last parameter, under the callback message's number.
    TMessage message{m_callbackMessage, 0, static_cast<intptr_t>(mouseMessage), 0};
    m_window->WndProc(message);
}

void QtNotifyShell::sessionEnding()
{
    if (!m_window || !m_window->WndProc)
        return;
    TMessage query{WM_QUERYENDSESSION, 0, 0, 0};
    m_window->WndProc(query);
    // The query's handler may have deleted the icon, which clears m_window. Its answer is not
    // read: the end message follows with 1 regardless.
    if (!m_window || !m_window->WndProc)
        return;
    TMessage end{WM_ENDSESSION, 1, 0, 0};
    m_window->WndProc(end);
}
