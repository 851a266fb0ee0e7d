/*
 * Sends each message to the notification service as an asynchronous call and keeps the id from the
 * reply, which the next call passes on so that the new message replaces the old one. The
 * constructor asks once whether the server reads markup in the body; that answer decides whether
 * Notify escapes the text. Both replies come through the event loop.
 */
#include "DBusNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>

namespace {

// The icon's pixels as the notification's "image-data" hint, for servers that cannot find the
// program's icon by name (a build that is not installed).
struct NotificationImage
{
    // The order and types of the fields are those of the "image-data" structure, (iiibiiay). The
    // defaults describe four channels of 8 bits, which fits the RGBA8888 pixels Notify fills in.
    int Width = 0;
    int Height = 0;
    int RowStride = 0;
    bool HasAlpha = true;
    int BitsPerSample = 8;
    int Channels = 4;
    QByteArray Data;
};

// The order written here makes the D-Bus signature, and the reading operator below must follow it
// field by field.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.Width << image.Height << image.RowStride << image.HasAlpha
             << image.BitsPerSample << image.Channels << image.Data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.Width >> image.Height >> image.RowStride >> image.HasAlpha >>
        image.BitsPerSample >> image.Channels >> image.Data;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

DBusNotifier::DBusNotifier(const QDBusConnection& connection, const QString& title,
                           const QIcon& icon, QObject* parent)
    : QObject(parent), m_connection(connection), m_title(title), m_icon(icon)
{
    // Needed before an image inside a QVariant can be put into a message.
    qDBusRegisterMetaType<NotificationImage>();
    if (!m_connection.isConnected())
        return;
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(capabilities), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QStringList> reply = *call;
                // A failed reply leaves m_markup at true, so the text goes on being escaped.
                if (reply.isValid())
                    m_markup = reply.value().contains(QStringLiteral("body-markup"));
                m_capabilitiesKnown = true;
                call->deleteLater();
            });
}

void DBusNotifier::Notify(const QString& body)
{
    if (!m_connection.isConnected())
        return;
    // The arguments follow the order of the service's Notify method: program name, id to replace
    // (0 for a new one), icon name, title, body, actions, hints and timeout. The timeout of -1
    // leaves the duration to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.ostrel.Ostrel"));
    // RGBA8888 has the same byte order on every machine. An icon without a picture gives a null
    // image, and the hint is left out.
    const QImage pixels = m_icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (!pixels.isNull()) {
        NotificationImage image;
        image.Width = pixels.width();
        image.Height = pixels.height();
        // The size in bytes of one row, padding included: 192 for 48 pixels of 4 bytes.
        image.RowStride = static_cast<int>(pixels.bytesPerLine());
        image.Data = QByteArray(reinterpret_cast<const char*>(pixels.constBits()),
                                static_cast<qsizetype>(pixels.sizeInBytes()));
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
    }
    // Servers that show markup in the body get the text escaped, so that it stays literal.
    call << m_title << m_lastId << QStringLiteral("ostrel") << m_title
         << (m_markup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DBusNotifier::replied);
}

void DBusNotifier::replied(QDBusPendingCallWatcher* call)
{
    const QDBusPendingReply<uint> reply = *call;
    // After a failed call the earlier id stays the one to replace.
    if (reply.isValid())
        m_lastId = reply.value();
    call->deleteLater();
}
