#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Stored numbers may be anything: positions and sizes stay within what a screen can show.
constexpr int32_t kLimit = 16384;

constexpr QLatin1StringView kFrameCheck("FrameCheck");

// Where the stored position is kept while the compositor, not the program, places the window.
constexpr const char* kStoredPosition = "ostrelStoredPosition";

// On Wayland a window never learns where it is: what it reads as its position is its decoration's
// offset. The stored position is neither applied there nor overwritten.
bool compositorPlaces()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

QSize minimumClientSize(const QWidget& window)
{
    // Polished now as it would be at its first showing, so that the hints are worked out once.
    window.ensurePolished();
    return window.minimumSizeHint().expandedTo(window.minimumSize()).expandedTo(QSize(1, 1));
}

QMargins knownFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

// Checks the whole frame again once the window is on screen and the window system has said how
// large its frame is; after that the user places the window.
class TFrameCheck final : public QObject
{
public:
    explicit TFrameCheck(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(kFrameCheck);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            check(true);
            break;
        case QEvent::Move:
        case QEvent::WindowActivate:
            check(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // `sized`: the window has just been shown or has changed its size, as a window does that
    // lays out more than it was placed with.
    void check(bool sized)
    {
        // A minimised window would come back with a change of geometry; a maximised one is the
        // window manager's to place.
        constexpr Qt::WindowStates kNotPlaced =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if (!m_window.isVisible() || (m_window.windowState() & kNotPlaced))
            return;
        const QMargins frame = knownFrame(m_window);
        if (frame.isNull()) {
            // No frame told yet, or none at all: a window that has grown is kept on the screen
            // all the same, and checked again once its frame is known.
            if (sized)
                place(frame);
            return;
        }
        m_window.removeEventFilter(this);
        deleteLater();
        place(frame);
    }

    void place(const QMargins& frame)
    {
        const QRect placed = PlaceOnScreen(m_window.geometry(), frame, minimumClientSize(m_window),
                                           availableAreas());
        if (placed != m_window.geometry())
            m_window.setGeometry(placed);
    }

    QWidget& m_window;
};

} // namespace

QRect PlaceOnScreen(const QRect& client, const QMargins& frame, const QSize& minimum,
                    const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return client;
    const QRect outer = client.marginsAdded(frame);
    // The screen that holds most of the frame; the primary when none holds any of it.
    QRect area = areas.first();
    qint64 most = 0;
    for (const QRect& candidate : areas) {
        const QRect common = candidate.intersected(outer);
        const qint64 overlap = qint64(common.width()) * common.height();
        if (overlap > most) {
            most = overlap;
            area = candidate;
        }
    }
    const QSize room = area.size().shrunkBy(frame);
    const QSize size(std::max(std::min(client.width(), room.width()), minimum.width()),
                     std::max(std::min(client.height(), room.height()), minimum.height()));
    QRect placed(outer.topLeft(), size.grownBy(frame));
    // The right and bottom edges first, then the left and top ones: when the frame is larger
    // than the screen, its title bar stays on it.
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed.marginsRemoved(frame);
}

void RestoreWindowBounds(QWidget& window, const TWindowBounds& stored, int count)
{
    QRect client = window.geometry();
    if (compositorPlaces()) {
        QPoint position = window.pos();
        if (count > 0)
            position.setX(std::clamp(stored.Left, -kLimit, kLimit));
        if (count > 1)
            position.setY(std::clamp(stored.Top, -kLimit, kLimit));
        window.setProperty(kStoredPosition, position);
        if (count > 2)
            client.setWidth(std::clamp(stored.Width, 1, kLimit));
        if (count > 3)
            client.setHeight(std::clamp(stored.Height, 1, kLimit));
        window.resize(client.size().expandedTo(minimumClientSize(window)));
        return;
    }
    if (count > 0)
        client.moveLeft(std::clamp(stored.Left, -kLimit, kLimit));
    if (count > 1)
        client.moveTop(std::clamp(stored.Top, -kLimit, kLimit));
    if (count > 2)
        client.setWidth(std::clamp(stored.Width, 1, kLimit));
    if (count > 3)
        client.setHeight(std::clamp(stored.Height, 1, kLimit));
    window.setGeometry(
        PlaceOnScreen(client, knownFrame(window), minimumClientSize(window), availableAreas()));
    if (!window.findChild<QObject*>(kFrameCheck, Qt::FindDirectChildrenOnly))
        new TFrameCheck(window);
}

namespace {

void placeOverOwner(QWidget& window, const QWidget* owner)
{
    const bool overOwner = owner && owner->isVisible() && !owner->isMinimized();
    const QScreen* screen = owner ? owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = knownFrame(window);
    const QSize minimum = minimumClientSize(window);
    QRect outer(QPoint(), window.size().expandedTo(minimum).grownBy(frame));
    outer.moveCenter(overOwner ? owner->frameGeometry().center() : area.center());
    const QRect placed = PlaceOnScreen(outer.marginsRemoved(frame), frame, minimum, {area});
    if (placed != window.geometry())
        window.setGeometry(placed);
}

// Places a window once more when it has been shown: some windows (a message box) settle their
// size only then.
class TPlaceWhenShown final : public QObject
{
public:
    TPlaceWhenShown(QWidget& window, const QWidget* owner)
        : QObject(&window), m_window(window), m_owner(owner)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                placeOverOwner(m_window, m_owner);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_window;
    QPointer<const QWidget> m_owner;
};

} // namespace

void PlaceOverOwner(QWidget& window, const QWidget* owner)
{
    window.ensurePolished();
    if (QLayout* layout = window.layout())
        layout->activate();
    placeOverOwner(window, owner);
    if (!window.isVisible())
        new TPlaceWhenShown(window, owner);
    if (!window.findChild<QObject*>(kFrameCheck, Qt::FindDirectChildrenOnly))
        new TFrameCheck(window);
}

TWindowBounds WindowBounds(const QWidget& window)
{
    const QRect client = window.geometry();
    const QVariant stored = window.property(kStoredPosition);
    if (compositorPlaces() && stored.isValid()) {
        const QPoint position = stored.toPoint();
        return {position.x(), position.y(), client.width(), client.height()};
    }
    return {client.x(), client.y(), client.width(), client.height()};
}

void SettleBeforeShow(QWidget& window)
{
    window.ensurePolished();
    if (QLayout* layout = window.layout())
        layout->activate();
    window.winId();
}

void DialogFrame(QWidget& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint |
                          (dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
}

namespace {

// Cuts a message box's text while the box is taller than its screen. A box sizes itself to its
// text when shown, with the fonts and the screen of that moment, so the text is fitted then.
class TBoxFit final : public QObject
{
public:
    explicit TBoxFit(QMessageBox& box) : QObject(&box), m_box(box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_box && event->type() == QEvent::Resize && !m_fitting &&
            m_box.isVisible()) {
            m_fitting = true;
            fit();
            m_fitting = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const QScreen* screen = m_box.screen();
        if (!screen)
            return;
        QMargins frame = knownFrame(m_box);
        if (frame.isNull()) {
            // Not told yet: a title bar's height, guessed from the font.
            const int line = m_box.fontMetrics().height();
            frame = QMargins(0, 2 * line, 0, line / 2);
        }
        const int room = screen->availableGeometry().height() - frame.top() - frame.bottom();
        QString text = m_box.text();
        const QString ellipsis(QChar(0x2026));
        // Each round cuts at least a character, and most rounds a share of the overflow.
        while (m_box.height() > room && text.size() > 1) {
            qsizetype keep = qsizetype(double(text.size()) * room / m_box.height() * 0.9);
            keep = std::max<qsizetype>(std::min(keep, text.size() - 1), 1);
            if (keep > 0 && text[keep - 1].isHighSurrogate())
                --keep;
            text = text.left(keep);
            m_box.setText(text + ellipsis);
        }
    }

    QMessageBox& m_box;
    bool m_fitting = false;
};

} // namespace

void FitBoxToScreen(QMessageBox& box)
{
    DialogFrame(box);
    new TBoxFit(box);
}
