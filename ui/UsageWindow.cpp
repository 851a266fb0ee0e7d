#include "UsageWindow.h"

#include "common/Text.h"
#include "usage/UsageHistory.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>

#include <algorithm>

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
}

TfrmUsage::~TfrmUsage() = default;

void TfrmUsage::SetMonthStartDay(int day)
{
    m_startDay = std::clamp(day, 1, 31);
}

void TfrmUsage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
    // Whole on a small screen: the page scrolls inside a window the screen can hold.
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        if (width() + frame.width() > room.width() || height() + frame.height() > room.height())
            resize(size().boundedTo(room.size() - frame));
        if (!room.contains(frameGeometry()))
            move(room.topLeft());
    }
}

void TfrmUsage::Refresh()
{
    m_history.OpenNow();
    const TUsageStore* store = m_history.Store();
    const QDate today = Today();
    const QDate first = today.addDays(1 - kChartDays);
    const TUsagePeriod days = LocalDays(first, today.addDays(1));

    lblNoHistory->setVisible(store == nullptr);
    if (!store) {
        lblNoHistory->setText(m_history.Keep()
                                  ? tr("The usage history could not be opened.")
                                  : tr("No usage history is kept: it is turned off on the "
                                       "Config page."));
    }
    chtDays->SetFigures(
        DayFigures(store ? store->Sessions(days.FromUtc, days.ToUtc) : std::vector<TUsageSession>{},
                   first, kChartDays));

    // The months from the oldest session's to today's.
    const int chosen = cboMonth->currentIndex();
    const QDate chosenFirst = chosen >= 0 && static_cast<size_t>(chosen) < m_months.size()
                                  ? m_months[static_cast<size_t>(chosen)].First
                                  : QDate();
    m_months.clear();
    TUsagePeriod month = BillingMonthOf(today, m_startDay);
    const std::optional<int64_t> earliest = store ? store->EarliestStart() : std::nullopt;
    const QDate oldest = earliest ? QDateTime::fromSecsSinceEpoch(*earliest).date() : month.First;
    while (true) {
        m_months.push_back(month);
        if (month.First <= oldest || m_months.size() >= 1200)
            break;
        month = BillingMonthOf(month.First.addDays(-1), m_startDay);
    }
    const QSignalBlocker quiet(cboMonth);
    cboMonth->clear();
    const QLocale locale;
    int select = 0;
    for (size_t i = 0; i < m_months.size(); ++i) {
        const TUsagePeriod& period = m_months[i];
        cboMonth->addItem(
            m_startDay == 1
                ? locale.toString(period.First, QStringLiteral("MMMM yyyy"))
                : tr("%1 to %2")
                      .arg(locale.toString(period.First, QLocale::ShortFormat),
                           locale.toString(period.End.addDays(-1), QLocale::ShortFormat)));
        if (period.First == chosenFirst)
            select = static_cast<int>(i);
    }
    cboMonth->setCurrentIndex(select);
    ShowMonthRows();
}

void TfrmUsage::cboMonthChange()
{
    ShowMonthRows();
}

void TfrmUsage::ShowMonthRows()
{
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
        grdMonth->setItem(r, 0, cell(shownName(row.Connection), false));
        grdMonth->setItem(r, 1, cell(UsageDurationText(row.Seconds), true));
        grdMonth->setItem(r, 2, cell(locale.toString(row.Sessions), true));
        grdMonth->setItem(r, 3, cell(UsageDurationText(row.Longest), true));
    }
}

QByteArray TfrmUsage::MonthCsvText() const
{
    return MonthCsv(m_rows);
}

QByteArray TfrmUsage::AllCsvText() const
{
    const TUsageStore* store = m_history.Store();
    return SessionsCsv(store ? store->AllSessions() : std::vector<TUsageSession>{});
}

bool TfrmUsage::WriteExport(const QString& path, bool all, QString& error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray text = all ? AllCsvText() : MonthCsvText();
    if (file.write(text) != text.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void TfrmUsage::AskExportPath(bool all)
{
    if (m_exportDialog)
        m_exportDialog->close();
    auto* dialog = new QFileDialog(this, all ? tr("Export Every Session") : tr("Export the Month"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("CSV files (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    const int index = cboMonth->currentIndex();
    dialog->selectFile(all || index < 0
                           ? QStringLiteral("ostrel-usage.csv")
                           : QStringLiteral("ostrel-usage-%1.csv")
                                 .arg(m_months[static_cast<size_t>(index)].First.toString(
                                     QStringLiteral("yyyy-MM"))));
    connect(dialog, &QFileDialog::fileSelected, this, [this, all](const QString& path) {
        QString error;
        if (WriteExport(path, all, error))
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ostrel"),
                                    tr("The usage could not be written to %1: %2").arg(path, error),
                                    QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    m_exportDialog = dialog;
    dialog->open();
}
