// The main window's dialing, hang-up and locks, and the server information requests.
#include "Dialer1.h"
#include "common/ShownText.h"
#include "common/Text.h"
#include "conversation/Limits.h"
#include "ui/Dialogs.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextBytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The output viewer scrolls, but laying out a flood of lines would still stall the window, and a
// hidden viewer keeps its text.
constexpr TShownTextBounds kViewerBounds{kMaxEchoLines, static_cast<qsizetype>(kMaxShownLine),
                                         256 * 1024};

} // namespace

std::string TfrmMain::SelectedConnection() const
{
    // Empty when no item is selected.
    return ItemBytes(ui.cboList, ui.cboList->currentIndex());
}

void TfrmMain::btnDialClick()
{
    m_session.Dial();
}

void TfrmMain::btnKillClick()
{
    SendCommand("KILL");
}

void TfrmMain::btnLockDialClick()
{
    SendCommand(ui.btnLockDial->isChecked() ? "LOCK:DIAL" : "UNLOCK:DIAL");
}

void TfrmMain::btnLockKillClick()
{
    SendCommand(ui.btnLockKill->isChecked() ? "LOCK:KILL" : "UNLOCK:KILL");
}

void TfrmMain::ShowVersionInfo1Click()
{
    SendCommand("VERSION");
}

void TfrmMain::ShowLicense1Click()
{
    SendCommand("LICENSE");
}

void TfrmMain::ShowHistoryInfo1Click()
{
    SendCommand("HISTORY");
}

void TfrmMain::ConnInfo1Click()
{
    SendCommand("CINFO:" + SelectedConnection());
}

void TfrmMain::CurrentClients1Click()
{
    SendCommand("WHO");
}

void TfrmMain::ShowError(const std::string& text)
{
    m_dialogs.ShowError(text);
}

void TfrmMain::ShowInformation(const std::string& text)
{
    m_dialogs.ShowInformation(text);
}

void TfrmMain::ShowViewer(const TViewerText& shown)
{
    TfrmMemo& viewer = m_windows->frmMemo;
    viewer.setWindowTitle(ToQ(shown.Caption));
    viewer.Memo1->setPlainText(BoundShownText(ToQ(shown.Text), kViewerBounds));
    viewer.Button1->setText(QStringLiteral("Close"));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}
