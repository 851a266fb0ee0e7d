// The main window's settings (registry or profile file), start-up connection and shutdown.
#include "Dialer1.h"
#include "common/Errors.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ClientSocket.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "ui/Dialogs.h"
#include "ui/TrayIcon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <optional>

namespace {

const std::string kKey = "SOFTWARE\\Tarvel\\Brackwyn";

enum BoundsPart
{
    Left,
    Top,
    Width,
    Height
};

// Per-user values that a load finds in the machine key are moved out by the save.
constexpr const char* kMovedFromMachine[] = {
    "AutoDial", "AutoConnect", "POS-Left", "POS-Top",        "POS-Height", "POS-Width",
    "UseAuth",  "Username",    "Passwd",   "StartMinimized", "Redial",
};

std::string scrambled(std::string text)
{
    ScramblePassword(text);
    return text;
}

// Puts a text into a box for the time of a save, and back afterwards, also when it fails.
class HeldText final
{
public:
    HeldText(QLineEdit* box, const std::string& saved) : m_box(box)
    {
        if (saved.empty())
            return;
        m_shown = box->text();
        box->setText(ToQ(saved));
    }
    ~HeldText()
    {
        if (m_shown)
            m_box->setText(*m_shown);
    }
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;

private:
    QLineEdit* m_box;
    std::optional<QString> m_shown;
};

} // namespace

int32_t TfrmMain::BoundsPart(int part) const
{
    switch (part) {
    // The window's own area: a frame's size is the desktop's business, and a position taken
    // with it would creep at every start.
    case Left:
        return geometry().x();
    case Top:
        return geometry().y();
    case Width:
        return width();
    default:
        return height();
    }
}

void TfrmMain::SetBoundsPart(int part, int32_t value)
{
    // Stored numbers may be anything: sizes stay within what a screen can show.
    constexpr int32_t kLimit = 16384;
    switch (part) {
    case Left:
        setGeometry(std::clamp(value, -kLimit, kLimit), geometry().y(), width(), height());
        break;
    case Top:
        setGeometry(geometry().x(), std::clamp(value, -kLimit, kLimit), width(), height());
        break;
    case Width:
        resize(std::clamp(value, 1, kLimit), height());
        break;
    default:
        resize(width(), std::clamp(value, 1, kLimit));
        break;
    }
}

void TfrmMain::EnsureReachable()
{
    // A position saved on a screen that is gone would leave the window where nobody sees it.
    const QRect frame = geometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame))
            return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft() + QPoint(40, 40));
}

void TfrmMain::LoadRegistrySettings()
{
    TRegistry registry(ConfigFolder());
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    FHaveSettings = registry.KeyExists(kKey);
    registry.OpenKey(kKey, true);
    ui.txtServer->setText(ToQ(registry.ReadString("Server")));
    try {
        ui.txtPort->setText(QString::number(registry.ReadInteger("Port")));
    } catch (const std::exception&) {
        ui.txtPort->setText(QStringLiteral("224"));
    }
    // A machine key holding a user name holds the per-user values too: they are read from it,
    // and the save at the end moves them to the user key.
    const bool fromMachine = registry.ValueExists("Username");
    if (!fromMachine) {
        registry.CloseKey();
        registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
        registry.OpenKey(kKey, true);
    }
    try {
        ui.chkAutoDial->setChecked(registry.ReadBool("AutoDial"));
        ui.chkAutoConnect->setChecked(registry.ReadBool("AutoConnect"));
        ui.chkAuth->setChecked(registry.ReadBool("UseAuth"));
        ui.chkMin->setChecked(registry.ReadBool("StartMinimized"));
        ui.chkDisKills->setChecked(registry.ReadBool("DisconnectKills"));
        ui.chkSavePass->setChecked(registry.ReadBool("SavePass"));
        ui.spnRedial->setValue(registry.ReadInteger("Redial"));
    } catch (const std::exception&) {
        // The first failing read ends the run; the rest keep their states.
    }
    try {
        ui.chkRestore->setChecked(registry.ReadBool("RestoreWin"));
    } catch (const std::exception&) {
        ui.chkRestore->setChecked(true);
    }
    try {
        FDefaultConn = registry.ReadInteger("DefaultConn");
    } catch (const std::exception&) {
        FDefaultConn = -1;
    }
    ui.txtUser->setText(ToQ(registry.ReadString("Username")));
    if (ui.chkSavePass->isChecked()) {
        const std::string password = scrambled(registry.ReadString("Passwd"));
        ui.txtPasswd->setText(ToQ(password));
        FPassword = password;
    }
    ui.txtPasswd->setEnabled(ui.chkSavePass->isChecked());
    ui.grpAuth->setEnabled(ui.chkAuth->isChecked());
    if (FHaveSettings) {
        try {
            for (auto [name, part] :
                 {std::pair{"POS-Left", Left}, std::pair{"POS-Top", Top},
                  std::pair{"POS-Width", Width}, std::pair{"POS-Height", Height}})
                SetBoundsPart(part, registry.ReadInteger(name));
        } catch (const std::exception&) {
        }
        EnsureReachable();
    }
    registry.CloseKey();
    if (fromMachine)
        btnSaveClick();
}

