#pragma once

#include "MainWindowUi.h"
#include "common/LocalClock.h"
#include "common/Text.h"
#include "conversation/Session.h"
#include "platform/ActivityLog.h"
#include "platform/ClientSocket.h"
#include "settings/SettingsSession.h"
#include "ui/Desktop.h"
#include "ui/Dialogs.h"
#include "ui/EchoView.h"
#include "ui/TextBytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

class IDesktopNotifier;
class INotifyShell;
class TApplication;
class TTrayIcon;
struct TSecondaryWindows;

// What the main window is given by the program entry, so that tests can stand in for each part.
struct TfrmMainContext
{
    TApplication& Application;
    INotifyShell& Shell;
    IDialogs& Dialogs;
    QStringList Arguments; // without the program's own path
    TActivityLog::Clock LogClock = &LocalTimeToTheSecond;
    IDesktopNotifier* Notifier = nullptr; // none: no desktop notifications
};

// The main window: the controls of the three pages, the menus, the tray icon, and the glue
// between them and the conversation, settings and log.
class TfrmMain final : public QMainWindow, private IConversationView, private ISessionView
{
    Q_OBJECT
public:
    explicit TfrmMain(const TfrmMainContext& context);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Runs a handler under the default error report: a failure that leaves it ends it and is
    // shown in an error box; the program carries on.
    void Guard(const std::function<void()>& handler);

    // The secondary windows, created by the program entry after this window.
    void SetSecondaryWindows(TSecondaryWindows* windows) { m_windows = windows; }
    void AutoConnectAtStart();

    void UpdateCommandStates(bool connected) override;

    // Page switching.
    void Normal1Click() { ShowPage(ui.shtMain); }
    void Configure1Click() { ShowPage(ui.shtConfig); }
    void Debug1Click() { ShowPage(ui.shtRaw); }
    void PageControl1Change() {}

    // The Config page and the connection list.
    void chkAuthClick() { ui.grpAuth->setEnabled(ui.chkAuth->isChecked()); }
    void chkSavePassClick() { ui.txtPasswd->setEnabled(ui.chkSavePass->isChecked()); }
    void txtPasswdChange() { FPassword = TextBytes(ui.txtPasswd); }
    void cboListChange() { FDefaultConn = ui.cboList->currentIndex(); }

    void Exit1Click() { close(); }
    void Exit2Click() { close(); }

    // Tray.
    void Tray1DblClick() { RestoreFromTray(); }
    void Restore1Click() { RestoreFromTray(); }
    void Tray1Restore();

    // The connection and the command queue.
    void ConnectToServer();
    // Queues the command and sends it when nothing is in flight; without one, sends the head
    // of the queue.
    void SendCommand(const std::string& command = {}) { m_conversation.SendCommand(command); }
    void Socket1Connect();
    void Socket1Read() { HandleReceived(Socket1->ReceiveText()); }
    // The read handling for the bytes of one read: cut into lines, echoed, logged, handled.
    void HandleReceived(std::string_view bytes) { m_conversation.Received(bytes); }
    void Socket1Disconnect();
    void Socket1Error(int& errorCode) { m_session.SocketError(errorCode); }
    void Connect1Click(QObject* sender);
    // The poll tick.
    void Timer1Timer() { m_session.Poll(); }
    void btnDialClick() { m_session.Dial(); }
    void btnKillClick() { SendCommand("KILL"); }
    void btnLockDialClick() { SendCommand(LockCommand("DIAL", ui.btnLockDial->isChecked())); }
    void btnLockKillClick() { SendCommand(LockCommand("KILL", ui.btnLockKill->isChecked())); }
    void btnRefreshClick() { SendCommand("STAT"); }
    // The texts that the command line put in the boxes are never stored: the loaded ones are.
    void btnSaveClick() { m_settings.SaveSettings(SettingsFromControls()); }
    void btnOpenClick() { ConnectToServer(); }
    void btnSendClick() { SendCommand(FromQ(ui.Edit1->text())); }
    void btnCloseClick() { Socket1->Close(); }
    void ConnInfo1Click() { SendCommand("CINFO:" + SelectedConnection()); }
    void ShowVersionInfo1Click() { SendCommand("VERSION"); }
    void ShowLicense1Click() { SendCommand("LICENSE"); }
    void ShowHistoryInfo1Click() { SendCommand("HISTORY"); }
    void CurrentClients1Click() { SendCommand("WHO"); }
    void CurrentLogFile1Click()
    {
        OpenOrReport(m_dialogs, QUrl::fromLocalFile(ToQ(FLogFile.Path())));
    }
    void AboutBrackwyn1Click();

    // The settings: the store, the command line's texts, whether a close saves.
    const TSettingsSession& SettingsSession() const { return m_settings; }
    bool HaveSettings() const { return FHaveSettings; }
    const std::string& VersionText() const { return FVersionText; }

    // The shutdown sequence: the close query (false refuses the close) and the close.
    void FormCloseQuery(bool& canClose);
    void FormClose();
    // Closes the window for a signal or the end of the desktop session: nobody may be at the
    // screen, so a failed save is written to standard error and the log instead of a box.
    void CloseUnasked();

    // The activity log.
    void OpenLog() { FLogFile.Open(); }
    void WriteLog(const std::string& message) { FLogFile.Write(message); }
    void CloseLog() { FLogFile.Close(); }
    TActivityLog& LogFile() { return FLogFile; }

