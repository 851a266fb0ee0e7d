/*
 * Switches the program's start at login by writing or deleting one file, whose path is settled
 * when the object is built. No on/off flag is held in memory: IsOn parses the file at every call,
 * so an edit made by the user or another program counts at once. SetOn writes what EntryText
 * gives.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kEntryName = QStringLiteral("org.ostrel.Ostrel.desktop");
// An entry larger than this is none of ours.
constexpr qint64 kMaxEntry = 64 * 1024;

bool isTrue(const QByteArray& value)
{
    return value.trimmed() == "true";
}

} // namespace

TAutostart::TAutostart(QString folder)
{
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/autostart");
    m_path = folder + QLatin1Char('/') + kEntryName;
}

QByteArray TAutostart::EntryText()
{
    // The entry the package installs, compiled in, so that it is the same in a build tree.
    QFile entry(QStringLiteral(":/autostart/") + kEntryName);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = entry.readAll();
    // Without this line break the key added below would run on from the entry's last line. The key
    // falls into whichever group ends the entry.
    if (!text.endsWith('\n'))
        text += '\n';
    // Start Minimized, when it is on, makes the start at login go to the notification area.
    return text + "X-GNOME-Autostart-enabled=true\n";
}

bool TAutostart::IsOn() const
{
    QFile entry(m_path);
    if (!entry.open(QIODevice::ReadOnly) || entry.size() > kMaxEntry)
        return false;
    bool inEntry = false;
    // An entry with no disabling key is on, and once a line has turned it off no later line turns
    // it back on.
    bool on = true;
    for (const QByteArray& raw : entry.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Only this group counts: "Hidden=true" below "[Desktop Action New]" is passed over.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1);
        if (key == "Hidden" && isTrue(value))
            on = false;
        if (key == "X-GNOME-Autostart-enabled" && value.trimmed() == "false")
            on = false;
    }
    return on;
}

bool TAutostart::SetOn(bool on, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!on) {
        // exists() follows links and is false for a dangling one, so the link itself is asked
        // about too and gets removed.
        if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
            return true;
        if (!QFile::remove(m_path))
            return failed(QStringLiteral("Unable to remove %1").arg(m_path));
        return true;
    }
    const QByteArray text = EntryText();
    if (text.isEmpty())
        return failed(QStringLiteral("The program's desktop entry is missing."));
    if (!QDir().mkpath(QFileInfo(m_path).path()))
        return failed(QStringLiteral("Unable to create %1").arg(QFileInfo(m_path).path()));
    // The text goes to a temporary file that takes the entry's place at commit(), so a failed or
    // short write leaves the old entry as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return failed(QStringLiteral("Unable to write to %1").arg(m_path));
    return true;
}
