#include "Dialer1.h"

#include "common/Errors.h"
#include "conversation/CommandStates.h"
#include "conversation/Limits.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/PasswordPlace.h"
#include "desktop/TrayBackend.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "ui/Application.h"
#include "ui/PageScroller.h"
#include "ui/StatusPanel.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

TfrmMain::TfrmMain(const TfrmMainContext& context)
    : m_application(context.Application), m_tray(context.Tray), m_dialogs(context.Dialogs),
      m_notifier(context.Notifier), m_arguments(context.Arguments),
      FLogFile(LogFilePath(), context.LogClock)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Ostrel"));
    setWindowIcon(m_application.Icon);
    // A line the log could not write is reported after the handler that wrote it, which goes on.
    FLogFile.SetFailureReport([this](int errorCode) {
        QTimer::singleShot(0, this, [this, errorCode] {
            const std::string text = ErrorReportText(
                EInOutError(errorCode, FileErrorText(FLogFile.Path(), errorCode)).what());
            // A closing program has nobody to answer a box.
            if (m_closed || m_closeUnasked)
                ReportUnattended(text);
            else
                m_dialogs.ShowError(text);
        });
    });

    ui.setupUi(this);
    // Enter on the Debug page presses Send, as a dialog's default button; children that take
    // Enter themselves never pass it here.
    ui.shtRaw->installEventFilter(this);
    m_echo = new TEchoView(*ui.Memo1, kMaxEchoLines, kMaxEchoBytes);

    m_link = new LinkClient(this);
    m_link->setObjectName(QStringLiteral("Link"));
    m_link->setLog(&FLogFile);
    m_link->setPrompt(this);
    m_passwordPlace = new TPasswordPlace(
        m_settings, [this] { return SettingsFromControls(); }, this);
    BindPasswordPlace();

    // The icon goes in before the start-up sequence, as the window's components are created
    // first; a refusal ends the window's creation.
    Tray1 = new TTrayIcon(this, m_tray, m_application);
    Tray1->setObjectName(QStringLiteral("Tray1"));
    Tray1->SetHint("Ostrel");
    Tray1->SetPopupMenu(ui.PopupMenu1);
    Bind(Tray1, &TTrayIcon::OnDblClick, [this] { Tray1DblClick(); });
    Bind(Tray1, &TTrayIcon::OnRestore, [this] { Tray1Restore(); });

    BindHandlers();
    BindLink();
    BindAccessibility();
    ShowLinkTip();

    // Outer size 388 x 256 at 96 dpi; the layouts grow it where the desktop's font needs more.
    move(282, 120);
    resize(380, 200);

    MeasurePages();
    Guard([this] { FormCreate(); });
}

void TfrmMain::MeasurePages()
{
    for (TPageScroller* page : findChildren<TPageScroller*>())
        page->Remeasure();
}

void TfrmMain::setVisible(bool visible)
{
    // Sized for its largest page before it shows, so that no page grows it later.
    if (visible && !isVisible())
        MeasurePages();
    QMainWindow::setVisible(visible);
}

TfrmMain::~TfrmMain()
{
    // Whatever the link still reports while the window goes never reaches its freed state.
    m_link->disconnect(this);
    m_link->Shutdown();
}

template <typename Sender, typename Signal>
void TfrmMain::Bind(Sender* sender, Signal signal, std::function<void()> handler)
{
    connect(sender, signal, this, [this, handler = std::move(handler)] { Guard(handler); });
}

