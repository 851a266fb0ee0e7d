#include "SpeedButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <cstdlib>

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isChecked()) {
        // Drawn exactly as while held pressed (some styles hatch a checked button instead),
        // with the glyph's checked face.
        const QIcon glyph = option.icon;
        QIcon face;
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
            face.addPixmap(glyph.pixmap(option.iconSize, devicePixelRatioF(), mode, QIcon::On),
                           mode, QIcon::Off);
        option.icon = face;
        option.state |= QStyle::State_Sunken;
        option.activeSubControls |= QStyle::SC_ToolButton;
        option.state &= ~(QStyle::State_Raised | QStyle::State_On);
    }
    if (option.state & QStyle::State_Sunken) {
        // Down, held or checked: plainly apart from up, where a style's pressed look is only a
        // shade off, and a shade darker is next to nothing on a dark palette. The button takes
        // on the selection's colour, darker than up on a light palette, lighter on a dark one.
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor up = option.palette.color(group, QPalette::Button);
            const QColor mark = option.palette.color(group, QPalette::Highlight);
            const bool dark =
                option.palette.color(group, QPalette::ButtonText).lightness() > up.lightness();
            QColor down((up.red() * 3 + mark.red() * 2) / 5,
                        (up.green() * 3 + mark.green() * 2) / 5,
                        (up.blue() * 3 + mark.blue() * 2) / 5);
            // At least as far from up as a quarter of the scale, the way that keeps the text
            // readable.
            if (std::abs(down.lightness() - up.lightness()) < 40)
                down = dark ? down.lighter(150) : down.darker(130);
            option.palette.setColor(group, QPalette::Button, down);
        }
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
