#include "Resources.h"

#include "common/Text.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

namespace {

// The resource's files as one face of the icon: its image, the double-size one for
// high-density screens, and those made for the sizes a panel draws a tray icon at.
void addResource(QIcon& icon, const std::string& name, QIcon::Mode mode, QIcon::State state)
{
    QString base = ToQ(name).toLower();
    if (base == QLatin1String("mainicon"))
        base = QStringLiteral("ostrel");
    const QString path = QStringLiteral(":/icons/") + base;
    for (const char* suffix : {".png", "@2x.png", "-16.png", "-22.png", "-24.png", "-48.png"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFile::exists(file))
            icon.addFile(file, QSize(), mode, state);
    }
}

// Icons already made, by resource name, so that an icon asked for again (a link-state lamp at
// every change) is decoded once.
QHash<QString, QIcon>& loadedIcons()
{
    static QHash<QString, QIcon> icons;
    // Emptied with the application: images must not outlive it.
    static const bool emptiedAtExit = [] {
        qAddPostRoutine([] { icons.clear(); });
        return true;
    }();
    Q_UNUSED(emptiedAtExit);
    return icons;
}

} // namespace

QIcon LoadIconResource(const std::string& name)
{
    const QString key = ToQ(name).toLower();
    QHash<QString, QIcon>& icons = loadedIcons();
    if (const auto loaded = icons.constFind(key); loaded != icons.constEnd())
        return *loaded;
    QIcon icon;
    addResource(icon, name, QIcon::Normal, QIcon::Off);
    // Only what exists is kept, so that the names asked for cannot grow the list.
    if (!icon.isNull())
        icons.insert(key, icon);
    return icon;
}

QIcon LoadIconFaces(const std::vector<TIconFace>& faces)
{
    QIcon icon;
    for (const TIconFace& face : faces)
        addResource(icon, face.Name, face.Mode, face.State);
    return icon;
}
