/*
 * Derives a status bar's text, style class and tooltip from a link's status object and can insert
 * them into it. Strings meant for display pass through one helper that escapes them and bounds
 * their length. The class is instead matched against a fixed list of words, so an unexpected state
 * cannot reach a stylesheet. Nothing is kept between calls.
 */
#include "StatusBar.h"

#include "LogText.h"

#include <QStringList>

namespace {

// A missing key or a value that is not a string gives an empty result, which the callers take as
// absent.
QString field(const QJsonObject& status, const char* key)
{
    const QString value = status.value(QLatin1String(key)).toString();
    if (value.isEmpty())
        return value;
    // The log's rule: nothing that ends, breaks or reorders a line gets through.
    return QString::fromStdString(LogMessageText(value.toStdString()));
}

} // namespace

QString StatusBarClass(const QJsonObject& status)
{
    QString word = status.value(QLatin1String("link")).toString();
    // The login is a part of connecting, for a bar.
    if (word == QLatin1String("logging in"))
        return QStringLiteral("connecting");
    // A class name cannot hold a blank: "not connected" becomes "not-connected", which the list
    // below knows.
    word.replace(QLatin1Char(' '), QLatin1Char('-'));
    for (const char* known :
         {"up", "down", "not-connected", "connecting", "dialing", "reconnecting"}) {
        if (word == QLatin1String(known))
            return word;
    }
    // A state this build does not know is no state a stylesheet could style.
    return QStringLiteral("not-connected");
}

QString StatusBarText(const QJsonObject& status)
{
    QString text = field(status, "link");
    if (text.isEmpty())
        text = QStringLiteral("not connected");
    const QString connection = field(status, "connection");
    if (!connection.isEmpty())
        text += QStringLiteral(": ") + connection;
    return text;
}

QString StatusBarTooltip(const QJsonObject& status)
{
    QString link = field(status, "link");
    if (link.isEmpty())
        link = QStringLiteral("not connected");
    QStringList lines{QStringLiteral("Ostrel: ") + link};
    const struct
    {
        const char* Key;
        const char* Label;
    } rows[] = {{"server", "Server: "},
                {"connection", "Connection: "},
                {"speed", "Speed: "},
                {"online", "Online: "}};
    for (const auto& row : rows) {
        const QString value = field(status, row.Key);
        if (!value.isEmpty())
            lines << QLatin1String(row.Label) + value;
    }
    const QJsonValue retry = status.value(QLatin1String("reconnectIn"));
    // A missing or non-numeric value adds no line, while 0 still gives "Reconnecting in 0 s".
    if (retry.isDouble())
        lines << QStringLiteral("Reconnecting in %1 s").arg(retry.toInt());
    return lines.join(QLatin1Char('\n'));
}

void AddStatusBarFields(QJsonObject& status)
{
    // None of the three inserted keys is read by these functions, so a repeated call simply
    // replaces the earlier values.
    const QString text = StatusBarText(status);
    const QString barClass = StatusBarClass(status);
    const QString tooltip = StatusBarTooltip(status);
    status.insert(QStringLiteral("text"), text);
    status.insert(QStringLiteral("class"), barClass);
    status.insert(QStringLiteral("tooltip"), tooltip);
}
