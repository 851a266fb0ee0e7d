// The main window's login, connection list and link status: what it does with the replies from
// the greeting to the steady poll.
#include "Dialer1.h"
#include "common/Text.h"
#include "conversation/Limits.h"
#include "conversation/Replies.h"
#include "platform/ClientSocket.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TrayIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

TLoginInputs TfrmMain::LoginInputs() const
{
    TLoginInputs in;
    in.ConnectSequence = FConnectSequence;
    in.UseAuthentication = ui.chkAuth->isChecked();
    in.User = FromQ(ui.txtUser->text());
    in.Password = FPassword;
    return in;
}

void TfrmMain::GreetingReply()
{
    if (const std::string next = NextLoginCommand(TLoginStep::Greeting, LoginInputs());
        !next.empty())
        FollowUp(next);
}

void TfrmMain::UserReply()
{
    TLoginInputs in = LoginInputs();
    if (!ui.chkSavePass->isChecked()) {
        TfrmPasswd& prompt = m_windows->frmPasswd;
        prompt.Password->clear();
        in.PromptCancelled = m_dialogs.ShowModal(prompt) == mrCancel;
        // A cancelled prompt leaves the password held as it was.
        if (!in.PromptCancelled)
            in.Password = FPassword = FromQ(prompt.Password->text());
    }
    FollowUp(NextLoginCommand(TLoginStep::User, in));
}

void TfrmMain::PassReply()
{
    FollowUp(NextLoginCommand(TLoginStep::Pass, LoginInputs()));
}

void TfrmMain::AuthReply()
{
    if (LoginRefused(m_conversation.ReplyLines()))
        m_dialogs.ShowError("Problem Authenticating your username/passwd!");
    FollowUp(NextLoginCommand(TLoginStep::Auth, LoginInputs()));
    FConnectSequence = true;
}

void TfrmMain::ListReply()
{
    const size_t room = size_t(kMaxConnections - std::min(ui.cboList->count(), kMaxConnections));
    for (const std::string& name : ListedConnections(m_conversation.ReplyLines(), room))
        ui.cboList->addItem(ToQ(name));
    // A selection made here is not the user's choice: FDefaultConn stays as it is.
    ui.cboList->setCurrentIndex(ListSelection(FDefaultConn, ui.cboList->count()));
    UpdateCommandStates(true);
    if (const std::string next = NextLoginCommand(TLoginStep::List, LoginInputs()); !next.empty())
        FollowUp(next);
}

void TfrmMain::LockInfoReply()
{
    // A report only ever sets a lock button down, and it is no click: nothing is sent.
    if (const std::optional<TLockReport> locks = ParseLockInfo(m_conversation.ReplyLines())) {
        if (locks->KillLocked)
            ui.btnLockKill->setChecked(true);
        if (locks->DialLocked)
            ui.btnLockDial->setChecked(true);
        if (ui.btnLockDial->isChecked())
            ui.btnDial->setEnabled(false);
        if (ui.btnLockKill->isChecked())
            ui.btnKill->setEnabled(false);
    }
    FollowUp("STAT");
}

void TfrmMain::StatReply()
{
    TStatInputs in;
    in.LinkState = FLinkState;
    in.ConnectSequence = FConnectSequence;
    in.AutoDial = ui.chkAutoDial->isChecked();
    in.DialPending = FDialPending;
    in.DisconnectAfterKill = FDisconnectAfterKill;
    in.RestoreForDials = ui.chkRestore->isChecked();
    const TStatDecision stat = DecideStat(m_conversation.ReplyLines(), in);
    SetPanelText(ui.pnlConnect, stat.ConnectPanel);
    if (stat.Up) {
        // The last item of that name, if any, is selected.
        for (int i = ui.cboList->count() - 1; i >= 0; --i) {
            if (ui.cboList->itemText(i) == ToQ(stat.Connection)) {
                ui.cboList->setCurrentIndex(i);
                break;
            }
        }
        SetPanelText(ui.pnlSpeed, stat.Speed);
        FollowUp(stat.Next);
    } else {
        ui.pnlTime->clear();
        ui.pnlSpeed->clear();
        m_conversation.ForgetCurrentCommand();
        if (!ui.Timer1->isActive())
            ui.Timer1->start();
        FDialPending = stat.DialPending;
        if (stat.Dial) {
            FDialAttempts = 1;
            FollowUp(DialCommand(SelectedConnection()));
            ShowDialing(true);
        }
        if (stat.Restore && Tray1)
            Tray1->RestoreFromTray();
        if (stat.Disconnect) {
            ui.Timer1->stop();
            Socket1->Close();
            return; // the disconnected state stays as the close left it
        }
    }
    if (stat.IconChanges) {
        if (!FLinkState.empty())
            Notice(stat.Up ? "Link up via " + stat.Connection : "Link down");
        FLinkState = stat.State;
        ShowLinkIcon(LoadIconResource(stat.State + "ICON"));
    }
    UpdateCommandStates(true);
}

void TfrmMain::TimeReply()
{
    FLinkTimeBase = ReplyNumber(LineZero(m_conversation.ReplyLines()));
    FollowUp("CTIME");
}

void TfrmMain::CTimeReply()
{
    FLinkSeconds = ReplyNumber(LineZero(m_conversation.ReplyLines()));
    SetPanelText(ui.pnlTime, OnlineTimeText(FLinkTimeBase, FLinkSeconds));
    if (!ui.Timer1->isActive())
        ui.Timer1->start();
}

void TfrmMain::Timer1Timer()
{
    FConnectSequence = false;
    m_conversation.Poll();
}

void TfrmMain::btnRefreshClick()
{
    SendCommand("STAT");
}

void TfrmMain::AboutBrackwyn1Click()
{
    TfrmAbout& about = m_windows->frmAbout;
    about.lblTitle->setText(ToQ(m_application.Title));
    about.lblVersion->setText(ToQ(FVersionText));
    about.lblWeb->setText(QStringLiteral(OSTREL_DOCUMENTATION_URL));
    about.lblMail->setText(QStringLiteral("mailto:ostrel@localhost"));
    about.lblCopyright->setText(QStringLiteral("Written by the Ostrel developers"));
    m_dialogs.ShowModal(about);
}