void TfrmMain::SaveRegistrySettings()
{
    TRegistry registry(ConfigFolder());
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    registry.OpenKey(kKey, true);
    registry.WriteString("Server", FromQ(ui.txtServer->text()));
    registry.WriteInteger("Port", StrToIntOrZero(FromQ(ui.txtPort->text())));
    const bool moveFromMachine = registry.ValueExists("Username");
    registry.CloseKey();
    registry.SetRootKey(TRegistry::HKEY_CURRENT_USER);
    registry.OpenKey(kKey, true);
    registry.WriteBool("AutoDial", ui.chkAutoDial->isChecked());
    registry.WriteBool("AutoConnect", ui.chkAutoConnect->isChecked());
    registry.WriteBool("DisconnectKills", ui.chkDisKills->isChecked());
    registry.WriteBool("SavePass", ui.chkSavePass->isChecked());
    registry.WriteInteger("POS-Left", BoundsPart(Left));
    registry.WriteInteger("POS-Top", BoundsPart(Top));
    registry.WriteInteger("POS-Height", BoundsPart(Height));
    registry.WriteInteger("POS-Width", BoundsPart(Width));
    registry.WriteBool("UseAuth", ui.chkAuth->isChecked());
    registry.WriteString("Username", FromQ(ui.txtUser->text()));
    registry.WriteString("Passwd", scrambled(FromQ(ui.txtPasswd->text())));
    registry.WriteBool("StartMinimized", ui.chkMin->isChecked());
    registry.WriteBool("RestoreWin", ui.chkRestore->isChecked());
    registry.WriteInteger("DefaultConn", FDefaultConn);
    registry.WriteInteger("Redial", RedialValue());
    registry.CloseKey();
    // Only once the user key holds them are the per-user values taken out of the machine key,
    // so that a save cut short never loses them.
    if (moveFromMachine) {
        registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
        registry.OpenKey(kKey, true);
        for (const char* name : kMovedFromMachine)
            registry.DeleteValue(name);
        registry.CloseKey();
    }
}

void TfrmMain::LoadIniSettings(const std::string& path)
{
    const TIniFile ini(path);
    ui.txtServer->setText(ToQ(ini.ReadString("MAIN", "Server", "")));
    ui.txtPort->setText(QString::number(ini.ReadInteger("MAIN", "Port", 224)));
    ui.chkAutoDial->setChecked(ini.ReadBool("USER", "AutoDial", false));
    ui.chkAutoConnect->setChecked(ini.ReadBool("USER", "AutoConnect", true));
    ui.chkAuth->setChecked(ini.ReadBool("USER", "UseAuth", false));
    ui.chkMin->setChecked(ini.ReadBool("USER", "StartMinimized", false));
    ui.chkDisKills->setChecked(ini.ReadBool("USER", "DisconnectKills", false));
    ui.chkSavePass->setChecked(ini.ReadBool("USER", "SavePass", false));
    ui.chkRestore->setChecked(ini.ReadBool("USER", "RestoreWin", true));
    FDefaultConn = ini.ReadInteger("USER", "DefaultConn", -1);
    ui.txtUser->setText(ToQ(ini.ReadString("USER", "Username", "")));
    ui.spnRedial->setValue(ini.ReadInteger("USER", "Redial", 3));
    if (ui.chkSavePass->isChecked()) {
        const std::string password = scrambled(ini.ReadString("USER", "Passwd", ""));
        ui.txtPasswd->setText(ToQ(password));
        FPassword = password;
    }
    ui.txtPasswd->setEnabled(ui.chkSavePass->isChecked());
    ui.grpAuth->setEnabled(ui.chkAuth->isChecked());
    FHaveSettings = !ui.txtServer->text().isEmpty();
    if (FHaveSettings) {
        SetBoundsPart(Left, ini.ReadInteger("USER", "POS-Left", 100));
        SetBoundsPart(Top, ini.ReadInteger("USER", "POS-Top", 100));
        SetBoundsPart(Width, ini.ReadInteger("USER", "POS-Width", BoundsPart(Width)));
        SetBoundsPart(Height, ini.ReadInteger("USER", "POS-Height", BoundsPart(Height)));
        EnsureReachable();
    }
}

