#pragma once

#include "usage/UsageFigures.h"

#include <QColor>
#include <QWidget>

// Time online per day as bars stacked by connection, in colours taken from the palette (so that
// light and dark themes both read), with a legend below. Drawn with QPainter: names are drawn
// as plain text. Its accessible description is the chart's text alternative.
class TUsageChart final : public QWidget
{
    Q_OBJECT
public:
    explicit TUsageChart(QWidget* parent = nullptr);

    void SetFigures(TUsageDays figures);
    const TUsageDays& Figures() const { return m_figures; }
    // The chart in words, for screen readers.
    QString TextAlternative() const;
    // The colour of the connection at `index` in the palette.
    QColor ConnectionColour(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int LegendHeight(int width) const;

    TUsageDays m_figures;
};

// A duration as the interface shows it: hours and minutes in the locale's digits.
QString UsageDurationText(int64_t seconds);
