// The main window's dialing, hang-up and locks, and the server information requests.
#include "Dialer1.h"
#include "common/Text.h"
#include "ui/Dialogs.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextBytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

// Button and menu handlers turn a click into one text command passed to SendCommand, except
// dialing, which is left to m_session; the Show methods pass texts on to the dialogs or the viewer
// window.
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
    // The button's checked state picks the command: checked sends LOCK:DIAL, unchecked
    // UNLOCK:DIAL.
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
    // With nothing selected the name is empty, so the command goes out as a bare "CINFO:".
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
    // Needs the secondary windows, which RunOstrel hands over before it calls AutoConnectAtStart.
    m_windows->ShowViewer(ToQ(shown.Caption), ToQ(shown.Text));
}