void TfrmMain::SaveIniSettings(const std::string& path)
{
    TIniFile ini(path);
    ini.WriteString("MAIN", "Server", FromQ(ui.txtServer->text()));
    ini.WriteInteger("MAIN", "Port", StrToIntOrZero(FromQ(ui.txtPort->text())));
    ini.WriteBool("USER", "AutoDial", ui.chkAutoDial->isChecked());
    ini.WriteBool("USER", "AutoConnect", ui.chkAutoConnect->isChecked());
    ini.WriteBool("USER", "DisconnectKills", ui.chkDisKills->isChecked());
    ini.WriteBool("USER", "SavePass", ui.chkSavePass->isChecked());
    ini.WriteInteger("USER", "POS-Left", BoundsPart(Left));
    ini.WriteInteger("USER", "POS-Top", BoundsPart(Top));
    ini.WriteInteger("USER", "POS-Height", BoundsPart(Height));
    ini.WriteInteger("USER", "POS-Width", BoundsPart(Width));
    ini.WriteBool("USER", "UseAuth", ui.chkAuth->isChecked());
    ini.WriteString("USER", "Username", FromQ(ui.txtUser->text()));
    ini.WriteString("USER", "Passwd", scrambled(FromQ(ui.txtPasswd->text())));
    ini.WriteBool("USER", "StartMinimized", ui.chkMin->isChecked());
    ini.WriteBool("USER", "RestoreWin", ui.chkRestore->isChecked());
    ini.WriteInteger("USER", "DefaultConn", FDefaultConn);
    ini.WriteInteger("USER", "Redial", RedialValue());
}

void TfrmMain::btnSaveClick()
{
    // The texts that the command line put in the boxes are never stored: the loaded ones are,
    // and the command line's come back after the save, also after a failed one.
    const HeldText server(ui.txtServer, FSavedServer);
    const HeldText port(ui.txtPort, FSavedPort);
    if (FSettingsFile == "-USEREG")
        SaveRegistrySettings();
    else
        SaveIniSettings(FSettingsFile);
}

void TfrmMain::AutoConnectAtStart()
{
    if (FHaveSettings && ui.chkAutoConnect->isChecked()) {
        FConnectSequence = true;
        ConnectToServer();
    }
}

void TfrmMain::FormCloseQuery(bool& canClose)
{
    if (!Socket1->Active())
        return;
    m_conversation.MarkClosing();
    canClose = false;
    // The disconnect handling runs inside this call and removes the icon.
    Socket1->Close();
}

void TfrmMain::FormClose()
{
    m_closed = true;
    // Whatever the socket may still report, during an attempt for instance, reaches nothing.
    Socket1->Detach();
    ui.Timer1->stop();
    m_conversation.Reset();
    try {
        btnSaveClick();
    } catch (const std::exception& failure) {
        // The user hears of it; the program still ends.
        m_dialogs.ShowError(ErrorReportText(failure.what()));
    }
    try {
        FLogFile.Flush();
    } catch (const std::exception&) {
        // Tried again as the program ends.
    }
    emit Closed();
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
    if (!canClose && Socket1->Active()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
