// The main window's login, connection list and link status: what it does with the replies from
// the greeting to the steady poll.
#include "Dialer1.h"
#include "common/Text.h"
#include "conversation/Limits.h"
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

namespace {

// The reply's line 0, or nothing for a reply that has none.
const std::string& lineZero(const TStringList& lines)
{
    static const std::string none;
    return lines.empty() ? none : lines.front();
}

// A field of a split line, or empty text past the last one.
const std::string& field(const TStringList& fields, size_t index)
{
    static const std::string none;
    return index < fields.size() ? fields[index] : none;
}

} // namespace

void TfrmMain::GreetingReply()
{
    if (!FConnectSequence)
        return;
    if (ui.chkAuth->isChecked())
        SendCommand("USER:" + FromQ(ui.txtUser->text()));
    else
        SendCommand("LIST");
}

void TfrmMain::UserReply()
{
    if (!ui.chkSavePass->isChecked()) {
        TfrmPasswd& prompt = m_windows->frmPasswd;
        prompt.Password->clear();
        if (m_dialogs.ShowModal(prompt) == mrCancel) {
            // No password is sent, and the one held stays.
            SendCommand("AUTH");
            return;
        }
        FPassword = FromQ(prompt.Password->text());
    }
    SendCommand("PASS:" + FPassword);
}

void TfrmMain::PassReply()
{
    SendCommand("AUTH");
}

void TfrmMain::AuthReply()
{
    if (lineZero(FReplyLines) == "NOT AUTHORIZED")
        m_dialogs.ShowError("Problem Authenticating your username/passwd!");
    SendCommand("LIST");
    FConnectSequence = true;
}

void TfrmMain::ListReply()
{
    // Line 0 and the line before "READY" carry no names.
    for (size_t i = 1; i + 2 < FReplyLines.size() && ui.cboList->count() < kMaxConnections; ++i)
        ui.cboList->addItem(ToQ(FReplyLines[i]));
    // A selection made here is not the user's choice: FDefaultConn stays as it is.
    const int index = FDefaultConn > 0 ? FDefaultConn : 0;
    ui.cboList->setCurrentIndex(index < ui.cboList->count() ? index : -1);
    UpdateCommandStates(true);
    if (FConnectSequence)
        SendCommand("LINFO");
}

void TfrmMain::LockInfoReply()
{
    SplitText(':', lineZero(FReplyLines), FReplyLines);
    if (FReplyLines.size() >= 2) {
        // A report only ever sets a lock button down, and it is no click: nothing is sent.
        if (StrToIntOrZero(FReplyLines[1]) > 0)
            ui.btnLockKill->setChecked(true);
        if (StrToIntOrZero(FReplyLines[0]) > 0)
            ui.btnLockDial->setChecked(true);
        if (ui.btnLockDial->isChecked())
            ui.btnDial->setEnabled(false);
        if (ui.btnLockKill->isChecked())
            ui.btnKill->setEnabled(false);
    }
    SendCommand("STAT");
}

void TfrmMain::StatReply()
{
    SplitText(':', lineZero(FReplyLines), FReplyLines);
    std::string state;
    if (FReplyLines.front() == "UP") {
        state = "UP";
        const std::string& connection = field(FReplyLines, 1);
        SetPanelText(ui.pnlConnect, "CONNECTED via " + connection);
        const int match =
            ui.cboList->findText(ToQ(connection), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (match >= 0) {
            int last = match;
            for (int i = match + 1; i < ui.cboList->count(); ++i) {
                if (ui.cboList->itemText(i) == ToQ(connection))
                    last = i;
            }
            ui.cboList->setCurrentIndex(last);
        }
        SetPanelText(ui.pnlSpeed, field(FReplyLines, 2));
        SendCommand(FLinkState != "UP" ? "TIME" : "CTIME");
    } else {
        state = "DOWN";
        SetPanelText(ui.pnlConnect, "NOT CONNECTED!");
        ui.pnlTime->clear();
        ui.pnlSpeed->clear();
        // Until the next command, what arrives is echoed and logged and matches no handler.
        FCurrentCommand.clear();
        if (!ui.Timer1->isActive())
            ui.Timer1->start();
        if (FConnectSequence && ui.chkAutoDial->isChecked())
            FDialPending = true;
        if (FDialPending) {
            FDialAttempts = 1;
            SendCommand("DIAL:" + FromQ(ui.cboList->currentText()));
            if (ui.chkRestore->isChecked() && Tray1)
                Tray1->RestoreFromTray();
        }
        if (FDisconnectAfterKill) {
            ui.Timer1->stop();
            Socket1->Close();
            return; // the disconnected state stays as the close left it
        }
    }
    if (state != FLinkState) {
        FLinkState = state;
        ShowLinkIcon(LoadIconResource(state + "ICON"));
    }
    UpdateCommandStates(true);
}

void TfrmMain::TimeReply()
{
    FLinkTimeBase = StrToIntOrZero(lineZero(FReplyLines));
    SendCommand("CTIME");
}

void TfrmMain::CTimeReply()
{
    FLinkSeconds = StrToIntOrZero(lineZero(FReplyLines));
    // The server's numbers may be anything: the difference wraps as 32-bit arithmetic does.
    const auto online = static_cast<int32_t>(static_cast<uint32_t>(FLinkSeconds) -
                                             static_cast<uint32_t>(FLinkTimeBase));
    const double time = SecondsToTime(online);
    if (time > 0)
        SetPanelText(ui.pnlTime, FormatTimeOfDay(time));
    else
        ui.pnlTime->clear();
    if (!ui.Timer1->isActive())
        ui.Timer1->start();
}

void TfrmMain::Timer1Timer()
{
    FConnectSequence = false;
    // A tick that finds a command waiting is skipped, so polls never pile up.
    if (FCommandQueue.empty())
        SendCommand("STAT");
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
