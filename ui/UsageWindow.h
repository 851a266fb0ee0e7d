#pragma once

#include "ui_UsageWindow.h"
#include "usage/UsageFigures.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QFileDialog;
class QMenu;
class TUsageHistory;

// The Usage window: time online per day for the last 31 days as a chart, and a month's table by
// connection (time online, sessions, the longest) with a month chooser; "Export…" writes the
// month or every session as CSV. Screen readers get the table, and the chart's text alternative.
class TfrmUsage final : public QWidget, public Ui::UsageWindow
{
    Q_OBJECT
public:
    static constexpr int kChartDays = 31;

    explicit TfrmUsage(TUsageHistory& history, QWidget* parent = nullptr);
    ~TfrmUsage() override;
    TfrmUsage(const TfrmUsage&) = delete;
    TfrmUsage& operator=(const TfrmUsage&) = delete;

    // Today; a test sets its own.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // The day of the month that billing months start on.
    void SetMonthStartDay(int day);
    // Reads the history again: the chart up to today, the months, the chosen month's table.
    void Refresh();
    // The month chooser's entries: each billing month from the oldest session's to today's,
    // the newest first.
    const std::vector<TUsagePeriod>& Months() const { return m_months; }
    void cboMonthChange();

    // What "Export…" writes: the chosen month's table, or every session.
    QByteArray MonthCsvText() const;
    QByteArray AllCsvText() const;
    // Writes the export to `path`; false with the reason in `error`.
    bool WriteExport(const QString& path, bool all, QString& error) const;
    // The two exports' menu entries.
    QAction* ExportMonth1 = nullptr;
    QAction* ExportAll1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowMonthRows();
    void AskExportPath(bool all);

    TUsageHistory& m_history;
    int m_startDay = 1;
    std::vector<TUsagePeriod> m_months;
    std::vector<TUsageMonthRow> m_rows;
    QMenu* m_exportMenu = nullptr;
    QPointer<QFileDialog> m_exportDialog;
};
