/*
 * Turns per-day seconds for each connection into a stacked bar chart, a legend and an equivalent
 * text. SetFigures is the way in: it stores the figures, rebuilds the accessible description and
 * asks for a new layout and a repaint. Painting derives everything else from the stored figures,
 * the palette and the font each time. The legend's height is taken off the plot first, so
 * LegendHeight and the drawing of the legend must divide the width in the same way.
 */
#include "UsageChart.h"

#include "common/Text.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Legend names longer than this are shown shortened.
constexpr int kLegendNameWidth = 24; // in average characters

// Cuts the name to 256 bytes before converting it, which bounds the work for a very long one. Line
// breaks, other controls and invisible format characters such as direction marks turn into U+FFFD,
// so they can neither break nor reorder the line.
QString shownName(const std::string& bytes)
{
    QString name = ToQ(bytes.substr(0, 256));
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar(0xfffd);
    }
    return name;
}

} // namespace

QString UsageDurationText(int64_t seconds)
{
    const QLocale locale;
    // Rounded to the nearest minute, with a negative duration counted as zero: 89 s gives 119 / 60
    // = 1 minute, 90 s gives 2. As the rounding comes before the split, 3570 s reads as 1 h 00 min
    // and not as 60 min.
    const int64_t minutes = (std::max<int64_t>(seconds, 0) + 30) / 60;
    if (minutes < 60)
        return TUsageChart::tr("%1 min").arg(locale.toString(static_cast<qlonglong>(minutes)));
    // The minutes are padded with the locale's own zero: 3900 s is 65 minutes, shown as 1 h 05
    // min.
    return TUsageChart::tr("%1 h %2 min")
        .arg(locale.toString(static_cast<qlonglong>(minutes / 60)))
        .arg(locale.toString(static_cast<qlonglong>(minutes % 60))
                 .rightJustified(2, locale.zeroDigit().front()));
}

TUsageChart::TUsageChart(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("Time online per day"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::TabFocus);
}

void TUsageChart::SetFigures(TUsageDays figures)
{
    m_figures = std::move(figures);
    // Must follow the assignment, as the text is made from the stored figures.
    setAccessibleDescription(TextAlternative());
    // A different number of connections can change the legend's height and with it both size
    // hints.
    updateGeometry();
    update();
}

QString TUsageChart::TextAlternative() const
{
    if (m_figures.Days == 0)
        return tr("No days shown.");
    const QLocale locale;
    int64_t total = 0;
    int busiest = 0;
    for (int day = 0; day < m_figures.Days; ++day) {
        total += m_figures.DayTotal(day);
        // Strictly greater, so of several equal days the earliest is named.
        if (m_figures.DayTotal(day) > m_figures.DayTotal(busiest))
            busiest = day;
    }
    QString text =
        tr("From %1 to %2: %3 online in all.")
            .arg(locale.toString(m_figures.First, QLocale::ShortFormat),
                 locale.toString(m_figures.First.addDays(m_figures.Days - 1), QLocale::ShortFormat),
                 UsageDurationText(total));
    // With no time at all there is no busiest day to name, and the connections are left out too.
    if (total == 0)
        return text;
    text += QLatin1Char(' ') +
            tr("The busiest day was %1 with %2.")
                .arg(locale.toString(m_figures.First.addDays(busiest), QLocale::ShortFormat),
                     UsageDurationText(m_figures.DayTotal(busiest)));
    for (size_t c = 0; c < m_figures.Connections.size(); ++c) {
        int64_t seconds = 0;
        for (const int64_t day : m_figures.Seconds[c])
            seconds += day;
        text += QLatin1Char(' ') +
                tr("%1: %2.").arg(shownName(m_figures.Connections[c]), UsageDurationText(seconds));
    }
    return text;
}

QColor TUsageChart::ConnectionColour(int index) const
{
    // The palette's highlight, turned round the colour wheel: as light or dark as the theme's.
    const QColor base = palette().color(QPalette::Highlight).toHsv();
    // A grey has no hue and Qt reports -1 for it; 210 then stands in. The floors on saturation and
    // value keep a grey or very dark highlight from giving colours that cannot be told apart.
    const int hue = base.hsvHue() < 0 ? 210 : base.hsvHue();
    const int saturation = std::max(base.hsvSaturation(), 120);
    const int value = std::max(base.value(), 150);
    // Neighbouring indexes land far apart on the wheel: from hue 210 the next are 347, 124 and
    // 261. As 137 and 360 share no factor, a hue returns only after 360 connections.
    return QColor::fromHsv((hue + index * 137) % 360, saturation, value);
}

QSize TUsageChart::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.averageCharWidth() * 90, metrics.height() * 14 + LegendHeight(width())};
}

QSize TUsageChart::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.averageCharWidth() * 40, metrics.height() * 6 + LegendHeight(width())};
}

int TUsageChart::LegendHeight(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (m_figures.Connections.empty())
        return 0;
    const int entry = metrics.averageCharWidth() * (kLegendNameWidth + 4);
    // Raising the width to one entry keeps the quotient at 1 or more on a narrow widget.
    const int perLine = std::max(1, std::max(width, entry) / entry);
    // Rounded up: at an average character width of 7 an entry takes 196, so a width of 500 holds 2
    // per line, and 5 connections need (5 + 2 - 1) / 2 = 3 lines.
    const int lines = (static_cast<int>(m_figures.Connections.size()) + perLine - 1) / perLine;
    return lines * (metrics.height() + 4) + 4;
}

