#include "Resources.h"

#include "common/Text.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The size a PNG file gives in its header, read without decoding the image.
QSize pngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The signature, then the header chunk: its length, "IHDR", the width and the height.
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const auto width = qFromBigEndian<quint32>(head.constData() + 16);
    const auto height = qFromBigEndian<quint32>(head.constData() + 20);
    constexpr quint32 kLargest = 4096;
    if (width == 0 || height == 0 || width > kLargest || height > kLargest)
        return {};
    return QSize(int(width), int(height));
}

int area(const QSize& size)
{
    return size.width() * size.height();
}

// An icon whose images are decoded when first asked for, not when it is made: a start-up paints a
// few small glyphs at one scale, and decoding an image costs more than building a widget. Which
// image serves a size, mode and state, and how it is scaled or given another mode's look, follow
// Qt's own pixmap icons, so an icon looks the same either way.
class TResourceIconEngine final : public QIconEngine
{
public:
    // Adds the file if it is a PNG image; its size comes from its header.
    void add(const QString& path, qreal scale, QIcon::Mode mode, QIcon::State state)
    {
        const QSize size = pngSize(path);
        if (size.isValid())
            m_images.append({path, size, scale, mode, state, {}});
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        while (Image* image = bestMatch(size, scale, mode, state)) {
            if (image->Read.isNull()) {
                // Read as what it is: guessing the format of each file costs as much as decoding.
                QImageReader reader(image->Path, "png");
                const QImage decoded = reader.read();
                if (decoded.isNull()) {
                    m_images.removeAt(image - m_images.data());
                    continue;
                }
                image->Read.addPixmap(QPixmap::fromImage(decoded), image->Mode, image->State);
            }
            // An icon of the one image scales it and works out the other modes' looks.
            return image->Read.pixmap(size, 1.0, mode, state);
        }
        return {};
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // In device-independent pixels: the images at scale 1 give the sizes.
        const Image* image = bestMatch(size, 1.0, mode, state);
        if (!image)
            return {};
        QSize actual = image->Size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        for (const Image& image : std::as_const(m_images)) {
            if (image.Mode == mode && image.State == state)
                sizes.append(image.Size);
        }
        return sizes;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal scale = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    bool isNull() override { return m_images.isEmpty(); }
    QString key() const override { return QStringLiteral("TResourceIconEngine"); }
    QIconEngine* clone() const override { return new TResourceIconEngine(*this); }

private:
    struct Image
    {
        QString Path;
        QSize Size;
        qreal Scale; // 2 for the double-size image
        QIcon::Mode Mode;
        QIcon::State State;
        QIcon Read; // the decoded image, once asked for
    };

    // Of the images for this mode and state, one at the scale nearest the one asked for; of
    // those, the smallest that is at least as large as asked, or else the largest.
    Image* tryMatch(const QSize& size, qreal scale, QIcon::Mode mode, QIcon::State state)
    {
        Image* best = nullptr;
        for (Image& image : m_images) {
            if (image.Mode != mode || image.State != state)
                continue;
            if (!best || better(image, *best, size, scale))
                best = &image;
        }
        return best;
    }

    static bool better(const Image& a, const Image& b, const QSize& size, qreal scale)
    {
        if (a.Scale != b.Scale)
            return qAbs(a.Scale - scale) < qAbs(b.Scale - scale);
        const int areaA = area(a.Size);
        const int areaB = area(b.Size);
        return (std::min(areaA, areaB) >= area(size) ? std::min(areaA, areaB)
                                                     : std::max(areaA, areaB)) == areaA;
    }

    // Without an image for the mode and state asked for, another stands in, in Qt's order.
    Image* bestMatch(const QSize& size, qreal scale, QIcon::Mode mode, QIcon::State state)
    {
        using Face = std::pair<QIcon::Mode, QIcon::State>;
        const QIcon::State other = state == QIcon::On ? QIcon::Off : QIcon::On;
        std::array<Face, 8> order;
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            const QIcon::Mode opposite =
                mode == QIcon::Disabled ? QIcon::Selected : QIcon::Disabled;
            order = {Face{mode, state}, {QIcon::Normal, state}, {QIcon::Active, state},
                     {mode, other},     {QIcon::Normal, other}, {QIcon::Active, other},
                     {opposite, state}, {opposite, other}};
        } else {
            const QIcon::Mode opposite = mode == QIcon::Normal ? QIcon::Active : QIcon::Normal;
            order = {Face{mode, state},        {opposite, state},        {mode, other},
                     {opposite, other},        {QIcon::Disabled, state}, {QIcon::Selected, state},
                     {QIcon::Disabled, other}, {QIcon::Selected, other}};
        }
        for (const auto& [faceMode, faceState] : order) {
            if (Image* image = tryMatch(size, scale, faceMode, faceState))
                return image;
        }
        return nullptr;
    }

    QList<Image> m_images;
};

// The resource's two files: its image and the double-size one for high-density screens.
void addResource(TResourceIconEngine& engine, const std::string& name, QIcon::Mode mode,
                 QIcon::State state)
{
    QString base = ToQ(name).toLower();
    if (base == QLatin1String("mainicon"))
        base = QStringLiteral("ostrel");
    const QString path = QStringLiteral(":/icons/") + base;
    engine.add(path + QStringLiteral(".png"), 1.0, mode, state);
    engine.add(path + QStringLiteral("@2x.png"), 2.0, mode, state);
}

QIcon iconOf(TResourceIconEngine* engine)
{
    if (engine->isNull()) {
        delete engine;
        return {};
    }
    return QIcon(engine);
}

// Icons already made, by resource name. An icon keeps the images it has decoded, so an icon
// asked for again (a link-state lamp at every change) is decoded once.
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
    auto* engine = new TResourceIconEngine;
    addResource(*engine, name, QIcon::Normal, QIcon::Off);
    const QIcon icon = iconOf(engine);
    // Only what exists is kept, so that the names asked for cannot grow the list.
    if (!icon.isNull())
        icons.insert(key, icon);
    return icon;
}

QIcon LoadIconFaces(const std::vector<TIconFace>& faces)
{
    auto* engine = new TResourceIconEngine;
    for (const TIconFace& face : faces)
        addResource(*engine, face.Name, face.Mode, face.State);
    return iconOf(engine);
}