void TfrmMain::BindHandlers()
{
    Bind(ui.btnConnect, &QToolButton::clicked, [this] { Connect1Click(ui.btnConnect); });
    for (QAction* item : {ui.Connect1, ui.DisConnect1, ui.Connect2, ui.Disconnect2})
        Bind(item, &QAction::triggered, [this, item] { Connect1Click(item); });
    Bind(ui.btnDial, &QToolButton::clicked, [this] { btnDialClick(); });
    for (QAction* item : {ui.Dial1, ui.Dial2})
        Bind(item, &QAction::triggered, [this] { btnDialClick(); });
    Bind(ui.btnKill, &QToolButton::clicked, [this] { btnKillClick(); });
    for (QAction* item : {ui.HangupKill1, ui.HangupKill2})
        Bind(item, &QAction::triggered, [this] { btnKillClick(); });
    Bind(ui.btnLockDial, &QToolButton::clicked, [this] { btnLockDialClick(); });
    Bind(ui.btnLockKill, &QToolButton::clicked, [this] { btnLockKillClick(); });
    Bind(ui.btnRefresh, &QToolButton::clicked, [this] { btnRefreshClick(); });
    Bind(ui.cboList, &QComboBox::activated, [this] { cboListChange(); });

    Bind(ui.chkAuth, &QCheckBox::toggled, [this] { chkAuthClick(); });
    Bind(ui.chkSavePass, &QCheckBox::toggled, [this] { chkSavePassClick(); });
    Bind(ui.chkAutostart, &QCheckBox::clicked, [this] { chkAutostartClick(); });
    connect(ui.PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (ui.PageControl1->currentWidget() == ui.shtConfig)
            ShowAutostart();
    });
    Bind(ui.txtPasswd, &QLineEdit::textChanged, [this] { txtPasswdChange(); });
    // The options that the link's replies read follow the controls.
    for (QCheckBox* box :
         {ui.chkAuth, ui.chkSavePass, ui.chkAutoDial, ui.chkRestore, ui.chkDisKills})
        connect(box, &QCheckBox::toggled, this, &TfrmMain::PushOptions);
    for (QLineEdit* box : {ui.txtUser, ui.txtServer, ui.txtPort})
        connect(box, &QLineEdit::textChanged, this, &TfrmMain::PushOptions);
    connect(ui.spnRedial, &QSpinBox::textChanged, this, &TfrmMain::PushOptions);
    Bind(ui.btnSave, &QPushButton::clicked, [this] { btnSaveClick(); });

    Bind(ui.btnSend, &QPushButton::clicked, [this] { btnSendClick(); });
    Bind(ui.btnOpen, &QPushButton::clicked, [this] { btnOpenClick(); });
    Bind(ui.btnClose, &QPushButton::clicked, [this] { btnCloseClick(); });

    Bind(ui.ConnInfo1, &QAction::triggered, [this] { ConnInfo1Click(); });
    Bind(ui.ShowVersionInfo1, &QAction::triggered, [this] { ShowVersionInfo1Click(); });
    Bind(ui.ShowLicense1, &QAction::triggered, [this] { ShowLicense1Click(); });
    Bind(ui.ShowHistoryInfo1, &QAction::triggered, [this] { ShowHistoryInfo1Click(); });
    Bind(ui.Exit1, &QAction::triggered, [this] { Exit1Click(); });
    Bind(ui.Normal1, &QAction::triggered, [this] { Normal1Click(); });
    Bind(ui.Configure1, &QAction::triggered, [this] { Configure1Click(); });
    Bind(ui.Debug1, &QAction::triggered, [this] { Debug1Click(); });
    Bind(ui.CurrentClients1, &QAction::triggered, [this] { CurrentClients1Click(); });
    Bind(ui.CurrentLogFile1, &QAction::triggered, [this] { CurrentLogFile1Click(); });
    Bind(ui.AboutBrackwyn1, &QAction::triggered, [this] { AboutBrackwyn1Click(); });
    Bind(ui.Usage1, &QAction::triggered, [this] { Usage1Click(); });
    Bind(ui.chkKeepUsage, &QCheckBox::clicked, [this] { ApplyUsageSettings(); });
    Bind(ui.spnUsageYears, &QSpinBox::valueChanged, [this] { ApplyUsageSettings(); });
    Bind(ui.Usage2, &QAction::triggered, [this] { Usage1Click(); });
    Bind(ui.Restore1, &QAction::triggered, [this] { Restore1Click(); });
    Bind(ui.Exit2, &QAction::triggered, [this] { Exit2Click(); });
}

