/*
 * Shows the kept usage history as a chart, a table for one billing month and a budget per
 * connection, and writes it out as CSV. Refresh rereads the store and rebuilds the chart, the list
 * of months, the table and the budget controls; it runs each time the window is shown and after
 * the month's start day changes. The combo boxes hold display text only: their indexes point into
 * m_months and m_budgetConnections, so list and vector must be filled together. Budget edits go
 * straight into the history's budget. Controls that signal changes made by the program are filled
 * with their signals blocked, and what the handler would have done is then called once by hand.
 */
#include "UsageWindow.h"

#include "common/Text.h"
#include "usage/UsageHistory.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>

#include <algorithm>
#include <set>

namespace {

QString shownName(const std::string& bytes)
{
    // A name from the server: plain text in a cell, one line, bounded.
    QString name = ToQ(bytes.substr(0, 256));
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar(0xfffd);
    }
    return name;
}

// The item has no owner until setItem hands it to the table, which deletes it when it is replaced
// or its row goes.
QTableWidgetItem* cell(const QString& text, bool number)
{
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TfrmUsage::TfrmUsage(TUsageHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), m_history(history)
{
    setupUi(this);
    grdMonth->setColumnCount(4);
    grdMonth->setHorizontalHeaderLabels(
        {tr("Connection"), tr("Time online"), tr("Sessions"), tr("Longest")});
    // The name column takes the width the three figure columns leave over.
    grdMonth->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        grdMonth->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    grdMonth->setMinimumHeight(fontMetrics().height() * 5);
    lblNoHistory->setVisible(false);

    m_exportMenu = new QMenu(this);
    ExportMonth1 = m_exportMenu->addAction(tr("The Chosen Month…"));
    ExportMonth1->setObjectName(QStringLiteral("ExportMonth1"));
    ExportAll1 = m_exportMenu->addAction(tr("Every Session…"));
    ExportAll1->setObjectName(QStringLiteral("ExportAll1"));
    btnExport->setMenu(m_exportMenu);
    connect(ExportMonth1, &QAction::triggered, this, [this] { AskExportPath(false); });
    connect(ExportAll1, &QAction::triggered, this, [this] { AskExportPath(true); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cboMonth, &QComboBox::currentIndexChanged, this, &TfrmUsage::cboMonthChange);
    connect(cboBudgetConnection, &QComboBox::currentIndexChanged, this,
            &TfrmUsage::cboBudgetConnectionChange);
    connect(spnStartDay, &QSpinBox::valueChanged, this, &TfrmUsage::spnStartDayChange);
    connect(spnBudgetHours, &QSpinBox::valueChanged, this, &TfrmUsage::spnBudgetChange);
    connect(spnBudgetMinutes, &QSpinBox::valueChanged, this, &TfrmUsage::spnBudgetChange);
    // clicked comes from the user's action alone and not from setChecked, so ShowBudget can set
    // this box without blocking its signals.
    connect(chkBudgetHangUp, &QCheckBox::clicked, this, &TfrmUsage::chkBudgetHangUpClick);
}

TfrmUsage::~TfrmUsage() = default;

void TfrmUsage::SetMonthStartDay(int day)
{
    TUsageBudget& budget = m_history.Budget();
    // The configuration is copied, changed and handed back whole through SetConfig, so the other
    // settings pass through untouched. The other edits below work the same way.
    TUsageBudgetConfig config = budget.Config();
    // A day outside the calendar is brought to the nearest end: 0 becomes 1 and 40 becomes 31.
    config.StartDay = std::clamp(day, 1, 31);
    budget.SetConfig(config);
}

int TfrmUsage::StartDay() const
{
    return m_history.Budget().Config().StartDay;
}

void TfrmUsage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
    // Whole on a small screen: the page scrolls inside a window the screen can hold.
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        // What the title bar and borders add around the contents. resize() sets the contents
        // alone, so this is taken off the screen's room first.
        const QSize frame = frameGeometry().size() - size();
        if (width() + frame.width() > room.width() || height() + frame.height() > room.height())
            resize(size().boundedTo(room.size() - frame));
        // Moved only when some part lies outside the screen's usable area; a window that fits
        // stays where it was put.
        if (!room.contains(frameGeometry()))
            move(room.topLeft());
    }
}

