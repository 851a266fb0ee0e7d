#include "Resources.h"

#include "common/Text.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>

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

bool IsDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::ButtonText).lightness() >
           palette.color(QPalette::Button).lightness();
}

namespace {

QPixmap lightened(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            QColor colour = QColor::fromRgba(line[x]);
            const int lightness = colour.lightness();
            if (lightness < 128) {
                colour.setHsl(colour.hslHue(), colour.hslSaturation(), 255 - lightness,
                              colour.alpha());
                line[x] = colour.rgba();
            }
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

} // namespace

QIcon GlyphForPalette(const QIcon& glyph, const QPalette& palette)
{
    if (!IsDarkPalette(palette) || glyph.isNull())
        return glyph;
    QIcon result;
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QIcon::Mode mode :
             {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            // Only the faces the glyph has of its own; the rest Qt derives as it would.
            for (const QSize& size : glyph.availableSizes(mode, state))
                result.addPixmap(lightened(glyph.pixmap(size, 1.0, mode, state)), mode, state);
        }
    }
    return result;
}
