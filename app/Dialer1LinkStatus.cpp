// The main window's login, connection list, link status and server texts: what it asks the user
// for the link, and how it shows what the link reports.
#include "Dialer1.h"
#include "ui/Application.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TrayIcon.h"

#include <QLabel>

void TfrmMain::PushOptions()
{
    LinkClient::Options options = m_link->options();
    options.UseAuthentication = ui.chkAuth->isChecked();
    options.SavePassword = ui.chkSavePass->isChecked();
    options.AutoDial = ui.chkAutoDial->isChecked();
    options.RestoreForDials = ui.chkRestore->isChecked();
    options.DisconnectOnKills = ui.chkDisKills->isChecked();
    options.User = TextBytes(ui.txtUser);
    options.VersionText = FVersionText;
    options.RedialTotal = RedialValue();
    options.Server = TextBytes(ui.txtServer);
    options.PortText = FromQ(ui.txtPort->text());
    m_link->setOptions(options);
}

void TfrmMain::txtPasswdChange()
{
    m_link->setPassword(TextBytes(ui.txtPasswd));
}

void TfrmMain::cboListChange()
{
    m_link->setSelectedConnection(ui.cboList->currentIndex());
    m_link->setDefaultConnection(ui.cboList->currentIndex());
}

std::optional<std::string> TfrmMain::PromptPassword()
{
    return m_windows->AskPassword(m_dialogs);
}

void TfrmMain::ShowConnections()
{
    const QSignalBlocker quiet(ui.cboList);
    ui.cboList->clear();
    for (const std::string& name : m_link->connectionBytes())
        AddItemBytes(ui.cboList, name);
    ui.cboList->setCurrentIndex(m_link->selectedConnection());
}

void TfrmMain::ShowLocks()
{
    if (ui.btnLockDial->isChecked())
        ui.btnDial->setEnabled(false);
    if (ui.btnLockKill->isChecked())
        ui.btnKill->setEnabled(false);
}

void TfrmMain::ShowLinkState(LinkClient::LinkState state)
{
    if (state == LinkClient::LinkState::Unknown)
        return; // the icon shown stays until a state is known, or the connection closes
    ShowLinkIcon(LoadIconResource(state == LinkClient::LinkState::Up ? "UPICON" : "DOWNICON"));
}

void TfrmMain::RestoreFromTray()
{
    if (Tray1)
        Tray1->RestoreFromTray();
}

void TfrmMain::AboutBrackwyn1Click()
{
    m_windows->ShowAbout(m_dialogs, ToQ(m_application.Title), ToQ(FVersionText));
}

void TfrmMain::ShowViewer(const QString& caption, const QString& text)
{
    m_windows->ShowViewer(caption, text);
}
