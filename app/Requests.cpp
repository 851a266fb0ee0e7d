// The main window's dialing, hang-up and locks, and the server information requests.
#include "Dialer1.h"
#include "common/Text.h"
#include "conversation/Replies.h"
#include "platform/ClientSocket.h"
#include "ui/Dialogs.h"
#include "ui/SecondaryWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

std::string TfrmMain::SelectedConnection() const
{
    // Empty when no item is selected.
    return FromQ(ui.cboList->currentText());
}

void TfrmMain::btnDialClick()
{
    if (Socket1->Active()) {
        FDialAttempts = 1;
        SendCommand(DialCommand(SelectedConnection()));
        ShowDialing(true);
        return;
    }
    // The dial is made at the first link-state reply that shows the link down.
    FDialPending = true;
    ConnectToServer();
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

void TfrmMain::DialReply()
{
    const TDialDecision dial =
        DecideDial(m_conversation.ReplyLines(), FDialAttempts, RedialValue(), SelectedConnection());
    FDialAttempts = dial.Attempts;
    ShowDialing(!dial.Succeeded && !dial.Next.empty());
    if (!dial.Succeeded && dial.Next.empty())
        Notice(dial.Errors.empty() ? "Dial failed" : "Dial failed: " + dial.Errors.back());
    // The boxes wait in loops of their own; the selection for a redial is read before them.
    for (const std::string& error : dial.Errors)
        m_dialogs.ShowError(error);
    if (!dial.Next.empty())
        FollowUp(dial.Next);
}

void TfrmMain::KillReply()
{
    if (const std::optional<std::string> error = ErrorOfLineZero(m_conversation.ReplyLines()))
        m_dialogs.ShowError(*error);
    if (ui.chkDisKills->isChecked())
        FDisconnectAfterKill = true;
    FollowUp("STAT");
}

void TfrmMain::LockReply()
{
    if (const std::optional<std::string> error = ErrorOfLineZero(m_conversation.ReplyLines()))
        m_dialogs.ShowError(*error);
    FollowUp("LINFO");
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

void TfrmMain::VersionReply()
{
    m_dialogs.ShowInformation(VersionMessage(FVersionText, m_conversation.ReplyLines()));
}

void TfrmMain::WhoReply()
{
    m_dialogs.ShowInformation(ClientsMessage(m_conversation.ReplyLines()));
}

void TfrmMain::ShowOutput()
{
    const TViewerText shown =
        OutputViewerText(m_conversation.CurrentCommand().RoutedText(), m_conversation.ReplyLines());
    TfrmMemo& viewer = m_windows->frmMemo;
    viewer.setWindowTitle(ToQ(shown.Caption));
    viewer.Memo1->setPlainText(ToQ(shown.Text));
    viewer.Button1->setText(QStringLiteral("Close"));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}