void TfrmUsage::Refresh()
{
    // Comes before Store() is asked, so that the history has had its chance to open. The store can
    // still be null, and each use below allows for that.
    m_history.OpenNow();
    const TUsageStore* store = m_history.Store();
    const QDate today = Today();
    // Today counts as one of the days: were kChartDays 30, the first would be 29 days back. The
    // period then runs up to tomorrow to take in today.
    const QDate first = today.addDays(1 - kChartDays);
    const TUsagePeriod days = LocalDays(first, today.addDays(1));

    lblNoHistory->setVisible(store == nullptr);
    if (!store) {
        lblNoHistory->setText(m_history.Keep()
                                  ? tr("The usage history could not be opened.")
                                  : tr("No usage history is kept: it is turned off on the "
                                       "Config page."));
    }
    // Without a store the chart still gets its days, only with no sessions in them.
    chtDays->SetFigures(
        DayFigures(store ? store->Sessions(days.FromUtc, days.ToUtc) : std::vector<TUsageSession>{},
                   first, kChartDays));

    // The months from the oldest session's to today's.
    const int chosen = cboMonth->currentIndex();
    // The choice is remembered by the month's first day and not by its index, as indexes shift
    // when a new month begins. It has to be read before m_months is cleared. On the first run
    // there is none, and the invalid date matches no month.
    const QDate chosenFirst = chosen >= 0 && static_cast<size_t>(chosen) < m_months.size()
                                  ? m_months[static_cast<size_t>(chosen)].First
                                  : QDate();
    m_months.clear();
    TUsagePeriod month = BillingMonthOf(today, StartDay());
    const std::optional<int64_t> earliest = store ? store->EarliestStart() : std::nullopt;
    // With no session stored, the month running now is the whole list.
    const QDate oldest = earliest ? QDateTime::fromSecsSinceEpoch(*earliest).date() : month.First;
    while (true) {
        m_months.push_back(month);
        // The day before a month's start falls in the month before it, so each turn goes one month
        // back. The limit of 1200, a hundred years, ends the list even if a stored start time lies
        // absurdly far in the past.
        if (month.First <= oldest || m_months.size() >= 1200)
            break;
        month = BillingMonthOf(month.First.addDays(-1), StartDay());
    }
    // Clearing and refilling would otherwise run cboMonthChange in mid-build, so ShowMonthRows is
    // called once at the end instead.
    const QSignalBlocker quiet(cboMonth);
    cboMonth->clear();
    const QLocale locale;
    // The newest month, at index 0, is chosen unless the remembered one turns up. After a change
    // of start day the old first day often matches nothing, and the choice falls back to it.
    int select = 0;
    for (size_t i = 0; i < m_months.size(); ++i) {
        const TUsagePeriod& period = m_months[i];
        // Only a month starting on day 1 is a calendar month and can go by its name. End is the
        // day after the last, so one day is taken off for display.
        cboMonth->addItem(
            StartDay() == 1
                ? locale.toString(period.First, QStringLiteral("MMMM yyyy"))
                : tr("%1 to %2")
                      .arg(locale.toString(period.First, QLocale::ShortFormat),
                           locale.toString(period.End.addDays(-1), QLocale::ShortFormat)));
        if (period.First == chosenFirst)
            select = static_cast<int>(i);
    }
    cboMonth->setCurrentIndex(select);
    ShowMonthRows();
    ShowBudget();
}

std::string TfrmUsage::BudgetConnection() const
{
    // An empty result means that nothing is chosen, and the callers take it so. The name comes
    // from the vector because the box's text may have been shortened or had characters replaced.
    const int index = cboBudgetConnection->currentIndex();
    return index >= 0 && static_cast<size_t>(index) < m_budgetConnections.size()
               ? m_budgetConnections[static_cast<size_t>(index)]
               : std::string();
}

