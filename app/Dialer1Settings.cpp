// The main window's settings (registry or profile file), start-up connection and shutdown.

#include "Dialer1.h"
#include "common/Errors.h"
#include "common/LogText.h"
#include "common/Text.h"
#include "desktop/PasswordPlace.h"
#include "ui/TrayIcon.h"
#include "ui/WindowPlacement.h"
#include "usage/UsageHistory.h"

#include <QCloseEvent>

#include <algorithm>
#include <cstdio>
#include <utility>

TSettings TfrmMain::SettingsFromControls() const
{
    TSettings settings;
    settings.Server = TextBytes(ui.txtServer);
    settings.Port = FromQ(ui.txtPort->text());
    settings.AutoDial = ui.chkAutoDial->isChecked();
    settings.AutoConnect = ui.chkAutoConnect->isChecked();
    settings.UseAuth = ui.chkAuth->isChecked();
    settings.StartMinimized = ui.chkMin->isChecked();
    settings.DisconnectKills = ui.chkDisKills->isChecked();
    settings.SavePass = ui.chkSavePass->isChecked();
    settings.KeepInKeyring = ui.chkKeyring->isChecked();
    settings.Redial = RedialValue();
    settings.RestoreWin = ui.chkRestore->isChecked();
    settings.KeepUsage = ui.chkKeepUsage->isChecked();
    settings.UsageYears = ui.spnUsageYears->value();
    const TUsageBudgetConfig& budget = m_usage ? m_usage->Budget().Config() : m_budgetConfig;
    settings.UsageStartDay = budget.StartDay;
    settings.UsageBudgets = BudgetsText(budget.Minutes);
    settings.UsageBudgetHangUp = budget.HangUp;
    settings.DefaultConn = m_link->defaultConnection();
    settings.Username = TextBytes(ui.txtUser);
    settings.Password = TextBytes(ui.txtPasswd);
    const TWindowBounds bounds = WindowBounds(*this);
    settings.Left = bounds.Left;
    settings.Top = bounds.Top;
    settings.Width = bounds.Width;
    settings.Height = bounds.Height;
    return settings;
}

void TfrmMain::SettingsToControls(const TSettings& settings, const TLoadResult& loaded)
{
    SetTextBytes(ui.txtServer, settings.Server);
    ui.txtPort->setText(ToQ(settings.Port));
    ui.chkAutoDial->setChecked(settings.AutoDial);
    ui.chkAutoConnect->setChecked(settings.AutoConnect);
    ui.chkAuth->setChecked(settings.UseAuth);
    ui.chkMin->setChecked(settings.StartMinimized);
    ui.chkDisKills->setChecked(settings.DisconnectKills);
    ui.chkSavePass->setChecked(settings.SavePass);
    ui.chkKeyring->setChecked(settings.KeepInKeyring);
    ui.spnRedial->setValue(settings.Redial);
    ui.chkRestore->setChecked(settings.RestoreWin);
    ui.chkKeepUsage->setChecked(settings.KeepUsage);
    // A stored number outside the box's range shows as its nearest bound.
    ui.spnUsageYears->setValue(settings.UsageYears);
    ApplyUsageSettings();
    m_budgetConfig.StartDay = std::clamp(settings.UsageStartDay, 1, 31);
    m_budgetConfig.Minutes = BudgetsFromText(settings.UsageBudgets);
    m_budgetConfig.HangUp = settings.UsageBudgetHangUp;
    if (m_usage)
        m_usage->Budget().SetConfig(m_budgetConfig);
    m_link->setDefaultConnection(settings.DefaultConn);
    SetTextBytes(ui.txtUser, settings.Username);
    if (loaded.PasswordRead) {
        SetTextBytes(ui.txtPasswd, settings.Password);
        m_link->setPassword(settings.Password);
    }
    chkSavePassClick();
    ui.grpAuth->setEnabled(ui.chkAuth->isChecked());
    RestoreWindowBounds(*this, {settings.Left, settings.Top, settings.Width, settings.Height},
                        loaded.BoundsRead);
}

void TfrmMain::LoadSettings()
{
    TSettings settings = SettingsFromControls();
    const TLoadResult loaded = m_settings.LoadSettings(settings);
    m_loaded = loaded;
    FHaveSettings = loaded.HaveSettings;
    // What the load read before it ended is shown; the rest keeps its state.
    SettingsToControls(settings, loaded);
    if (!loaded.Complete())
        throw ESettingsError(loaded.Failure);
    if (loaded.SaveNow)
        btnSaveClick();
}

void TfrmMain::chkSavePassClick()
{
    ui.txtPasswd->setEnabled(ui.chkSavePass->isChecked());
    ui.chkKeyring->setEnabled(ui.chkSavePass->isChecked());
}

void TfrmMain::btnSaveClick()
{
    m_passwordPlace->Save(SettingsFromControls());
}

