// The main window's connection to the dial server: connecting, the command queue, reading
// replies and the socket's events.
#include "Dialer1.h"
#include "common/Errors.h"
#include "common/Text.h"
#include "conversation/Limits.h"
#include "platform/ClientSocket.h"
#include "platform/Memory.h"
#include "ui/Dialogs.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Far more than a panel can show; a longer server line is cut for display only.
constexpr size_t kMaxPanelText = 1024;

constexpr int kConnectionRefused = 10061;

} // namespace

void TfrmMain::SetPanelText(QLabel* panel, const std::string& text)
{
    panel->setText(ToQ(std::string_view(text).substr(0, kMaxPanelText)));
}

std::string TfrmMain::ShownLines(TStringList::const_iterator begin, TStringList::const_iterator end)
{
    std::string text;
    for (auto line = begin; line != end; ++line) {
        if (line != begin)
            text += '\n';
        if (line->size() > kMaxShownLine)
            text.append(*line, 0, kMaxShownLine).append("...");
        else
            text += *line;
    }
    return text;
}

void TfrmMain::ClearReply()
{
    FReplyLines.clear();
    m_replyBytes = 0;
    m_replyCut = false;
}

void TfrmMain::ShowLinkIcon(const QIcon& icon)
{
    ui.Image1->setPixmap(icon.pixmap(32, 32));
    if (Tray1)
        Tray1->SetIcon(icon);
}

