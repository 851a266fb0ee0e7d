#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TBusyIndicator;

// The main window's controls, menus and poll timer, built apart from what they do. Each keeps
// its name as its objectName, so that tests and accessibility tools can find it either way.
struct TfrmMainUi
{
    QTabWidget* PageControl1 = nullptr;
    QWidget* shtMain = nullptr;
    QWidget* shtConfig = nullptr;
    QWidget* shtRaw = nullptr;

    QLabel* Label3 = nullptr;
    QComboBox* cboList = nullptr;
    QToolButton* btnConnect = nullptr;
    QToolButton* btnDial = nullptr;
    QToolButton* btnKill = nullptr;
    QToolButton* btnLockDial = nullptr;
    QToolButton* btnLockKill = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* pnlConnect = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* pnlTime = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* pnlSpeed = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* lblServer = nullptr;
    TBusyIndicator* DialBusy = nullptr; // shown while a dial waits for its reply
    QLabel* Label4 = nullptr;
    QLabel* pnlStat = nullptr;
    QToolButton* btnRefresh = nullptr;

    QLabel* Label1 = nullptr;
    QLineEdit* txtServer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtPort = nullptr;
    QCheckBox* chkAuth = nullptr;
    QCheckBox* chkSavePass = nullptr;
    QGroupBox* grpAuth = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* txtUser = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* txtPasswd = nullptr;
    QCheckBox* chkMin = nullptr;
    QCheckBox* chkDisKills = nullptr;
    QCheckBox* chkAutoConnect = nullptr;
    QCheckBox* chkAutoDial = nullptr;
    QCheckBox* chkRestore = nullptr;
    QSpinBox* spnRedial = nullptr;
    QLabel* Label10 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* btnSave = nullptr;

    QLineEdit* Edit1 = nullptr;
    QPushButton* btnSend = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnClose = nullptr;

    QTimer* Timer1 = nullptr;

    QMenu* Control1 = nullptr;
    QAction* Connect1 = nullptr;
    QAction* DisConnect1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Dial1 = nullptr;
    QAction* HangupKill1 = nullptr;
    QAction* ConnInfo1 = nullptr;
    QAction* N2 = nullptr;
    QAction* ShowVersionInfo1 = nullptr;
    QAction* ShowLicense1 = nullptr;
    QAction* ShowHistoryInfo1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* View1 = nullptr;
    QAction* Normal1 = nullptr;
    QAction* Configure1 = nullptr;
    QAction* Debug1 = nullptr;
    QAction* N4 = nullptr;
    QAction* CurrentClients1 = nullptr;
    QAction* CurrentLogFile1 = nullptr;
    QAction* N7 = nullptr;
    QAction* AboutBrackwyn1 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Restore1 = nullptr;
    QAction* Connect2 = nullptr;
    QAction* Disconnect2 = nullptr;
    QAction* N5 = nullptr;
    QAction* Dial2 = nullptr;
    QAction* HangupKill2 = nullptr;
    QAction* N6 = nullptr;
    QAction* Exit2 = nullptr;

    // Builds the three pages, the menus and the timer into the window, in their start-up
    // state; connects nothing.
    void setupUi(QMainWindow* frmMain);

private:
    void CreateMainPage();
    void CreateConfigPage();
    void CreateDebugPage();
    void CreateMenus(QMainWindow* frmMain);
};
