#pragma once

#include <QComboBox>

// The connection list: a drop-down list whose names come from the server. A name too long for
// the box ends in "…", and the box's tool tip then shows all of it, as plain text; each item of
// the open list carries its whole name as its tool tip.
class TConnectionList final : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The current name as the closed box shows it.
    QString ShownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect(const QStyleOptionComboBox& option) const;
};
