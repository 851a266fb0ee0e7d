#include "PageScroller.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>

#include <algorithm>

TPageScroller::TPageScroller(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The page is no stop of its own for Tab: its controls are, and it scrolls to each of them.
    setFocusPolicy(Qt::NoFocus);
}

void TPageScroller::setWidget(QWidget* contents)
{
    QScrollArea::setWidget(contents);
    contents->installEventFilter(this);
}

bool TPageScroller::eventFilter(QObject* watched, QEvent* event)
{
    // A scroll area keeps its contents' needs to itself; the window must learn of them to give
    // the page its room.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        tellNeeds();
    return QScrollArea::eventFilter(watched, event);
}

void TPageScroller::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The contents are polished by now, with the sizes the style gives them.
    tellNeeds();
}

void TPageScroller::Remeasure()
{
    if (QWidget* contents = widget()) {
        for (QLayout* layout : contents->findChildren<QLayout*>())
            layout->invalidate();
        if (QLayout* layout = contents->layout())
            layout->invalidate();
    }
    for (QWidget* level = this; level; level = level->parentWidget()) {
        if (QLayout* layout = level->layout())
            layout->invalidate();
        level->updateGeometry();
        if (level->isWindow())
            break;
    }
}

void TPageScroller::tellNeeds()
{
    const std::pair needs{sizeHint(), minimumSizeHint()};
    if (needs == m_toldNeeds)
        return;
    m_toldNeeds = needs;
    // Up to the window: a tab widget places its pages without a layout and, while hidden, would
    // keep what it last learnt of them.
    for (QWidget* level = this; level && !level->isWindow(); level = level->parentWidget())
        level->updateGeometry();
}

QSize TPageScroller::sizeHint() const
{
    // Unlike a plain scroll area's, not cut to a few dozen lines: the page wants all of itself.
    const QWidget* contents = widget();
    return contents ? contents->sizeHint().grownBy(contentsMargins()) : QScrollArea::sizeHint();
}

QSize TPageScroller::minimumSizeHint() const
{
    const QWidget* contents = widget();
    if (!contents)
        return QScrollArea::minimumSizeHint();
    const QSize needed = contents->minimumSizeHint().grownBy(contentsMargins());
    QSize wanted = needed;
    if (const QScreen* display = screen()) {
        // What the window puts around a page (title bar, frame, menu bar, tab bar and margins),
        // guessed from the font: the window system reports its frame only once the window is
        // shown, and the page must fit before that.
        const int line = fontMetrics().height();
        const QSize around(2 * line, 7 * line);
        const QSize room = display->availableGeometry().size() - around;
        wanted = wanted.boundedTo(room);
        // A page that scrolls one way gives up the room of that scroll bar the other way.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        if (wanted.height() < needed.height())
            wanted.setWidth(std::min(wanted.width() + bar, std::max(room.width(), wanted.width())));
        if (wanted.width() < needed.width())
            wanted.setHeight(
                std::min(wanted.height() + bar, std::max(room.height(), wanted.height())));
    }
    // Scroll bars need their own room even on a very small screen.
    return wanted.expandedTo(QScrollArea::minimumSizeHint());
}
