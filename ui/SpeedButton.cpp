#include "SpeedButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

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
        // Down, held or checked: clearly darker than up, where a style's pressed look is only
        // a shade off.
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            option.palette.setColor(group, QPalette::Button,
                                    option.palette.color(group, QPalette::Button).darker(125));
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
