#pragma once

#include "MainWindowUi.h"
#include "common/LocalClock.h"
#include "common/Text.h"
#include "conversation/LinkClient.h"
#include "desktop/Autostart.h"
#include "desktop/Desktop.h"
#include "platform/ActivityLog.h"
#include "settings/SettingsSession.h"
#include "ui/Dialogs.h"
#include "ui/EchoView.h"
#include "ui/TextBytes.h"
#include "usage/UsageBudget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

class IDesktopNotifier;
class ITrayBackend;
class TApplication;
class TPasswordPlace;
class TTrayIcon;
class TUsageHistory;
struct TSecondaryWindows;

// What the tray's tip tells of the link.
struct TLinkTip
{
    LinkClient::ServerState Server = LinkClient::ServerState::NotConnected;
    QString Destination; // "host:port"
    LinkClient::LinkState Link = LinkClient::LinkState::Unknown;
    QString Connection;
    int OnlineSeconds = -1; // -1 while unknown
    bool Dialing = false;
    QString DialConnection;
    int DialAttempt = 0;
    int DialTotal = 0;
    bool DialFailed = false; // the attempt failed; the next waits for the user
    // The month's budget of the connection up (or the default one), in seconds; -1: none.
    qint64 BudgetSeconds = -1;
    qint64 BudgetUsedSeconds = 0;

    static TLinkTip Of(const LinkClient& link);
};

// The tip's text: the link's state, with the connection's name shortened ("…") where the whole
// would be longer than `maxBytes` bytes, so that the state itself is never cut. The time online
// is told in minutes: the tip changes once a minute at most, not at every poll.
QString LinkTipText(const TLinkTip& tip, size_t maxBytes);

// What the main window is given by the program entry, so that tests can stand in for each part.
struct TfrmMainContext
{
    TApplication& Application;
    ITrayBackend& Tray;
    IDialogs& Dialogs;
    QStringList Arguments; // without the program's own path
    TActivityLog::Clock LogClock = &LocalTimeToTheSecond;
    IDesktopNotifier* Notifier = nullptr; // none: no desktop notifications
};

// The main window: the controls of the three pages, the menus and the tray icon, as a view of
// the link: it shows the link's state and signals, and its controls call the link's slots.
class TfrmMain final : public QMainWindow, private ILinkPrompt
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
    // The usage history that the Config page's options govern; none: not kept.
    void SetUsageHistory(TUsageHistory* history);
    // The Config page's usage options, to the history.
    void ApplyUsageSettings();
    void AutoConnectAtStart();

    void UpdateCommandStates(bool connected);

    // Page switching.
    void Normal1Click() { ShowPage(ui.shtMain); }
    void Configure1Click() { ShowPage(ui.shtConfig); }
    void Debug1Click() { ShowPage(ui.shtRaw); }
    // Shows or removes the Debug page; a removed page is not offered to anyone, screen readers
    // included.
    void SetDebugPageShown(bool shown);

    // The Config page and the connection list.
    void chkAuthClick() { ui.grpAuth->setEnabled(ui.chkAuth->isChecked()); }
    void chkSavePassClick();
    // The start at login follows the box at once; the box shows what is on disk.
    void chkAutostartClick();
    void ShowAutostart() { ui.chkAutostart->setChecked(m_autostart.IsOn()); }
    void txtPasswdChange();
    void cboListChange();

    void Exit1Click() { close(); }
    void Exit2Click() { close(); }

    // Tray.
    void Tray1DblClick() { RestoreFromTray(); }
    void Restore1Click() { RestoreFromTray(); }
    void Tray1Restore();

    // The connection and the command queue live in the link; these are the window's handlers.
    void ConnectToServer() { m_link->connectToServer(); }
    // The socket's connection as the window shows it: the Connect button, the menus, the
    // server's name.
    void ShowConnected();
    void ShowDisconnected();
    void Connect1Click(QObject* sender);
    void btnDialClick() { m_link->dial({}, TOrigin::Window); }
    void btnKillClick() { m_link->hangUp(TOrigin::Window); }
    void btnLockDialClick() { m_link->setDialLocked(ui.btnLockDial->isChecked()); }
    void btnLockKillClick() { m_link->setHangUpLocked(ui.btnLockKill->isChecked()); }
    void btnRefreshClick() { m_link->refresh(); }
    // The texts that the command line put in the boxes are never stored: the loaded ones are.
    // The password goes where the Config page says, the file or the desktop's keyring.
    void btnSaveClick();
    void btnOpenClick() { ConnectToServer(); }
    void btnSendClick() { m_link->sendCommand(ui.Edit1->text().toUtf8()); }
    void btnCloseClick() { m_link->disconnectFromServer(); }
    void ConnInfo1Click() { m_link->requestConnectionInfo(); }
    void ShowVersionInfo1Click() { m_link->requestVersion(); }
    void ShowLicense1Click() { m_link->requestLicense(); }
    void ShowHistoryInfo1Click() { m_link->requestHistory(); }
    void CurrentClients1Click() { m_link->requestClients(); }
    void CurrentLogFile1Click()
    {
        OpenOrReport(m_dialogs, QUrl::fromLocalFile(ToQ(FLogFile.Path())));
    }
    void AboutBrackwyn1Click();
    // The Usage window, from the View menu and the tray's menu.
    void Usage1Click();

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
    // The link to the dial server that this window shows and drives.
    LinkClient& Link() const { return *m_link; }
    TClientSocket* Socket() const { return m_link->Socket(); }
    // The reply lines, the command queue and the command in flight.
    const TConversation& Conversation() const { return m_link->Conversation(); }
    // The login, the link's state and the dial requests.
    const TLinkSession& Session() const { return m_link->Session(); }
    // What the Debug page shows, or will show once it is on screen.
    QString EchoText() const { return m_echo->Text(); }

    // The controls and menus, for the program entry and the tests; the window's own code is
    // the only one that connects them.
    TfrmMainUi& Ui() { return ui; }
    const TfrmMainUi& Ui() const { return ui; }

    void setVisible(bool visible) override;