void TUsageChart::changeEvent(QEvent* event)
{
    // Colours and metrics are read while painting, so a repaint is enough to pick up the change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TUsageChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics = fontMetrics();
    const QLocale locale;
    const QColor text = palette().color(QPalette::WindowText);
    QColor grid = palette().color(QPalette::Mid);

    const int legend = LegendHeight(width());
    const int axisWidth = metrics.horizontalAdvance(locale.toString(24) + QStringLiteral(" h")) + 6;
    // Half a text line stays free above for the topmost hour label, and about one and a half below
    // for the day numbers, ahead of the legend.
    const QRect plot(axisWidth, metrics.height() / 2, width() - axisWidth - 4,
                     height() - legend - metrics.height() * 2);
    // Also keeps the division by the number of days below from meeting zero. The legend is not
    // drawn either.
    if (plot.width() < 10 || plot.height() < 10 || m_figures.Days == 0)
        return;

    int64_t most = 0;
    for (int day = 0; day < m_figures.Days; ++day)
        most = std::max(most, m_figures.DayTotal(day));
    // The scale: whole hours, at least one.
    const int hours = static_cast<int>(std::max<int64_t>((most + 3599) / 3600, 1));
    const int step = hours <= 4 ? 1 : hours <= 8 ? 2 : hours <= 16 ? 4 : 6;
    // The top is the next multiple of the step, so the last grid line lies on it: 10 hours take a
    // step of 4 and a top of 12.
    const int top = (hours + step - 1) / step * step;
    const double perSecond = static_cast<double>(plot.height()) / (top * 3600.0);

    painter.setPen(text);
    for (int h = 0; h <= top; h += step) {
        const int y = plot.bottom() - static_cast<int>(h * 3600 * perSecond);
        painter.setPen(grid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(text);
        painter.drawText(QRect(0, y - metrics.height() / 2, axisWidth - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         locale.toString(h) + QStringLiteral(" h"));
    }

    const double slot = static_cast<double>(plot.width()) / m_figures.Days;
    const int barWidth = std::max(1, static_cast<int>(slot * 0.7));
    // Counts how many days one label covers: a label 21 wide over slots of 10 gives 21 / 10 + 1 =
    // 3, so each third day is labelled.
    const int labelEvery = std::max(
        1,
        metrics.horizontalAdvance(QStringLiteral("00 ")) / std::max(1, static_cast<int>(slot)) + 1);
    for (int day = 0; day < m_figures.Days; ++day) {
        const int x = plot.left() + static_cast<int>(day * slot + (slot - barWidth) / 2);
        int64_t below = 0;
        for (size_t c = 0; c < m_figures.Connections.size(); ++c) {
            // Relies on the figures holding one row per connection, each with an entry for every
            // day.
            const int64_t seconds = m_figures.Seconds[c][static_cast<size_t>(day)];
            if (seconds == 0)
                continue;
            // Both edges come from the running sum and not from added pixel heights, so rounding
            // does not pile up and stacked parts meet. A part too short for a pixel is still drawn
            // one pixel high.
            const int y0 = plot.bottom() - static_cast<int>(below * perSecond);
            below += seconds;
            const int y1 = plot.bottom() - static_cast<int>(below * perSecond);
            painter.fillRect(QRect(x, y1, barWidth, std::max(1, y0 - y1)),
                             ConnectionColour(static_cast<int>(c)));
        }
        const QDate date = m_figures.First.addDays(day);
        // Counted back from the last day, so that day has its label whatever the spacing. With 30
        // days and every third labelled, those are days 29, 26 and so on down to 2.
        if ((m_figures.Days - 1 - day) % labelEvery == 0) {
            painter.setPen(text);
            painter.drawText(QRect(x - static_cast<int>(slot), plot.bottom() + 2,
                                   barWidth + 2 * static_cast<int>(slot), metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, locale.toString(date.day()));
        }
    }

    // The legend: a swatch and the name of each connection.
    const int entry = metrics.averageCharWidth() * (kLegendNameWidth + 4);
    // The same division as in LegendHeight; a change to one needs the other, or the legend
    // outgrows the space kept for it.
    const int perLine = std::max(1, std::max(width(), entry) / entry);
    int y = height() - legend + 4;
    for (size_t c = 0; c < m_figures.Connections.size(); ++c) {
        const int column = static_cast<int>(c) % perLine;
        if (c > 0 && column == 0)
            y += metrics.height() + 4;
        const int x = plot.left() + column * entry;
        const int swatch = metrics.height() - 4;
        painter.fillRect(QRect(x, y + 2, swatch, swatch), ConnectionColour(static_cast<int>(c)));
        painter.setPen(text);
        painter.drawText(QRect(x + swatch + 4, y, entry - swatch - 8, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(shownName(m_figures.Connections[c]), Qt::ElideRight,
                                            entry - swatch - 8));
    }
}