void TfrmMain::FindSavedPassword()
{
    // The login the keyring's item belongs to is the one the window connects to.
    if (m_loaded.PasswordInKeyring || m_loaded.PasswordToMove)
        m_passwordPlace->Loaded(SettingsFromControls(), m_loaded);
}

void TfrmMain::BindPasswordPlace()
{
    connect(m_passwordPlace, &TPasswordPlace::Found, this, [this](const std::string& password) {
        SetTextBytes(ui.txtPasswd, password);
        m_link->setPassword(password);
        PushOptions();
        if (std::exchange(m_linkAsksPassword, false))
            m_link->answerPassword(password);
    });
    // No password from the keyring: the login asks the user, as if none were saved.
    connect(m_passwordPlace, &TPasswordPlace::Missing, this, [this](const QString& why) {
        if (!why.isEmpty())
            TellKeyringProblem(why);
        if (std::exchange(m_linkAsksPassword, false))
            AskTypedPassword();
    });
    connect(m_passwordPlace, &TPasswordPlace::Problem, this, &TfrmMain::TellKeyringProblem);
}

void TfrmMain::TellKeyringProblem(const QString& why)
{
    SetPanelText(ui.pnlStat, why);
    if (FLogFile.IsOpen()) {
        try {
            WriteLog(FromQ(why));
        } catch (const std::exception&) {
            // The log reports its own failures.
        }
    }
}

void TfrmMain::chkAutostartClick()
{
    QString error;
    if (!m_autostart.SetOn(ui.chkAutostart->isChecked(), &error))
        m_dialogs.ShowError(FromQ(error));
    ShowAutostart();
}

void TfrmMain::ApplyCommandLine()
{
    TSettings settings = SettingsFromControls();
    m_settings.ApplyCommandLine(settings);
    if (!m_settings.CommandLineServer().empty())
        SetTextBytes(ui.txtServer, settings.Server);
    if (!m_settings.CommandLinePort().empty())
        ui.txtPort->setText(ToQ(settings.Port));
}

void TfrmMain::AutoConnectAtStart()
{
    // The attempt begins the connect sequence.
    if (FHaveSettings && ui.chkAutoConnect->isChecked())
        ConnectToServer();
}

void TfrmMain::FormCloseQuery(bool& canClose)
{
    // The disconnect handling runs inside this call.
    if (!m_link->CloseToExit())
        return;
    canClose = false;
    // The icon goes now; the close query that closed the socket then lets the close go ahead,
    // as a second close of the window would.
    delete Tray1;
    Tray1 = nullptr;
}

void TfrmMain::FormClose()
{
    m_closed = true;
    // Whatever the socket may still report, during an attempt for instance, reaches nothing:
    // the link gives it up.
    m_link->Shutdown();
    // After a start that could not read the settings completely, the controls hold defaults
    // where the stored values were not reached: those must not replace what is stored.
    if (m_settings.SaveAtClose()) {
        try {
            btnSaveClick();
        } catch (const std::exception& failure) {
            // The user hears of it; the program still ends, also when nobody is there to
            // answer a box.
            const std::string text = ErrorReportText(failure.what());
            if (m_closeUnasked) {
                ReportUnattended(text);
            } else {
                // The program ends once the user has read why.
                m_dialogs.ShowError(text, [this] { emit Closed(); });
                return;
            }
        }
    }
    emit Closed();
}

void TfrmMain::CloseUnasked()
{
    m_closeUnasked = true;
    close();
}

void TfrmMain::ReportUnattended(const std::string& text)
{
    PrintText(stderr, QStringLiteral("ostrel: ") + EscapedLines(ToQ(text)) + QLatin1Char('\n'));
    if (!FLogFile.IsOpen())
        return;
    try {
        WriteLog(text);
    } catch (const std::exception&) {
        // Standard error has it.
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    bool canClose = true;
    Guard([&] { FormCloseQuery(canClose); });
    // Closing the connection lets the close go ahead at once: the second close query of the
    // sequence would find the socket inactive.
    if (!canClose && m_link->IsOpen()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmMain::SetUsageHistory(TUsageHistory* history)
{
    // The budgets go with the history that counts them, and come back when it goes.
    if (m_usage)
        m_budgetConfig = m_usage->Budget().Config();
    m_usage = history;
    if (m_usage)
        m_usage->Budget().SetConfig(m_budgetConfig);
    ApplyUsageSettings();
}

void TfrmMain::ApplyUsageSettings()
{
    if (!m_usage)
        return;
    m_usage->SetKeep(ui.chkKeepUsage->isChecked());
    // Whole years, with a day for each leap year they may hold.
    m_usage->SetRetentionDays(ui.spnUsageYears->value() * 365 +
                              (ui.spnUsageYears->value() + 3) / 4);
}