void TfrmMain::FormCreate()
{
    FLogFile.SetNoLog(false);
    std::vector<std::string> parameters;
    for (const QString& argument : m_arguments)
        parameters.push_back(FromQ(argument));
    const TCommandLine commandLine = m_settings.ReadCommandLine(parameters);
    SetDebugPageShown(commandLine.Debug);
    ui.Debug1->setVisible(commandLine.Debug);
    FLogFile.SetNoLog(commandLine.NoLog);
    ShowPage(commandLine.Debug ? ui.shtRaw : ui.shtMain);
    try {
        LoadSettings();
    } catch (const std::exception&) {
        // The load's failure is reported when the start-up has done the rest: a server or port
        // from the command line is still the one used, the controls follow the usual rule and
        // the log is kept. A failure of the log as well is told in a box of its own.
        ApplyCommandLine();
        try {
            FinishCreate();
        } catch (const std::exception& logFailure) {
            m_dialogs.ShowError(ErrorReportText(logFailure.what()));
        }
        throw;
    }
    ApplyCommandLine();
    FinishCreate();
}

void TfrmMain::FinishCreate()
{
    FindSavedPassword();
    ShowAutostart();
    UpdateCommandStates(false);
    FVersionText = FromQ(tr("Version: ")) + ReadVersionInfo();
    PushOptions();
    OpenLog();
    WriteLog("--------------------------");
    WriteLog("Ostrel Started");
    m_link->Session().ForgetRequests();
}

void TfrmMain::SetDebugPageShown(bool shown)
{
    QTabWidget* pages = ui.PageControl1;
    const int index = pages->indexOf(ui.shtRaw);
    if (shown && index < 0) {
        pages->addTab(ui.shtRaw, m_debugTabText);
    } else if (!shown && index >= 0) {
        // A hidden tab would still be listed to screen readers: the page leaves the tabs.
        m_debugTabText = pages->tabText(index);
        pages->removeTab(index);
    }
}

void TfrmMain::ShowPage(QWidget* page)
{
    if (page == ui.shtConfig)
        ShowAutostart();
    ui.PageControl1->setCurrentWidget(page);
}

void TfrmMain::Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        m_dialogs.ShowError(ErrorReportText(failure.what()));
    }
}

void TfrmMain::UpdateCommandStates(bool connected)
{
    m_commandsConnected = connected;
    TCommandInputs in;
    const std::optional<TRequestResult> dial = m_link->Refusal(TRequestKind::Dial);
    in.DialBusy = dial && dial->Outcome == TOutcome::Busy;
    in.Connected = connected;
    in.ConnInfoEnabled = ui.ConnInfo1->isEnabled();
    in.ConnectionCount = ui.cboList->count();
    in.LinkState = m_link->Session().LinkState();
    in.LockDialDown = ui.btnLockDial->isChecked();
    in.LockKillDown = ui.btnLockKill->isChecked();
    const TCommandStates out = ComputeCommandStates(in);
    const bool dialFocused = ui.btnDial->hasFocus();

    ui.Connect1->setEnabled(out.Connect);
    ui.DisConnect1->setEnabled(out.DisConnect);
    for (QAction* item :
         {ui.ShowVersionInfo1, ui.ShowLicense1, ui.ShowHistoryInfo1, ui.CurrentClients1})
        item->setEnabled(out.ServerInfo);
    ui.ConnInfo1->setEnabled(out.ConnInfo);
    ui.Dial1->setEnabled(out.Dial);
    ui.HangupKill1->setEnabled(out.HangupKill);

    ui.btnDial->setEnabled(ui.Dial1->isEnabled());
    ui.Dial2->setEnabled(ui.Dial1->isEnabled());
    ui.btnKill->setEnabled(ui.HangupKill1->isEnabled());
    ui.HangupKill2->setEnabled(ui.HangupKill1->isEnabled());
    ui.Connect2->setEnabled(ui.Connect1->isEnabled());
    ui.Disconnect2->setEnabled(ui.DisConnect1->isEnabled());
    KeepFocusAfterDial(dialFocused);
}

