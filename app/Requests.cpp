// The main window's dialing, hang-up and locks, and the server information requests.
#include "Dialer1.h"
#include "common/Text.h"
#include "platform/ClientSocket.h"
#include "ui/Dialogs.h"
#include "ui/SecondaryWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

const std::string& lineZero(const TStringList& lines)
{
    static const std::string none;
    return lines.empty() ? none : lines.front();
}

} // namespace

std::string TfrmMain::SelectedConnection() const
{
    // Empty when no item is selected.
    return FromQ(ui.cboList->currentText());
}

void TfrmMain::btnDialClick()
{
    if (Socket1->Active()) {
        FDialAttempts = 1;
        SendCommand("DIAL:" + SelectedConnection());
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
    // A copy: the boxes wait in loops of their own, in which more text may arrive.
    const TStringList lines = FReplyLines;
    bool succeeded = false;
    for (const std::string& line : lines) {
        if (ContainsConnectedTo(line))
            succeeded = true;
        if (ContainsError(line))
            m_dialogs.ShowError(line);
    }
    if (succeeded) {
        SendCommand("STAT");
        return;
    }
    ++FDialAttempts;
    // The spin edit holds the total number of attempts, read now, as is the selection.
    if (RedialValue() >= FDialAttempts)
        SendCommand("DIAL:" + SelectedConnection());
}

void TfrmMain::KillReply()
{
    const std::string line = lineZero(FReplyLines);
    if (ContainsError(line))
        m_dialogs.ShowError(line);
    if (ui.chkDisKills->isChecked())
        FDisconnectAfterKill = true;
    SendCommand("STAT");
}

void TfrmMain::LockReply()
{
    const std::string line = lineZero(FReplyLines);
    if (ContainsError(line))
        m_dialogs.ShowError(line);
    SendCommand("LINFO");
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
    m_dialogs.ShowInformation("Brackwyn " + FVersionText + " (Ambrell)\rC-Gorsend " +
                              lineZero(FReplyLines));
}

void TfrmMain::WhoReply()
{
    SplitText(':', lineZero(FReplyLines), FReplyLines);
    std::string text = "CURRENT CLIENTS\r";
    for (const std::string& client : FReplyLines)
        text += client + "\r";
    m_dialogs.ShowInformation(text);
}

void TfrmMain::ShowOutput()
{
    TfrmMemo& viewer = m_windows->frmMemo;
    viewer.setWindowTitle(ToQ(FCurrentCommand + " Output"));
    // Line 0 is a heading; the text runs up to the first "END", or to the end without one.
    const auto first = FReplyLines.size() > 1 ? FReplyLines.begin() + 1 : FReplyLines.end();
    viewer.Memo1->setPlainText(ToQ(ShownLines(first, std::find(first, FReplyLines.end(), "END"))));
    viewer.Button1->setText(QStringLiteral("Close"));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}
