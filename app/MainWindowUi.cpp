#include "MainWindowUi.h"

#include "conversation/Limits.h"
#include "ui/Resources.h"
#include "ui/SpeedButton.h"
#include "ui/StatusPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// The default server: the gateway of a typical home network.
constexpr const char* kDefaultServer = "192.168.1.1";

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QLabel* makeLabel(const char* name, const char* caption, QWidget* parent)
{
    auto* label = named(new QLabel(QLatin1String(caption), parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Holds one status panel and fills itself with it. A new text in a bare label asks every layout
// up to the window to lay out again, and the tab page then repaints whole; in here it goes no
// further, so that a poll that only moves the time online repaints that panel alone.
class TPanelHolder final : public QWidget
{
public:
    TPanelHolder(QLabel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
    {
        setObjectName(panel->objectName() + QStringLiteral("Holder"));
        panel->setParent(this);
        setSizePolicy(panel->sizePolicy());
        setMinimumWidth(panel->minimumWidth());
    }
    // A panel shows one line: its height does not depend on the text.
    QSize sizeHint() const override { return m_panel->sizeHint(); }
    QSize minimumSizeHint() const override { return m_panel->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { m_panel->setGeometry(rect()); }

private:
    QLabel* m_panel;
};

// A sunken status panel. Its text comes from the server, so it is plain and never widens the
// window however long it is.
QLabel* makePanel(const char* name, QWidget* parent)
{
    auto* panel = named(new TStatusPanel(parent), name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Room for a link state with a short connection name; longer texts end in "…".
    panel->setMinimumWidth(
        panel->fontMetrics().horizontalAdvance(QStringLiteral("CONNECTED via ")) +
        panel->fontMetrics().averageCharWidth() * 6);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Filled, the panel hides what lies behind it, so a new text repaints nothing else.
    panel->setAutoFillBackground(true);
    new TPanelHolder(panel, parent);
    return panel;
}

// What the layouts hold of a status panel.
QWidget* held(QLabel* panel)
{
    return panel->parentWidget();
}

// Gives a widget the system's fixed-width font when its page is first shown.
class TFixedFontOnShow final : public QObject
{
public:
    TFixedFontOnShow(QWidget& page, QWidget& widget) : QObject(&page), m_widget(widget)
    {
        page.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            m_widget.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_widget;
};

QToolButton* makeSpeedButton(const char* name, const char* caption, const char* hint,
                             const char* glyph, bool toggle, QWidget* parent)
{
    auto* button = named(new TSpeedButton(parent), name);
    button->setText(QLatin1String(caption));
    button->setToolTip(QLatin1String(hint));
    if (glyph) {
        button->setIcon(LoadIconResource(glyph));
        button->setToolButtonStyle(caption[0] ? Qt::ToolButtonTextBesideIcon
                                              : Qt::ToolButtonIconOnly);
    }
    button->setCheckable(toggle);
    button->setAutoRaise(false);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

QCheckBox* makeCheckBox(const char* name, const char* caption, QWidget* parent)
{
    return named(new QCheckBox(QLatin1String(caption), parent), name);
}

QAction* makeAction(QMenu* menu, const char* name, const char* caption)
{
    auto* action = named(menu->addAction(QLatin1String(caption)), name);
    return action;
}

QAction* makeSeparator(QMenu* menu, const char* name)
{
    return named(menu->addSeparator(), name);
}

} // namespace

void TfrmMainUi::setupUi(QMainWindow* frmMain)
{
    PageControl1 = named(new QTabWidget(frmMain), "PageControl1");
    frmMain->setCentralWidget(PageControl1);
    CreateMainPage();
    CreateConfigPage();
    CreateDebugPage();
    CreateMenus(frmMain);

    Timer1 = named(new QTimer(frmMain), "Timer1");
    Timer1->setInterval(2000);
}

void TfrmMainUi::CreateMainPage()
{
    shtMain = named(new QWidget, "shtMain");
    PageControl1->addTab(shtMain, QStringLiteral("Main"));

    Label3 = makeLabel("Label3", "Connections:", shtMain);
    cboList = named(new QComboBox(shtMain), "cboList");
    cboList->setEditable(false);
    cboList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboList->setMinimumContentsLength(16);
    cboList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    btnConnect =
        makeSpeedButton("btnConnect", "Connect", "Connect to Server", "connect", true, shtMain);
    btnDial = makeSpeedButton("btnDial", "Dial", "Dial this Connection", nullptr, false, shtMain);
    // Two images: the normal one and the disabled look.
    btnDial->setIcon(LoadIconFaces({{"dial"}, {"dialdisabled", QIcon::Disabled}}));
    btnDial->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnKill = makeSpeedButton("btnKill", "Hangup", "Kill (Hangup) this connection", "hangup", false,
                              shtMain);
    btnLockDial =
        makeSpeedButton("btnLockDial", "Lock Dials", "Lock for Dials", "lock", true, shtMain);
    btnLockKill = makeSpeedButton("btnLockKill", "Lock Kills", "Lock Kills", "lock", true, shtMain);
    // The lock glyphs show open while up and shut while down; both buttons share one.
    const QIcon lockGlyph = LoadIconFaces({{"unlock"}, {"lock", QIcon::Normal, QIcon::On}});
    for (QToolButton* lock : {btnLockDial, btnLockKill})
        lock->setIcon(lockGlyph);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Current Status"), shtMain), "GroupBox1");
    Label5 = makeLabel("Label5", "Status:", GroupBox1);
    pnlConnect = makePanel("pnlConnect", GroupBox1);
    Label6 = makeLabel("Label6", "Time Online:", GroupBox1);
    pnlTime = makePanel("pnlTime", GroupBox1);
    Label7 = makeLabel("Label7", "Connect Speed:", GroupBox1);
    pnlSpeed = makePanel("pnlSpeed", GroupBox1);
    Image1 = named(new QLabel(GroupBox1), "Image1");
    Image1->setFixedSize(33, 33);
    Image1->setAlignment(Qt::AlignCenter);
    Label11 = makeLabel("Label11", "Server: ", GroupBox1);
    lblServer = makeLabel("lblServer", "<DISCONNECTED>", GroupBox1);
    lblServer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblServer->setMinimumWidth(97);

    auto* status = new QGridLayout(GroupBox1);
    status->addWidget(Label5, 0, 0);
    status->addWidget(held(pnlConnect), 0, 1, 1, 2);
    status->addWidget(Label6, 1, 0);
    status->addWidget(held(pnlTime), 1, 1, 1, 2);
    status->addWidget(Label7, 2, 0);
    status->addWidget(held(pnlSpeed), 2, 1);
    status->addWidget(Image1, 2, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    status->addWidget(Label11, 3, 0);
    status->addWidget(lblServer, 3, 1);
    // Under the lamp, the group's whole width, while a dial waits for its reply.
    DialBusy = named(new TBusyIndicator(GroupBox1), "DialBusy");
    status->addWidget(DialBusy, 4, 0, 1, 3);
    status->setColumnStretch(1, 1);

    Label4 = makeLabel("Label4", "Server:", shtMain);
    pnlStat = makePanel("pnlStat", shtMain);
    btnRefresh = makeSpeedButton("btnRefresh", "", "Refresh Stats", "refresh", false, shtMain);

    auto* buttons = new QVBoxLayout;
    for (QToolButton* button : {btnConnect, btnDial, btnKill, btnLockDial, btnLockKill}) {
        button->setMinimumWidth(87);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* grid = new QGridLayout(shtMain);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(cboList, 0, 1, 1, 2);
    grid->addWidget(GroupBox1, 1, 0, 1, 3);
    grid->addLayout(buttons, 0, 3, 2, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(held(pnlStat), 2, 1, 1, 2);
    grid->addWidget(btnRefresh, 2, 3, Qt::AlignLeft);
    // More width goes to the list and the panels; more height to nothing on this page.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
}

void TfrmMainUi::CreateConfigPage()
{
    shtConfig = named(new QWidget, "shtConfig");
    PageControl1->addTab(shtConfig, QStringLiteral("Config"));

    Label1 = makeLabel("Label1", "Server:", shtConfig);
    txtServer = named(new QLineEdit(QLatin1String(kDefaultServer), shtConfig), "txtServer");
    Label2 = makeLabel("Label2", "Port:", shtConfig);
    txtPort = named(new QLineEdit(QStringLiteral("222"), shtConfig), "txtPort");
    txtPort->setMaximumWidth(80);
    chkAuth = makeCheckBox("chkAuth", "Use Authentication", shtConfig);
    chkSavePass = makeCheckBox("chkSavePass", "Save Password", shtConfig);

    grpAuth = named(new QGroupBox(QStringLiteral("Authentication Info"), shtConfig), "grpAuth");
    grpAuth->setEnabled(false);
    Label8 = makeLabel("Label8", "User:", grpAuth);
    txtUser = named(new QLineEdit(grpAuth), "txtUser");
    Label9 = makeLabel("Label9", "Passwd:", grpAuth);
    txtPasswd = named(new QLineEdit(grpAuth), "txtPasswd");
    txtPasswd->setEchoMode(QLineEdit::Password);
    auto* auth = new QGridLayout(grpAuth);
    auth->addWidget(Label8, 0, 0);
    auth->addWidget(txtUser, 0, 1);
    auth->addWidget(Label9, 1, 0);
    auth->addWidget(txtPasswd, 1, 1);

    chkMin = makeCheckBox("chkMin", "Start Minimized", shtConfig);
    chkDisKills = makeCheckBox("chkDisKills", "Disconnect on Kills", shtConfig);
    chkAutoConnect = makeCheckBox("chkAutoConnect", "Auto Connect to the server", shtConfig);
    chkAutoDial = makeCheckBox("chkAutoDial", "Auto Dial the Default Connection", shtConfig);
    chkRestore = makeCheckBox("chkRestore", "Restore Window for Dials", shtConfig);
    spnRedial = named(new QSpinBox(shtConfig), "spnRedial");
    spnRedial->setRange(INT_MIN, INT_MAX);
    spnRedial->setValue(3);
    Label10 = makeLabel("Label10", "Redial Attempts:", shtConfig);
    Bevel1 = named(new QFrame(shtConfig), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    btnSave = named(new QPushButton(QStringLiteral("Save Settings"), shtConfig), "btnSave");

    auto* server = new QHBoxLayout;
    server->addWidget(Label1);
    server->addWidget(txtServer, 1);
    server->addWidget(Label2);
    server->addWidget(txtPort);

    auto* left = new QVBoxLayout;
    left->addWidget(chkAuth);
    left->addWidget(chkSavePass);
    left->addWidget(grpAuth);
    left->addStretch();

    auto* redial = new QHBoxLayout;
    redial->addWidget(spnRedial);
    redial->addWidget(Label10);
    redial->addStretch();
    auto* right = new QVBoxLayout;
    for (QCheckBox* box : {chkMin, chkDisKills, chkAutoConnect, chkAutoDial, chkRestore})
        right->addWidget(box);
    right->addLayout(redial);
    right->addStretch();

    auto* save = new QHBoxLayout;
    save->addWidget(btnSave);
    save->addStretch();

    auto* page = new QGridLayout(shtConfig);
    page->addLayout(server, 0, 0, 1, 2);
    page->addLayout(left, 1, 0);
    page->addLayout(right, 1, 1);
    page->addWidget(Bevel1, 2, 0, 1, 2);
    page->addLayout(save, 3, 0, 1, 2);
    // More height goes below the settings, not between them.
    page->setRowStretch(4, 1);
}

void TfrmMainUi::CreateDebugPage()
{
    shtRaw = named(new QWidget, "shtRaw");
    PageControl1->addTab(shtRaw, QStringLiteral("Debug"));

    Edit1 = named(new QLineEdit(shtRaw), "Edit1");
    btnSend = named(new QPushButton(QStringLiteral("Send"), shtRaw), "btnSend");
    btnSend->setDefault(true);
    Memo1 = named(new QPlainTextEdit(shtRaw), "Memo1");
    // Finding the fixed-width font costs more than building the page, and most runs never show
    // it: the font comes with the page's first showing.
    new TFixedFontOnShow(*shtRaw, *Memo1);
    Memo1->setReadOnly(true);
    Memo1->setUndoRedoEnabled(false); // an echo has nothing to undo
    Memo1->setMaximumBlockCount(kMaxEchoLines);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnOpen = named(new QPushButton(QStringLiteral("Open"), shtRaw), "btnOpen");
    btnClose = named(new QPushButton(QStringLiteral("Close"), shtRaw), "btnClose");

    auto* side = new QVBoxLayout;
    side->addWidget(btnOpen);
    side->addWidget(btnClose);
    side->addStretch();

    auto* page = new QGridLayout(shtRaw);
    page->addWidget(Edit1, 0, 0);
    page->addWidget(btnSend, 0, 1);
    page->addWidget(Memo1, 1, 0);
    page->addLayout(side, 1, 1);
    page->setColumnStretch(0, 1);
    page->setRowStretch(1, 1);
}

void TfrmMainUi::CreateMenus(QMainWindow* frmMain)
{
    Control1 = named(frmMain->menuBar()->addMenu(QStringLiteral("Control")), "Control1");
    Connect1 = makeAction(Control1, "Connect1", "Connect");
    DisConnect1 = makeAction(Control1, "DisConnect1", "Dis-Connect");
    N1 = makeSeparator(Control1, "N1");
    Dial1 = makeAction(Control1, "Dial1", "Dial");
    HangupKill1 = makeAction(Control1, "HangupKill1", "Hangup / Kill");
    ConnInfo1 = makeAction(Control1, "ConnInfo1", "Show Conn. Info");
    N2 = makeSeparator(Control1, "N2");
    ShowVersionInfo1 = makeAction(Control1, "ShowVersionInfo1", "Show Version Info");
    ShowLicense1 = makeAction(Control1, "ShowLicense1", "Show License");
    ShowHistoryInfo1 = makeAction(Control1, "ShowHistoryInfo1", "Show History Info");
    N3 = makeSeparator(Control1, "N3");
    Exit1 = makeAction(Control1, "Exit1", "Exit");

    View1 = named(frmMain->menuBar()->addMenu(QStringLiteral("View")), "View1");
    Normal1 = makeAction(View1, "Normal1", "Normal");
    Configure1 = makeAction(View1, "Configure1", "Configure ...");
    Debug1 = makeAction(View1, "Debug1", "Debug");
    N4 = makeSeparator(View1, "N4");
    CurrentClients1 = makeAction(View1, "CurrentClients1", "Current Clients");
    CurrentLogFile1 = makeAction(View1, "CurrentLogFile1", "Current Log File");
    N7 = makeSeparator(View1, "N7");
    AboutBrackwyn1 = makeAction(View1, "AboutBrackwyn1", "About Ostrel");

    PopupMenu1 = named(new QMenu(frmMain), "PopupMenu1");
    Restore1 = makeAction(PopupMenu1, "Restore1", "Restore");
    Connect2 = makeAction(PopupMenu1, "Connect2", "Connect");
    Disconnect2 = makeAction(PopupMenu1, "Disconnect2", "Disconnect");
    N5 = makeSeparator(PopupMenu1, "N5");
    Dial2 = makeAction(PopupMenu1, "Dial2", "Dial");
    HangupKill2 = makeAction(PopupMenu1, "HangupKill2", "Hangup / Kill");
    N6 = makeSeparator(PopupMenu1, "N6");
    Exit2 = makeAction(PopupMenu1, "Exit2", "Exit");
}
