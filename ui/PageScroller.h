#pragma once

#include <QScrollArea>

#include <utility>

// A page that scrolls when the screen is smaller than its contents. Wherever the screen has room,
// the page asks for all its contents need, so the window opens with nothing to scroll.
class TPageScroller final : public QScrollArea
{
    Q_OBJECT
public:
    explicit TPageScroller(QWidget* parent = nullptr);

    // Hides QScrollArea's: the layout file's code calls it on this class.
    void setWidget(QWidget* contents);

    // Measures the page afresh, up to its window: a layout keeps what it measured while its
    // page was never shown, which would make the window grow when the page first shows.
    void Remeasure();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Lets the window know when what the page needs has changed.
    void tellNeeds();

    std::pair<QSize, QSize> m_toldNeeds;
};
