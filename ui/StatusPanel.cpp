#include "StatusPanel.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QToolTip>

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString TStatusPanel::ShownText() const
{
    // One line: a line break in server text would otherwise push the rest out of sight.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const int room = contentsRect().width() - 2 * std::max(indent(), 0) - 2 * margin();
    return fontMetrics().elidedText(line, Qt::ElideRight, std::max(room, 0));
}

bool TStatusPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString shown = ShownText();
        if (!text().isEmpty() && shown != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent)
{
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // no end known: the bar runs
    bar->setTextVisible(false);
    bar->setFixedWidth(fontMetrics().averageCharWidth() * 6);
    bar->setMaximumHeight(fontMetrics().height());
    m_bar = bar;
    m_text = new TStatusPanel(this);
    m_text->setObjectName(QStringLiteral("DialBusyText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    layout->addWidget(m_text, 1);
    QSizePolicy keep = sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    keep.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(keep);
    hide();
}

void TBusyIndicator::ShowBusy(const QString& text)
{
    m_text->setText(text);
    setToolTip(text);
    show();
}

void TBusyIndicator::ClearBusy()
{
    hide();
    m_text->clear();
    setToolTip(QString());
}

QString TBusyIndicator::Text() const
{
    return m_text->text();
}