    // The spin edit's value; a text that is not a whole number reads as 0.
    int RedialValue() const { return StrToIntOrZero(FromQ(ui.spnRedial->cleanText())); }

    TTrayIcon* Tray() const { return Tray1; }
    TClientSocket* Socket() const { return Socket1; }
    // The reply lines, the command queue and the command in flight.
    const TConversation& Conversation() const { return m_conversation; }
    // The login, the link's state and the dial requests.
    const TLinkSession& Session() const { return m_session; }
    // What the Debug page shows, or will show once it is on screen.
    QString EchoText() const { return m_echo->Text(); }
    int DefaultConn() const { return FDefaultConn; }
    void SetDefaultConn(int index) { FDefaultConn = index; }
    const std::string& Password() const { return FPassword; }

    // The controls and menus, for the program entry and the tests; the window's own code is
    // the only one that connects them.
    TfrmMainUi& Ui() { return ui; }
    const TfrmMainUi& Ui() const { return ui; }

signals:
    // The window has closed for good; the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindHandlers();
    void FormCreate();
    void ShowPage(QWidget* page);
    // What the conversation shows, and the handlers it runs.
    void Echo(const std::string& text) override { m_echo->Append(text); }
    void Log(const std::string& message) override { WriteLog(message); }
    void LogLines(std::string_view prefix, std::span<const std::string> texts) override
    {
        FLogFile.WriteLines(prefix, texts);
    }
    void ShowStatus(const std::string& line) override;
    void RunReplyHandler(TReplyHandler handler) override { m_session.RunReplyHandler(handler); }
    // What the link session reads and shows.
    TSessionControls Controls() const override;
    std::optional<std::string> PromptPassword() override;
    void ShowError(const std::string& text) override { m_dialogs.ShowError(text); }
    void ShowInformation(const std::string& text) override { m_dialogs.ShowInformation(text); }
    void ShowViewer(const TViewerText& shown) override;
    void ShowStatusPanel(const std::string& text) override { SetPanelText(ui.pnlStat, text); }
    void AddConnections(const TStringList& names, int selected) override;
    void ShowLocks(const TLockReport& locks) override;
    void ShowConnectPanel(const std::string& text) override { SetPanelText(ui.pnlConnect, text); }
    void ShowLinkUp(const std::string& connection, const std::string& speed) override;
    void ShowLinkDown() override;
    void ShowLinkState(const std::string& state) override;
    void ShowOnlineTime(const std::string& text) override { SetPanelText(ui.pnlTime, text); }
    void RestoreFromTray() override;
    void StartPoll() override;
    void StopPoll() override { ui.Timer1->stop(); }
    void ConnectFailed() override { ui.btnConnect->setChecked(false); }
    void Connect() override { ConnectToServer(); }
    void CloseConnection() override { Socket1->Close(); }
    // A desktop notification, only while the window is hidden in the notification area.
    void Notice(const std::string& text) override;
    // The busy indicator while a dial waits for its reply: the connection and the attempt.
    void ShowDialing(const std::optional<TDialProgress>& dial) override;
    // A status panel's text; a server line far longer than any panel is shown cut.
    void SetPanelText(QLabel* panel, const std::string& text);
    void ShowLinkIcon(const QIcon& icon);
    // The Config page, the window's bounds and FDefaultConn as settings, and back.
    TSettings SettingsFromControls() const;
    void SettingsToControls(const TSettings& settings, const TLoadResult& loaded);
    // Loads the settings from the store that the command line names.
    void LoadSettings();
    // Puts the command line's server and port into their boxes.
    void ApplyCommandLine();
    // A failure at a close nobody asked for: to standard error, and to the log if it is open.
    void ReportUnattended(const std::string& text);

    // The text of the selected connection; empty when none is selected.
    std::string SelectedConnection() const
    {
        return ItemBytes(ui.cboList, ui.cboList->currentIndex());
    }

    // Binds a signal to a handler that runs under the default error report.
    template <typename Sender, typename Signal>
    void Bind(Sender* sender, Signal signal, std::function<void()> handler);

    TfrmMainUi ui;
    TApplication& m_application;
    INotifyShell& m_shell;
    IDialogs& m_dialogs;
    IDesktopNotifier* m_notifier = nullptr;
    QStringList m_arguments;
    TTrayIcon* Tray1 = nullptr;
    TClientSocket* Socket1 = nullptr;
    // The socket as the conversation sees it.
    struct TSocketLink final : IConversationLink
    {
        TClientSocket* Socket = nullptr;
        bool IsOpen() const override;
        void Send(const std::string& bytes) override;
    } m_link;
    // The reply lines, the command queue and the command in flight live here.
    TConversation m_conversation;
    // The login, the link's state and the dial requests, with the reply handlers.
    TLinkSession m_session;
    TSecondaryWindows* m_windows = nullptr;
    // The Debug page's echo; lays out nothing while the page is off screen.
    TEchoView* m_echo = nullptr;
    bool m_closed = false;
    bool m_closeUnasked = false;

    // State, in the order the program has always declared it.
    bool FHaveSettings = false;
    std::string FVersionText;
    TActivityLog FLogFile; // also holds whether the log is open, and whether logging is off
    std::string FPassword;
    int32_t FDefaultConn = -1;
    // Holds FSettingsFile, FSavedServer and FSavedPort, and the command line's texts.
    TSettingsSession m_settings;
};