void TfrmMain::ConnectToServer()
{
    int32_t port = 0;
    const std::string portText = FromQ(ui.txtPort->text());
    if (!TryStrToInt(portText, port)) {
        m_dialogs.ShowError("Invalid Port! Please enter a port NUMBER.");
        return;
    }
    const std::string server = FromQ(ui.txtServer->text());
    // The socket refuses a new destination while connected; the failure ends this handler.
    Socket1->SetPort(port);
    if (IsDottedQuad(server))
        Socket1->SetAddress(server);
    else
        Socket1->SetHost(server);
    WriteLog("Trying to connect to: " + server + " on port " + portText);
    FConnectSequence = true;
    SetPanelText(ui.pnlStat, "Connecting to " + server);
    // The connect marker stands at the head of an emptied queue until the greeting's reply has
    // ended: the login then runs one command at a time, polls wait for it, and nothing queued
    // on an earlier connection reaches this one.
    FCurrentCommand = kConnectMarker;
    FCommandQueue.assign(1, std::string(kConnectMarker));
    FLinkState.clear();
    m_reader.Reset();
    ++m_attemptSerial;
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

void TfrmMain::SendCommand(const std::string& command)
{
    if (!command.empty()) {
        FCommandQueue.push_back(command);
        if (FCommandQueue.size() > 1)
            return; // waits behind the command in flight
    }
    // Nothing queued, or the greeting still awaited: there is nothing to send.
    if (FCommandQueue.empty() || FCommandQueue.front() == kConnectMarker)
        return;
    FCurrentCommand = TrimControls(FCommandQueue.front());
    const TCommandEcho echo = EchoForCommand(FCurrentCommand);
    if (echo.Shown) {
        ui.Memo1->appendPlainText(ToQ(echo.Memo));
        WriteLog(echo.Log);
    }
    ClearReply();
    Socket1->SendText(FCurrentCommand + "\r\n");
}

void TfrmMain::Socket1Read()
{
    HandleReceived(Socket1->ReceiveText());
}

void TfrmMain::HandleReceived(std::string_view bytes)
{
    m_reader.Read(bytes, FReadLines);
    if (FReadLines.empty())
        return; // only part of a line so far
    if (!IsPollCommand(FCurrentCommand)) {
        // One batch per read, however many lines it holds; lines that the page would drop
        // again at once are not added at all.
        const auto first = FReadLines.size() > size_t{kMaxEchoLines}
                               ? FReadLines.end() - kMaxEchoLines
                               : FReadLines.begin();
        ui.Memo1->appendPlainText(ToQ(ShownLines(first, FReadLines.end())));
        for (const std::string& line : FReadLines)
            WriteLog("READ: " + line);
        SetPanelText(ui.pnlStat, FReadLines.back());
        if (Tray1)
            Tray1->SetHint("Ostrel: " + FromQ(ui.pnlStat->text()));
    }
    HandleReply();
}

void TfrmMain::HandleReply()
{
    for (const std::string& line : FReadLines) {
        if (m_replyBytes + line.size() <= kMaxReplyBytes) {
            m_replyBytes += line.size() + 1;
            FReplyLines.push_back(line);
        } else {
            // Past the bound only the latest line is kept, in the last place, so that the
            // reply's end is still seen.
            if (!m_replyCut)
                FReplyLines.emplace_back();
            m_replyCut = true;
            FReplyLines.back() = line;
        }
    }
    // A reply that completes while a handler waits in a box is text the server sent unasked:
    // it is kept, but routed only once.
    if (m_handlingReply || !IsReplyComplete(FReplyLines, m_reader))
        return;
    const uint64_t attempt = m_attemptSerial;
    m_handlingReply = true;
    try {
        RunReplyHandler(RouteReply(FCurrentCommand));
    } catch (...) {
        m_handlingReply = false;
        throw;
    }
    m_handlingReply = false;
    // A connection attempt made while the handler waited has a queue of its own.
    if (attempt != m_attemptSerial)
        return;
    if (!FCommandQueue.empty())
        FCommandQueue.erase(FCommandQueue.begin());
    if (!FCommandQueue.empty())
        SendCommand();
}

void TfrmMain::RunReplyHandler(TReplyHandler handler)
{
    switch (handler) {
    case TReplyHandler::None:
        break;
    case TReplyHandler::Greeting:
        GreetingReply();
        break;
    case TReplyHandler::User:
        UserReply();
        break;
    case TReplyHandler::Pass:
        PassReply();
        break;
    case TReplyHandler::Auth:
        AuthReply();
        break;
    case TReplyHandler::List:
        ListReply();
        break;
    case TReplyHandler::Stat:
        StatReply();
        break;
    case TReplyHandler::Dial:
        DialReply();
        break;
    case TReplyHandler::Kill:
        KillReply();
        break;
    case TReplyHandler::Lock:
    case TReplyHandler::Unlock:
        LockReply();
        break;
    case TReplyHandler::LockInfo:
        LockInfoReply();
        break;
    case TReplyHandler::Time:
        TimeReply();
        break;
    case TReplyHandler::Version:
        VersionReply();
        break;
    case TReplyHandler::Who:
        WhoReply();
        break;
    case TReplyHandler::Output:
        ShowOutput();
        break;
    case TReplyHandler::CTime:
        CTimeReply();
        break;
    }
}

void TfrmMain::Socket1Connect()
{
    ui.Memo1->clear();
    WriteLog("Socket connected to server.");
    ui.Memo1->appendPlainText(QStringLiteral("Socket Connected to server.."));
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
    ui.lblServer->setText(QStringLiteral(" <DISCONNECTED> "));
    WriteLog("Socket Disconnected from Host.");
    ui.Memo1->appendPlainText(QStringLiteral("SOCKET DISCONNECTED!"));
    SetPanelText(ui.pnlStat, "SOCKET DISCONNECTED");
    for (QLabel* panel : {ui.pnlConnect, ui.pnlTime, ui.pnlSpeed})
        panel->clear();
    ui.cboList->clear();
    ui.btnConnect->setChecked(false);
    ShowLinkIcon(windowIcon());
    UpdateCommandStates(false);
    CloseLog();
    // Nothing reads what the closed connection sent any more: its memory goes now.
    ClearReply();
    FReplyLines.shrink_to_fit();
    FReadLines = TStringList();
    m_reader.Reset();
    ReleaseFreedMemory();
    if (FCurrentCommand == kCloseMarker) {
        // The icon goes now; the close query that closed the socket then lets the close go
        // ahead, as a second close of the window would.
        delete Tray1;
        Tray1 = nullptr;
    }
}

void TfrmMain::Socket1Error(int& errorCode)
{
    if (errorCode == kConnectionRefused) {
        errorCode = 0;
        ui.btnConnect->setChecked(false);
        m_dialogs.ShowError(
            "Error Trying to Connect to Server! \rMake sure the server is running.");
        SetPanelText(ui.pnlStat, "ERROR Connecting.");
        return;
    }
    const std::string number = std::to_string(errorCode);
    m_dialogs.ShowError("Winsock Error Number: " + number);
    SetPanelText(ui.pnlStat, "WINSOCK ERROR: " + number);
    ui.Timer1->stop();
    FCommandQueue.clear();
    errorCode = 0;
}

void TfrmMain::btnOpenClick()
{
    ConnectToServer();
}

void TfrmMain::btnSendClick()
{
    SendCommand(FromQ(ui.Edit1->text()));
}

void TfrmMain::btnCloseClick()
{
    Socket1->Close();
}
