/*
 * Shows one line of text cut to the width at hand, and puts a busy bar beside such a line.
 * ShownText works out the cut from the current contents width, and both painting and the tool tip
 * ask it afresh, so a resize needs no stored state. A new text goes through the panel's own
 * setText, which also tells assistive technology; the accessible object made by the factory then
 * answers from the label's current properties. The holder gives its one child its whole area,
 * while the busy indicator lays out its bar and panel itself.
 */
#include "StatusPanel.h"

#include "desktop/PlainText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QToolTip>

namespace {

// A panel is named by its caption and describes itself by its text, which a plain label would
// give as its name instead.
class TStatusPanelAccessible final : public QAccessibleWidget
{
public:
    explicit TStatusPanelAccessible(QWidget* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {}

    // The answer is put together from the widget at each query, so nothing has to be kept in step
    // here when the caption or the text changes.
    QString text(QAccessible::Text kind) const override
    {
        // The cast holds because the factory below makes this object for the class name
        // TStatusPanel alone, and that class is a QLabel.
        const auto* panel = static_cast<const QLabel*>(widget());
        switch (kind) {
        case QAccessible::Name:
            // Read as "Status: CONNECTED via Office", so that the caption and the state come
            // together wherever a screen reader lands on the panel.
            if (panel->accessibleName().isEmpty())
                return panel->text();
            if (panel->text().isEmpty())
                return panel->accessibleName();
            return panel->accessibleName() + QStringLiteral(": ") + panel->text();
        case QAccessible::Description:
        case QAccessible::Value:
            // An accessible description set on the widget takes the text's place in both answers.
            return panel->accessibleDescription().isEmpty() ? panel->text()
                                                            : panel->accessibleDescription();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* statusPanelAccessible(const QString& className, QObject* object)
{
    // Qt offers each installed factory a class name and the object; null means not ours and lets
    // Qt look further.
    if (className == QLatin1String("TStatusPanel") && object && object->isWidgetType())
        return new TStatusPanelAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent)
{
    // A function-local static is initialised once, so the first panel built installs the factory
    // and later panels skip it.
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(statusPanelAccessible), true);
    setTextFormat(Qt::PlainText);
    // Ignored leaves the text's length out of the width the layout works with; a long text is cut
    // instead of widening the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The text keeps clear of the frame.
    const int padding = std::max(2, fontMetrics().averageCharWidth() / 2);
    setContentsMargins(padding, 0, padding, 0);
}

void TStatusPanel::setText(const QString& text)
{
    // A text set again, as by a repeated poll, causes no repaint and no announcement. A null and
    // an empty string compare equal, so clearing an empty panel does nothing either.
    if (text == QLabel::text())
        return;
    // The label takes the text before the events go out, since a listener may answer them by
    // asking the accessible object for its name or value.
    QLabel::setText(text);
    for (const QAccessible::Event change :
         {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
        QAccessibleEvent event(this, change);
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleValueChangeEvent value(this, text);
    QAccessible::updateAccessibility(&value);
}

QString TStatusPanel::ShownText() const
{
    // One line: a line break in server text would otherwise push the rest out of sight.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // QLabel's indent is negative while unset, hence the clamp to 0. With contents 200 wide, an
    // indent of 4 and a margin of 1, the room is 200 - 8 - 2 = 190.
    const int room = std::max(contentsRect().width() - 2 * std::max(indent(), 0) - 2 * margin(), 0);
    const QFontMetrics metrics = fontMetrics();
    if (m_keepLastClause && metrics.horizontalAdvance(line) > room) {
        // In "Waiting for line, 12 s" the clause starts at 16: the tail ", 12 s" stays whole and
        // "Waiting for line" is shortened into what is left. A separator at position 0 leaves
        // nothing to shorten, so it does not count.
        const qsizetype clause = line.lastIndexOf(QStringLiteral(", "));
        if (clause > 0) {
            const QString tail = line.mid(clause);
            const int left = room - metrics.horizontalAdvance(tail);
            // Unless more than an ellipsis fits before the tail, the whole line is cut at its end
            // instead.
            if (left > metrics.horizontalAdvance(QChar(0x2026)))
                return metrics.elidedText(line.left(clause), Qt::ElideRight, left) + tail;
        }
    }
    return metrics.elidedText(line, Qt::ElideRight, room);
}

bool TStatusPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString shown = ShownText();
        // Compared with the raw text, so a text whose line breaks became spaces also gets a tool
        // tip, even when its full length fits.
        if (!text().isEmpty() && shown != text())
            QToolTip::showText(help->globalPos(), PlainToolTip(text()), this);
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
    // The text is drawn here from ShownText and not by QLabel, which would draw the uncut text.
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

TPanelHolder::TPanelHolder(QWidget* parent) : QWidget(parent) {}

QWidget* TPanelHolder::panel() const
{
    // Direct children only, or a widget inside the panel could be taken for it. Null while nothing
    // is held.
    return findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

QSize TPanelHolder::sizeHint() const
{
    const QWidget* held = panel();
    return held ? held->sizeHint() : QWidget::sizeHint();
}

QSize TPanelHolder::minimumSizeHint() const
{
    const QWidget* held = panel();
    return held ? held->minimumSizeHint() : QWidget::minimumSizeHint();
}

void TPanelHolder::resizeEvent(QResizeEvent*)
{
    // The holder has no layout, so the child's geometry is set here; that is also why a request
    // for a new layout from the child stops at the holder.
    if (QWidget* held = panel())
        held->setGeometry(rect());
}

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent)
{
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // no end known: the bar runs
    bar->setTextVisible(false);
    bar->setFixedWidth(fontMetrics().averageCharWidth() * 6);
    bar->setMaximumHeight(fontMetrics().height());
    bar->setAccessibleName(tr("Busy"));
    // A stopped bar goes, and the text stays where it was.
    QSizePolicy barPolicy = bar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(barPolicy);
    m_bar = bar;
    m_text = new TStatusPanel(this);
    m_text->setObjectName(QStringLiteral("DialBusyText"));
    m_text->SetKeepLastClause(true);
    m_text->setAccessibleName(tr("Dial Progress"));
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

void TBusyIndicator::ShowBusy(const QString& text, bool running)
{
    // Bar and text are set before the indicator shows, so it appears complete. A hidden bar keeps
    // its width through its size policy.
    m_bar->setVisible(running);
    m_text->setText(text);
    // This tip serves the bar, which has none of its own; the panel answers tool tip events
    // itself.
    setToolTip(PlainToolTip(text));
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
