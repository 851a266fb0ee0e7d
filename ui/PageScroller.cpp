#include "PageScroller.h"

#include <QEvent>
#include <QScreen>

TPageScroller::TPageScroller(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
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
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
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
    QSize wanted = contents->minimumSizeHint().grownBy(contentsMargins());
    if (const QScreen* display = screen()) {
        // What the window puts around a page (title bar, frame, menu bar, tab bar and margins),
        // guessed from the font: the window system reports its frame only once the window is
        // shown, and the page must fit before that.
        const int line = fontMetrics().height();
        const QSize around(2 * line, 7 * line);
        const QSize room = display->availableGeometry().size() - around;
        wanted = wanted.boundedTo(room);
    }
    // Scroll bars need their own room even on a very small screen.
    return wanted.expandedTo(QScrollArea::minimumSizeHint());
}
