/*
 * Paints a combo box whose current name is cut to the room it has, and offers the whole name as a
 * tool tip when it was cut; painting and tool tip share textRect, so they agree on what fits.
 */
#include "ConnectionList.h"

#include "desktop/PlainText.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

QRect TConnectionList::textRect(const QStyleOptionComboBox& option) const
{
    QRect area =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (!option.currentIcon.isNull())
        area.setLeft(area.left() + option.iconSize.width() + 4);
    // The style draws the label a pixel in from each side.
    return area.adjusted(1, 0, -1, 0);
}

QString TConnectionList::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect(option).width());
}

bool TConnectionList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // A difference means that the name was cut.
        if (!currentText().isEmpty() && ShownText() != currentText())
            QToolTip::showText(help->globalPos(), PlainToolTip(currentText()), this);
        else
            QToolTip::hideText();
        // Handled in both cases, so the base class shows no tip of its own.
        return true;
    }
    return QComboBox::event(event);
}

void TConnectionList::paintEvent(QPaintEvent*)
{
    // As a combo box paints itself, with the name cut to its room.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the style option's copy is shortened; currentText() stays whole.
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRect(option).width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
