// The main window's connection to the dial server: connecting, the command queue, reading
// replies and the socket's events.
#include "Dialer1.h"
#include "platform/Memory.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QLabel>

namespace {

// More than a panel can show; a longer server line is cut for display only, so that no read
// lays out a long line of text no one can see.
constexpr size_t kMaxPanelText = 256;

} // namespace

bool TfrmMain::TSocketLink::IsOpen() const
{
    return Socket && Socket->Active();
}

void TfrmMain::TSocketLink::Send(const std::string& bytes)
{
    Socket->SendText(bytes);
}

void TfrmMain::SetPanelText(QLabel* panel, const std::string& text)
{
    panel->setText(ToQ(std::string_view(text).substr(0, kMaxPanelText)));
}

void TfrmMain::ShowLinkIcon(const QIcon& icon)
{
    ui.Image1->setPixmap(icon.pixmap(32, 32));
    if (Tray1)
        Tray1->SetIcon(icon);
}

void TfrmMain::ShowStatus(const std::string& line)
{
    SetPanelText(ui.pnlStat, line);
    if (Tray1)
        Tray1->SetHint("Ostrel: " + FromQ(ui.pnlStat->text()));
}

void TfrmMain::ConnectToServer()
{
    int32_t port = 0;
    const std::string portText = FromQ(ui.txtPort->text());
    if (!TryStrToInt(portText, port)) {
        m_dialogs.ShowError("Invalid Port! Please enter a port NUMBER.");
        return;
    }
    const std::string server = TextBytes(ui.txtServer);
    // The socket refuses a new destination while connected; the failure ends this handler.
    Socket1->SetPort(port);
    if (IsDottedQuad(server))
        Socket1->SetAddress(server);
    else
        Socket1->SetHost(server);
    // Connected there already: the conversation goes on as it is.
    if (Socket1->Active())
        return;
    WriteLog("Trying to connect to: " + server + " on port " + portText);
    SetPanelText(ui.pnlStat, "Connecting to " + server);
    m_session.BeginAttempt();
    Socket1->Open();
}

void TfrmMain::Connect1Click(QObject* sender)
{
    if (sender != ui.btnConnect)
        ui.btnConnect->setChecked(!ui.btnConnect->isChecked());
    if (ui.btnConnect->isChecked())
        ConnectToServer();
    else
        Socket1->Close();
}

void TfrmMain::Socket1Connect()
{
    m_echo->Clear();
    WriteLog("Socket connected to server.");
    m_echo->Append("Socket Connected to server..");
    ui.btnConnect->setChecked(true);
    UpdateCommandStates(false);
    ui.Connect1->setEnabled(false);
    ui.DisConnect1->setEnabled(true);
    ui.Connect2->setEnabled(ui.Connect1->isEnabled());
    ui.Disconnect2->setEnabled(ui.DisConnect1->isEnabled());
    ui.lblServer->setText(ui.txtServer->text() + QLatin1Char(':') + ui.txtPort->text());
}

void TfrmMain::Socket1Disconnect()
{
    ui.Timer1->stop();
    ShowDialing(std::nullopt);
    ui.lblServer->setText(QStringLiteral(" <DISCONNECTED> "));
    WriteLog("Socket Disconnected from Host.");
    m_echo->Append("SOCKET DISCONNECTED!");
    SetPanelText(ui.pnlStat, "SOCKET DISCONNECTED");
    for (QLabel* panel : {ui.pnlConnect, ui.pnlTime, ui.pnlSpeed})
        panel->clear();
    ui.cboList->clear();
    ui.btnConnect->setChecked(false);
    ShowLinkIcon(windowIcon());
    UpdateCommandStates(false);
    CloseLog();
    m_conversation.ConnectionClosed();
    ReleaseFreedMemory();
    if (m_conversation.IsClosing()) {
        // The icon goes now; the close query that closed the socket then lets the close go
        // ahead, as a second close of the window would.
        delete Tray1;
        Tray1 = nullptr;
    }
}
