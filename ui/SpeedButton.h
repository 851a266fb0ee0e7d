#pragma once

#include <QIcon>
#include <QToolButton>

// A speed button: a tool button whose toggle shows down while it is checked, in every style (some
// draw a checked tool button almost like a raised one).
class TSpeedButton final : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