signals:
    // The window has closed for good; the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindHandlers();
    // The link's state and signals on the controls.
    void BindLink();
    // What the window tells assistive technology and the keyboard beyond the controls' own.
    void BindAccessibility();
    void KeepFocusAfterDial(bool dialWasFocused);
    void FormCreate();
    // The start-up after the settings' load, whether or not the load completed.
    void FinishCreate();
    void ShowPage(QWidget* page);
    // Every page measured afresh, so that the window takes the room of the largest one.
    void MeasurePages();
    // The options of the Config page, for the link.
    void PushOptions();
    void RequestPassword(const QString& user, const QString& server) override;
    void WithdrawPasswordRequest() override;
    // The password prompt, for the question the login asked last.
    void AskTypedPassword();
    void ShowViewer(const QString& caption, const QString& text);
    void ShowConnections();
    void ShowLocks();
    void ShowLinkState(LinkClient::LinkState state);
    void RestoreFromTray();
    // A desktop notification, only while the window is hidden in the notification area.
    void Notice(const QString& text);
    // The busy indicator while a dial waits for its reply: the connection and the attempt.
    void ShowDialing();
    // A status panel's text; a server line far longer than any panel is shown cut.
    void SetPanelText(TStatusPanel* panel, const QString& text);
    // The text a panel shows for what the link reports: the link's own words in the window's
    // language, the server's as they came.
    QString PanelText(const TStatusPanel* panel, const QString& text) const;
    // An information box's text: the version box's own words in the window's language.
    QString InformationText(const QString& text) const;
    // The link lamp's accessible name says which state it shows.
    void NameLinkLamp(const QString& state);
    void ShowLinkIcon(const QIcon& icon);
    // The tray's tip follows the link's state.
    void ShowLinkTip();
    // The Config page, the window's bounds and the default connection as settings, and back.
    TSettings SettingsFromControls() const;
    void SettingsToControls(const TSettings& settings, const TLoadResult& loaded);
    // Loads the settings from the store that the command line names.
    void LoadSettings();
    // Puts the command line's server and port into their boxes.
    void ApplyCommandLine();
    // After the load: a password kept in the keyring is asked for; one still in the file that
    // belongs in the keyring moves there.
    void FindSavedPassword();
    void BindPasswordPlace();
    // Why the keyring gave no password, or a move failed: once in the status line and the log.
    void TellKeyringProblem(const QString& why);
    // A failure at a close nobody asked for: to standard error, and to the log if it is open.
    void ReportUnattended(const std::string& text);
    // A box of the link's, or a line to standard error while the window is closing.
    void ShowLinkError(const QString& text, quint64 wait);
    // What answers the link's box once it is closed; nothing for a box that holds nothing.
    IDialogs::TClosed AnswerFor(quint64 wait);

    // Binds a signal to a handler that runs under the default error report.
    template <typename Sender, typename Signal>
    void Bind(Sender* sender, Signal signal, std::function<void()> handler);

    TfrmMainUi ui;
    TApplication& m_application;
    ITrayBackend& m_tray;
    IDialogs& m_dialogs;
    IDesktopNotifier* m_notifier = nullptr;
    QStringList m_arguments;
    TTrayIcon* Tray1 = nullptr;
    // The socket, the command queue, the login and the link's state live here.
    LinkClient* m_link = nullptr;
    TSecondaryWindows* m_windows = nullptr;
    // Where the focus went when a focused Dial was disabled; it moves on to Hangup once that
    // can be pressed, unless the user has taken it elsewhere.
    QPointer<QWidget> m_focusAfterDial;
    QString m_debugTabText;
    TUsageHistory* m_usage = nullptr;
    // The budgets as loaded, until the history takes them (and after it has gone).
    TUsageBudgetConfig m_budgetConfig;
    // The Debug page's echo; lays out nothing while the page is off screen.
    TEchoView* m_echo = nullptr;
    bool m_closed = false;
    bool m_commandsConnected = false; // the form of the command states last applied
    bool m_closeUnasked = false;

    // The window's own state; the password held and the default connection are the link's.
    bool FHaveSettings = false;
    std::string FVersionText;
    TActivityLog FLogFile; // also holds whether the log is open, and whether logging is off
    // Holds FSettingsFile, FSavedServer and FSavedPort, and the command line's texts.
    TSettingsSession m_settings;
    // Where the saved password lives, and the moves between the file and the keyring.
    TPasswordPlace* m_passwordPlace = nullptr;
    TLoadResult m_loaded;
    // The login waits for the password, which the keyring is asked for.
    bool m_linkAsksPassword = false;
    QString m_askedUser;
    QString m_askedServer;
    TAutostart m_autostart;
};
