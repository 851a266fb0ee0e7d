#include "Resources.h"

#include "common/Text.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

namespace {

// Icons already loaded, by resource name. A QIcon keeps the images it has decoded, so an icon
// asked for again (a link-state lamp at every change, a glyph on two buttons) is decoded once.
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
    QString base = ToQ(name).toLower();
    if (base == QLatin1String("mainicon"))
        base = QStringLiteral("ostrel");
    QHash<QString, QIcon>& icons = loadedIcons();
    if (const auto loaded = icons.constFind(base); loaded != icons.constEnd())
        return *loaded;
    const QString path = QStringLiteral(":/icons/") + base;
    QIcon icon;
    for (const QString& file : {path + QStringLiteral(".png"), path + QStringLiteral("@2x.png")}) {
        // Read as what it is: guessing the format of each file costs as much as decoding it.
        QImageReader reader(file, "png");
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    // Only what exists is kept, so that the names asked for cannot grow the list.
    if (!icon.isNull())
        icons.insert(base, icon);
    return icon;
}