void TfrmUsage::ShowBudget()
{
    const TUsageBudgetConfig& config = m_history.Budget().Config();
    // Read before the vector and the box are rebuilt, since the index means nothing afterwards.
    const std::string chosen = BudgetConnection();
    // Every connection the history knows, and those with a budget.
    std::set<std::string> names;
    if (const TUsageStore* store = m_history.Store())
        for (std::string& name : store->Connections())
            names.insert(std::move(name));
    // A connection with a budget stays in the list even when the history has no session of it or
    // cannot be opened. The set drops duplicates and gives a fixed order.
    for (const auto& [name, minutes] : config.Minutes)
        names.insert(name);
    m_budgetConnections.assign(names.begin(), names.end());
    {
        const QSignalBlocker quiet(cboBudgetConnection);
        cboBudgetConnection->clear();
        int select = 0;
        for (size_t i = 0; i < m_budgetConnections.size(); ++i) {
            cboBudgetConnection->addItem(shownName(m_budgetConnections[i]));
            if (m_budgetConnections[i] == chosen)
                select = static_cast<int>(i);
        }
        cboBudgetConnection->setCurrentIndex(m_budgetConnections.empty() ? -1 : select);
    }
    {
        // Unblocked, a changed value would run spnStartDayChange, which stores it and calls
        // Refresh, and so lead back into this method.
        const QSignalBlocker quiet(spnStartDay);
        spnStartDay->setValue(config.StartDay);
    }
    chkBudgetHangUp->setChecked(config.HangUp);
    // The box was filled with its signals blocked, so the hours, minutes and usage line are
    // brought up to date by hand.
    cboBudgetConnectionChange();
}

void TfrmUsage::cboBudgetConnectionChange()
{
    const std::string connection = BudgetConnection();
    const auto& minutes = m_history.Budget().Config().Minutes;
    const auto budget = minutes.find(connection);
    // No entry shows as zero. A budget of 150 minutes is split into 2 hours and 30 minutes.
    const int total = budget == minutes.end() ? 0 : budget->second;
    // Both boxes are blocked before either is set. Otherwise setting the hours would run
    // spnBudgetChange while the minutes still belonged to the connection chosen before, and that
    // mixture would be stored as this one's budget.
    const QSignalBlocker quietHours(spnBudgetHours);
    const QSignalBlocker quietMinutes(spnBudgetMinutes);
    spnBudgetHours->setValue(total / 60);
    spnBudgetMinutes->setValue(total % 60);
    spnBudgetHours->setEnabled(!connection.empty());
    spnBudgetMinutes->setEnabled(!connection.empty());
    ShowBudgetUse();
}

void TfrmUsage::ShowBudgetUse()
{
    const std::string connection = BudgetConnection();
    if (connection.empty()) {
        lblBudgetUse->setText(tr("The connections appear here once the history has seen them."));
        return;
    }
    const TBudgetFigures figures =
        m_history.Budget().Figures(connection, m_history.Clock().WallUtc);
    lblBudgetUse->setText(
        figures.BudgetSeconds < 0
            ? tr("No budget: %1 online this month.").arg(UsageDurationText(figures.UsedSeconds))
            : tr("%1 of %2 used this month, %3 left.")
                  .arg(UsageDurationText(figures.UsedSeconds),
                       UsageDurationText(figures.BudgetSeconds),
                       UsageDurationText(figures.LeftSeconds())));
}

void TfrmUsage::spnStartDayChange()
{
    SetMonthStartDay(spnStartDay->value());
    // A new start day moves the borders of every month, so the list, the table and the budget's
    // use are all worked out again.
    Refresh();
}

void TfrmUsage::spnBudgetChange()
{
    const std::string connection = BudgetConnection();
    if (connection.empty())
        return;
    TUsageBudget& budget = m_history.Budget();
    TUsageBudgetConfig config = budget.Config();
    const int minutes = std::min(spnBudgetHours->value() * 60 + spnBudgetMinutes->value(),
                                 TUsageBudgetConfig::kMaxMinutes);
    // Zero removes the entry instead of storing a budget of nothing. A connection that the history
    // does not know then drops out of the list the next time ShowBudget runs.
    if (minutes > 0)
        config.Minutes[connection] = minutes;
    else
        config.Minutes.erase(connection);
    budget.SetConfig(config);
    // The boxes show what is kept: past the longest budget, the longest.
    if (minutes != spnBudgetHours->value() * 60 + spnBudgetMinutes->value()) {
        const QSignalBlocker quietHours(spnBudgetHours);
        const QSignalBlocker quietMinutes(spnBudgetMinutes);
        spnBudgetHours->setValue(minutes / 60);
        spnBudgetMinutes->setValue(minutes % 60);
    }
    ShowBudgetUse();
}

