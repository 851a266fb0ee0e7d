// The main window's login, connection list, link status and server texts: what it reads and
// shows for the link session.
#include "Dialer1.h"
#include "ui/Application.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TrayIcon.h"

#include <QLabel>

// Gathers the window's options, login and list selection into one value for the link session, and
// puts what the session reports on the list, buttons, panels and icon. FPassword links the two
// directions: PromptPassword() stores a typed password there, and the next Controls() call picks
// it up.
TSessionControls TfrmMain::Controls() const
{
    TSessionControls controls;
    controls.UseAuthentication = ui.chkAuth->isChecked();
    controls.SavePassword = ui.chkSavePass->isChecked();
    controls.AutoDial = ui.chkAutoDial->isChecked();
    controls.RestoreForDials = ui.chkRestore->isChecked();
    controls.DisconnectOnKills = ui.chkDisKills->isChecked();
    controls.User = TextBytes(ui.txtUser);
    controls.Password = FPassword;
    controls.VersionText = FVersionText;
    controls.Selected = SelectedConnection();
    controls.ConnectionCount = ui.cboList->count();
    controls.DefaultConn = FDefaultConn;
    controls.RedialTotal = RedialValue();
    return controls;
}

std::optional<std::string> TfrmMain::PromptPassword()
{
    std::optional<std::string> typed = m_windows->AskPassword(m_dialogs);
    // Without an answer the earlier FPassword stays; an empty answer still replaces it.
    if (typed)
        FPassword = *typed;
    return typed;
}

void TfrmMain::AddConnections(const TStringList& names, int selected)
{
    for (const std::string& name : names)
        AddItemBytes(ui.cboList, name);
    // The names were appended without clearing, so the index counts from the whole list's start.
    ui.cboList->setCurrentIndex(selected);
}

void TfrmMain::ShowLocks(const TLockReport& locks)
{
    // A report only sets locks: a false flag leaves a checked button checked, and its command is
    // still disabled below.
    if (locks.KillLocked)
        ui.btnLockKill->setChecked(true);
    if (locks.DialLocked)
        ui.btnLockDial->setChecked(true);
    if (ui.btnLockDial->isChecked())
        ui.btnDial->setEnabled(false);
    if (ui.btnLockKill->isChecked())
        ui.btnKill->setEnabled(false);
}

void TfrmMain::ShowLinkUp(const std::string& connection, const std::string& speed)
{
    // The last item of that name, if any, is selected.
    for (int i = ui.cboList->count() - 1; i >= 0; --i) {
        if (ItemBytes(ui.cboList, i) == connection) {
            // With the name at 0 and 2, item 2 is selected; without a match the selection stays.
            ui.cboList->setCurrentIndex(i);
            break;
        }
    }
    SetPanelText(ui.pnlSpeed, speed);
}

void TfrmMain::ShowLinkDown()
{
    ui.pnlTime->clear();
    ui.pnlSpeed->clear();
}

void TfrmMain::ShowLinkState(const std::string& state)
{
    // "UP" loads "UPICON".
    ShowLinkIcon(LoadIconResource(state + "ICON"));
}

void TfrmMain::RestoreFromTray()
{
    // FormCloseQuery() deletes the icon and nulls Tray1.
    if (Tray1)
        Tray1->RestoreFromTray();
}

void TfrmMain::StartPoll()
{
    // Starting a running timer restarts its interval, so repeated calls would delay the tick.
    if (!ui.Timer1->isActive())
        ui.Timer1->start();
}

void TfrmMain::AboutBrackwyn1Click()
{
    m_windows->ShowAbout(m_dialogs, ToQ(m_application.Title), ToQ(FVersionText));
}

void TfrmMain::ShowViewer(const TViewerText& shown)
{
    m_windows->ShowViewer(ToQ(shown.Caption), ToQ(shown.Text));
}
