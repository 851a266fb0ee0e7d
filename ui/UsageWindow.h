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

    // The day of the month that billing months start on: the budgets' setting.
    void SetMonthStartDay(int day);
    // The connection whose budget the budget box shows and edits.
    void cboBudgetConnectionChange();
    // The box's values go to the budgets at once; the settings keep them when they are saved.
    void spnStartDayChange();
    void spnBudgetChange();
    void chkBudgetHangUpClick();
    // The connection that the budget box shows; empty when none.
    std::string BudgetConnection() const;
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
    // The budget box from the budgets and the history: the connections, the chosen one's budget
    // and its use this month.
    void ShowBudget();
    void ShowBudgetUse();
    int StartDay() const;
    void AskExportPath(bool all);

    TUsageHistory& m_history;
    std::vector<std::string> m_budgetConnections;
    std::vector<TUsagePeriod> m_months;
    std::vector<TUsageMonthRow> m_rows;
    QMenu* m_exportMenu = nullptr;
    QPointer<QFileDialog> m_exportDialog;
};