void TfrmUsage::chkBudgetHangUpClick()
{
    TUsageBudget& budget = m_history.Budget();
    TUsageBudgetConfig config = budget.Config();
    config.HangUp = chkBudgetHangUp->isChecked();
    budget.SetConfig(config);
}

void TfrmUsage::cboMonthChange()
{
    ShowMonthRows();
}

void TfrmUsage::ShowMonthRows()
{
    // The rows are kept beyond this method because the month's export is written from them.
    // Emptied first, they leave both table and export without rows when there is no store or no
    // chosen month.
    m_rows.clear();
    const int index = cboMonth->currentIndex();
    const TUsageStore* store = m_history.Store();
    if (store && index >= 0 && static_cast<size_t>(index) < m_months.size()) {
        const TUsagePeriod& period = m_months[static_cast<size_t>(index)];
        m_rows = MonthRows(store->Sessions(period.FromUtc, period.ToUtc), period);
    }
    const QLocale locale;
    grdMonth->setRowCount(static_cast<int>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const TUsageMonthRow& row = m_rows[i];
        const int r = static_cast<int>(i);
        // The table shows the cleaned name, while m_rows keeps the original bytes for the export.
        grdMonth->setItem(r, 0, cell(shownName(row.Connection), false));
        grdMonth->setItem(r, 1, cell(UsageDurationText(row.Seconds), true));
        grdMonth->setItem(r, 2, cell(locale.toString(row.Sessions), true));
        grdMonth->setItem(r, 3, cell(UsageDurationText(row.Longest), true));
    }
}

QByteArray TfrmUsage::MonthCsvText() const
{
    // Exactly the rows of the table, so the month chosen in the window decides what is exported.
    return MonthCsv(m_rows);
}

QByteArray TfrmUsage::AllCsvText() const
{
    const TUsageStore* store = m_history.Store();
    // Read from the store at each call, whatever month is chosen; without a store the list is
    // empty.
    return SessionsCsv(store ? store->AllSessions() : std::vector<TUsageSession>{});
}

bool TfrmUsage::WriteExport(const QString& path, bool all, QString& error) const
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray text = all ? AllCsvText() : MonthCsvText();
    // Commit is reached only after a complete write; a short one returns with the file
    // uncommitted, and it is then discarded.
    if (file.write(text) != text.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void TfrmUsage::AskExportPath(bool all)
{
    // An earlier export dialog is closed first, so two do not stand open together, perhaps for
    // different exports.
    if (m_exportDialog)
        m_exportDialog->close();
    auto* dialog = new QFileDialog(this, all ? tr("Export Every Session") : tr("Export the Month"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("CSV files (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    const int index = cboMonth->currentIndex();
    // The month's file is named after the period's first day: one from 15 March 2024 suggests
    // ostrel-usage-2024-03.csv, also when it runs into April.
    dialog->selectFile(all || index < 0
                           ? QStringLiteral("ostrel-usage.csv")
                           : QStringLiteral("ostrel-usage-%1.csv")
                                 .arg(m_months[static_cast<size_t>(index)].First.toString(
                                     QStringLiteral("yyyy-MM"))));
    // open() returns at once, so the writing waits for this signal, and cancelling the dialog
    // writes nothing. The data is gathered when the file is chosen, not when the dialog opens.
    // With the window as context, the connection ends with it.
    connect(dialog, &QFileDialog::fileSelected, this, [this, all](const QString& path) {
        QString error;
        if (WriteExport(path, all, error))
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ostrel"),
                                    tr("The usage could not be written to %1: %2").arg(path, error),
                                    QMessageBox::Ok, this);
        // The path and the system's message are put into the text, and a part that looks like
        // markup must appear as it is.
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    m_exportDialog = dialog;
    dialog->open();
}