void TfrmMain::KeepFocusAfterDial(bool dialWasFocused)
{
    // A disabled button hands the focus to the next one in the chain, which after Dial is Lock
    // Dials while the dial waits: the next Space would lock dials. The keyboard belongs on
    // Hangup once the link is up, or back on Dial when the dial has failed.
    if (dialWasFocused && !ui.btnDial->isEnabled()) {
        if (ui.btnKill->isEnabled())
            ui.btnKill->setFocus(Qt::OtherFocusReason);
        else
            m_focusAfterDial = QApplication::focusWidget();
        return;
    }
    if (!m_focusAfterDial)
        return;
    QWidget* next = ui.btnKill->isEnabled()   ? static_cast<QWidget*>(ui.btnKill)
                    : ui.btnDial->isEnabled() ? static_cast<QWidget*>(ui.btnDial)
                                              : nullptr;
    if (!next)
        return;
    if (QApplication::focusWidget() == m_focusAfterDial)
        next->setFocus(Qt::OtherFocusReason);
    m_focusAfterDial = nullptr;
}

void TfrmMain::Tray1Restore()
{
    m_application.RestoreTaskbarWindow();
    raise();
    activateWindow();
    // A box open over the program comes forward with the window and keeps the keyboard: the
    // window alone would cover the one thing that can be answered.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != this) {
        // A window manager may have minimised the box with the window it belongs to.
        box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
        box->raise();
        box->activateWindow();
    }
}

void TfrmMain::Notice(const QString& text)
{
    if (!m_notifier || !Tray1 || m_application.IsTaskbarWindowVisible())
        return;
    // The link words its notices in English; the window says them in its language, with the
    // connection's name and the server's error as they came.
    static const QLatin1StringView linkUp("Link up via "), dialFailed("Dial failed: ");
    QString shown = text;
    if (text == QLatin1String("Link down"))
        shown = tr("Link down");
    else if (text == QLatin1String("Dial failed"))
        shown = tr("Dial failed");
    else if (text.startsWith(linkUp))
        shown = tr("Link up via %1").arg(text.mid(linkUp.size()));
    else if (text.startsWith(dialFailed))
        shown = tr("Dial failed: %1").arg(text.mid(dialFailed.size()));
    m_notifier->Notify(shown);
}

void TfrmMain::ShowDialing()
{
    if (!m_link->dialing()) {
        ui.DialBusy->ClearBusy();
        return;
    }
    if (m_link->dialFailed()) {
        // Nothing runs while the error box waits for the user.
        ui.DialBusy->ShowBusy(
            tr("Attempt %1 of %2 failed")
                .arg(QString::number(m_link->dialAttempt()), QString::number(m_link->dialTotal())),
            false);
        return;
    }
    const QString connection = m_link->dialConnection();
    // One substitution for all three: a connection name holding "%2" stays as it is.
    //: The busy line while a dial waits. %1 is empty or a blank and the connection's name; a
    //: line too narrow for it all keeps what follows the last ", ".
    ui.DialBusy->ShowBusy(tr("Dialing%1, attempt %2 of %3")
                              .arg(connection.isEmpty() ? QString() : QLatin1Char(' ') + connection,
                                   QString::number(m_link->dialAttempt()),
                                   QString::number(m_link->dialTotal())));
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A desktop switched to a dark theme or back: the glyphs follow.
        ui.ShowGlyphs(palette());
        return;
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
        // Minimising the window minimises the program; hiding it is left until the window
        // system has finished the state change.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                Guard([this] { m_application.Minimize(); });
        });
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.shtRaw && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A focused button takes Enter itself, as on a dialog.
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            (focused && focused->isEnabled() ? focused : ui.btnSend)->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
