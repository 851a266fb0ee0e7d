/*
 * Checks the main window mostly without a server: its menus and controls, which commands are
 * enabled, keyboard and tray behaviour, the tray tip, the log file and how failures are reported.
 * Most tests act on a fixture's window and read back widget states or the recorded error boxes.
 * The command table and the tray tip are checked by passing plain values to the functions that
 * compute them. Where the creation of the window has to go wrong, the test sets up the
 * application, tray and dialogs itself, since the failure must be arranged before the window is
 * constructed.
 */
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "TestDoubles.h"
#include "app/Dialer1.h"
#include "conversation/CommandStates.h"
#include "ui/Application.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Fixture = MainWindowFixture;

// Turns a menu into a list that can be compared in one go: separators become "-", and the
// ampersands that mark shortcut letters are dropped, so moving a shortcut does not break the
// tests.
QStringList captions(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-")
                                         : QString(action->text()).remove(u'&'));
    return result;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void menusInOrder();
    void everyControlFoundByName();
    void startUpStates_data();
    void startUpStates();
    void commandStateTable_data();
    void commandStateTable();
    void connInfoKeepsStateOnEmptyList();
    void lockButtonsDisableEverywhere();
    void debugPageHiddenUnlessAsked_data();
    void debugPageHiddenUnlessAsked();
    void enterPressesSendOnlyOnDebugPage();
    void configPageBehaviours();
    void programSelectionKeepsDefaultConnection();
    void redialTextThatIsNoNumberReadsZero();
    void minimiseHidesOnlyWithTray();
    void restoreShowsAndRaises();
    void restoreBringsTheOpenBoxForward();
    void trayTipTellsTheLink_data();
    void trayTipTellsTheLink();
    void exitClosesTheWindow();
    void refusedIconEndsCreation();
    void windowOpensNearItsSize();
    void startLinesAreLogged();
    void noLogLeavesTheFolderUntouched();
    void failedLogOpenIsReportedAndEndsStartUp();
    void failedLogWriteIsReportedOnceAndHandlersGoOn();
    void failedLogWriteOpensNoBoxWhileClosingUnasked();
    void failuresLeavingAHandlerAreReported();
};

void TestMainWindow::menusInOrder()
{
    Fixture f;
    QCOMPARE(captions(f.form->Ui().Control1),
             (QStringList{u"Connect"_s, u"Dis-Connect"_s, u"-"_s, u"Dial"_s, u"Hangup / Kill"_s,
                          u"Show Conn. Info"_s, u"-"_s, u"Show Version Info"_s, u"Show License"_s,
                          u"Show History Info"_s, u"-"_s, u"Exit"_s}));
    QCOMPARE(captions(f.form->Ui().View1),
             (QStringList{u"Normal"_s, u"Configure ..."_s, u"Debug"_s, u"-"_s, u"Current Clients"_s,
                          u"Current Log File"_s, u"Usage…"_s, u"-"_s, u"About Ostrel"_s}));
    QCOMPARE(captions(f.form->Ui().PopupMenu1),
             (QStringList{u"Restore"_s, u"Connect"_s, u"Disconnect"_s, u"-"_s, u"Dial"_s,
                          u"Hangup / Kill"_s, u"-"_s, u"Usage…"_s, u"-"_s, u"Exit"_s}));
    // The bar holds the Control and View menus; the popup menu belongs to the tray and is not
    // counted here.
    QCOMPARE(f.form->menuBar()->actions().size(), 2);
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Ostrel"));
    // The tip need not be set by the time the constructor returns, so this check retries while
    // events run.
    QTRY_COMPARE(f.form->Tray()->Hint(), std::string("Ostrel: not connected"));
}

// The lookup goes by object name, so renaming an object breaks it even where the code still
// compiles. It asks for QObject because the list also holds actions, a timer and the tray
// component, which are no widgets.
void TestMainWindow::everyControlFoundByName()
{
    Fixture f;
    for (const char* name : {"PageControl1",
                             "shtMain",
                             "shtConfig",
                             "shtRaw",
                             "cboList",
                             "btnConnect",
                             "btnDial",
                             "btnKill",
                             "btnLockDial",
                             "btnLockKill",
                             "GroupBox1",
                             "pnlConnect",
                             "pnlTime",
                             "pnlSpeed",
                             "Image1",
                             "lblServer",
                             "pnlStat",
                             "btnRefresh",
                             "txtServer",
                             "txtPort",
                             "chkAuth",
                             "chkSavePass",
                             "grpAuth",
                             "txtUser",
                             "txtPasswd",
                             "chkMin",
                             "chkDisKills",
                             "chkAutoConnect",
                             "chkAutoDial",
                             "chkRestore",
                             "spnRedial",
                             "Bevel1",
                             "btnSave",
                             "Edit1",
                             "btnSend",
                             "Memo1",
                             "btnOpen",
                             "btnClose",
                             "Timer1",
                             "Tray1",
                             "Connect1",
                             "DisConnect1",
                             "Dial1",
                             "HangupKill1",
                             "ConnInfo1",
                             "ShowVersionInfo1",
                             "ShowLicense1",
                             "ShowHistoryInfo1",
                             "Exit1",
                             "Normal1",
                             "Configure1",
                             "Debug1",
                             "CurrentClients1",
                             "CurrentLogFile1",
                             "AboutBrackwyn1",
                             "Restore1",
                             "Connect2",
                             "Disconnect2",
                             "Dial2",
                             "HangupKill2",
                             "Exit2"}) {
        // The name doubles as the failure message; without it a failure would not tell which
        // object is missing.
        QVERIFY2(f.form->findChild<QObject*>(QLatin1String(name)), name);
    }
    // A first start finds no settings: the port falls back to 224.
    QCOMPARE(f.form->Ui().txtPort->text(), QStringLiteral("224"));
    QCOMPARE(f.form->Ui().lblServer->text(), QStringLiteral("<DISCONNECTED>"));
    QCOMPARE(f.form->Ui().spnRedial->value(), 3);
    QCOMPARE(f.form->Ui().txtPasswd->echoMode(), QLineEdit::Password);
    QVERIFY(f.form->Ui().btnConnect->isCheckable());
    QVERIFY(f.form->Ui().btnLockDial->isCheckable());
    QVERIFY(!f.form->Ui().btnDial->isCheckable());
    // Polling belongs to a connection, so the timer has its interval of 2000 ms set at creation
    // but does not run yet.
    QVERIFY(!f.form->Link().pollTimer()->isActive());
    QCOMPARE(f.form->Link().pollTimer()->interval(), 2000);
}

void TestMainWindow::startUpStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    // Connect and its popup twin are on, while the disconnect, dial, hang-up and server
    // information entries are off. The lock buttons and btnRefresh stay enabled even without a
    // connection.
    const std::pair<const char*, bool> rows[] = {
        {"Connect1", true},         {"DisConnect1", false},      {"Dial1", false},
        {"HangupKill1", false},     {"ConnInfo1", false},        {"ShowVersionInfo1", false},
        {"ShowLicense1", false},    {"ShowHistoryInfo1", false}, {"Exit1", true},
        {"Normal1", true},          {"Configure1", true},        {"Debug1", true},
        {"CurrentClients1", false}, {"CurrentLogFile1", true},   {"AboutBrackwyn1", true},
        {"Restore1", true},         {"Connect2", true},          {"Disconnect2", false},
        {"Dial2", false},           {"HangupKill2", false},      {"Exit2", true},
        {"btnDial", false},         {"btnKill", false},          {"btnConnect", true},
        {"btnLockDial", true},      {"btnLockKill", true},       {"btnRefresh", true},
    };
    for (const auto& [name, enabled] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << enabled;
}

void TestMainWindow::startUpStates()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    // With the Debug page shown, so that its menu item is visible (a hidden action counts as
    // disabled).
    Fixture f({u"/debug"_s});
    // A name is looked up as an action first and as a widget otherwise. The widget lookup is used
    // without a check, so a row added to the table must name one or the other.
    if (auto* action = f.form->findChild<QAction*>(name))
        QCOMPARE(action->isEnabled(), enabled);
    else
        QCOMPARE(f.form->findChild<QWidget*>(name)->isEnabled(), enabled);
}

// The rows follow two rules. Dial needs a connection, connection info enabled, a link state other
// than "UP" and no dial lock. Hangup needs a connection, the state "UP" and no kill lock, but not
// connection info, as the "up" row shows.
void TestMainWindow::commandStateTable_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("connInfo");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("lockDial");
    QTest::addColumn<bool>("lockKill");
    QTest::addColumn<bool>("dial");
    QTest::addColumn<bool>("hangup");

    QTest::newRow("not connected") << false << true << "UP" << false << false << false << false;
    QTest::newRow("no conn info, down")
        << true << false << "DOWN" << false << false << false << false;
    // An empty state means that no report has come yet; it counts as not up, so dialling is
    // offered.
    QTest::newRow("conn info, not yet reported")
        << true << true << "" << false << false << true << false;
    QTest::newRow("conn info, down") << true << true << "DOWN" << false << false << true << false;
    QTest::newRow("conn info, down, dial locked")
        << true << true << "DOWN" << true << false << false << false;
    QTest::newRow("up") << true << false << "UP" << false << false << false << true;
    QTest::newRow("up, kill locked") << true << true << "UP" << false << true << false << false;
    // The comparison respects case, so "up" leaves Dial on and Hangup off.
    QTest::newRow("lower-case up is not up")
        << true << true << "up" << false << false << true << false;
}

void TestMainWindow::commandStateTable()
{
    QFETCH(bool, connected);
    QFETCH(bool, connInfo);
    QFETCH(QString, link);
    QFETCH(bool, lockDial);
    QFETCH(bool, lockKill);
    QFETCH(bool, dial);
    QFETCH(bool, hangup);
    TCommandInputs in;
    in.Connected = connected;
    in.ConnInfoEnabled = connInfo;
    // With no connections in the list the function goes by the current state of the connection
    // info item, so the connInfo column decides the result. A count above 0 would enable the item
    // whatever the column says.
    in.ConnectionCount = 0;
    in.LinkState = link.toStdString();
    in.LockDialDown = lockDial;
    in.LockKillDown = lockKill;
    const TCommandStates out = ComputeCommandStates(in);
    QCOMPARE(out.Dial, dial);
    QCOMPARE(out.HangupKill, hangup);
    // Connect, DisConnect and ServerInfo depend on the connection alone, so they are derived here
    // and have no columns of their own.
    QCOMPARE(out.Connect, !connected);
    QCOMPARE(out.DisConnect, connected);
    QCOMPARE(out.ServerInfo, connected);
}

// The outcome depends on the state left by the step before, so the order matters: an empty list
// leaves the item off at first, an entry turns it on, emptying the list keeps it on, and
// disconnecting turns it off.
void TestMainWindow::connInfoKeepsStateOnEmptyList()
{
    Fixture f;
    f.form->UpdateCommandStates(true);
    QVERIFY(!f.form->Ui().ConnInfo1->isEnabled());
    QVERIFY(!f.form->Ui().btnDial->isEnabled());

    f.form->Ui().cboList->addItem(QStringLiteral("Office"));
    f.form->UpdateCommandStates(true);
    QVERIFY(f.form->Ui().ConnInfo1->isEnabled());
    QVERIFY(f.form->Ui().Dial1->isEnabled());

    // The list emptied while connected: the item keeps its state, and Dial with it.
    f.form->Ui().cboList->clear();
    f.form->UpdateCommandStates(true);
    QVERIFY(f.form->Ui().ConnInfo1->isEnabled());
    QVERIFY(f.form->Ui().btnDial->isEnabled());
    QVERIFY(f.form->Ui().Dial2->isEnabled());
    QVERIFY(!f.form->Ui().btnKill->isEnabled());
    QVERIFY(!f.form->Ui().Connect1->isEnabled());
    QVERIFY(!f.form->Ui().Connect2->isEnabled());
    QVERIFY(f.form->Ui().Disconnect2->isEnabled());

    // Disconnecting does switch the item off although the list is just as empty as in the step
    // before.
    f.form->UpdateCommandStates(false);
    QVERIFY(!f.form->Ui().ConnInfo1->isEnabled());
    QVERIFY(f.form->Ui().Connect2->isEnabled());
}

void TestMainWindow::lockButtonsDisableEverywhere()
{
    Fixture f;
    f.form->Ui().cboList->addItem(QStringLiteral("Office"));
    // The lock is set before the update because the update reads the button's position when it
    // computes the states.
    f.form->Ui().btnLockDial->setChecked(true);
    f.form->UpdateCommandStates(true);
    // Two of these are actions and one is a button, with QObject as their common base. Both kinds
    // have an "enabled" property, so one loop can read it by name.
    for (QObject* dial :
         {static_cast<QObject*>(f.form->Ui().Dial1), static_cast<QObject*>(f.form->Ui().Dial2),
          static_cast<QObject*>(f.form->Ui().btnDial)})
        QVERIFY(!dial->property("enabled").toBool());
    // The rule never touches the lock buttons themselves.
    QVERIFY(f.form->Ui().btnLockDial->isEnabled());
    QVERIFY(f.form->Ui().btnLockDial->isChecked());
}

// Blanks around a parameter and its case are ignored, but the word must match as a whole:
// "/debugger" begins with "/debug" and still does not show the page.
void TestMainWindow::debugPageHiddenUnlessAsked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no parameters") << QStringList{} << false;
    QTest::newRow("/debug") << QStringList{u"/debug"_s} << true;
    QTest::newRow("capitals and blanks") << QStringList{u"  /DEBUG \t"_s} << true;
    QTest::newRow("other parameter") << QStringList{u"/debugger"_s} << false;
}

void TestMainWindow::debugPageHiddenUnlessAsked()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, shown);
    Fixture f(arguments);
    // Tab visibility is kept by index, so the page's position is looked up first.
    const int index = f.form->Ui().PageControl1->indexOf(f.form->Ui().shtRaw);
    QCOMPARE(f.form->Ui().PageControl1->isTabVisible(index), shown);
    QCOMPARE(f.form->Ui().Debug1->isVisible(), shown);
    // Asking for the Debug page also opens the window on it; otherwise the window starts on the
    // main page.
    QCOMPARE(f.form->Ui().PageControl1->currentWidget(),
             shown ? f.form->Ui().shtRaw : f.form->Ui().shtMain);
}

// The counts build on each other. Enter in Edit1 and then in Memo1 brings Send to 2, and
// everything after that must leave it there.
void TestMainWindow::enterPressesSendOnlyOnDebugPage()
{
    Fixture f({u"/debug"_s});
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QSignalSpy sent(f.form->Ui().btnSend, &QPushButton::clicked);
    QSignalSpy opened(f.form->Ui().btnOpen, &QPushButton::clicked);

    f.form->Ui().Edit1->setFocus();
    QTest::keyClick(f.form->Ui().Edit1, Qt::Key_Return);
    QCOMPARE(sent.count(), 1);
    // Key_Enter is the key on the number pad and Key_Return the main one; Send has to answer to
    // both.
    QTest::keyClick(f.form->Ui().Memo1, Qt::Key_Enter);
    QCOMPARE(sent.count(), 2);
    // A focused button keeps Enter for itself: btnOpen is clicked once and Send is not pressed as
    // well.
    f.form->Ui().btnOpen->setFocus();
    QTest::keyClick(f.form->Ui().btnOpen, Qt::Key_Return);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(opened.count(), 1);

    // On the other two pages the same key must not reach Send, whose page is not the current one
    // there.
    f.form->Configure1Click();
    QCOMPARE(f.form->Ui().PageControl1->currentWidget(), f.form->Ui().shtConfig);
    QTest::keyClick(f.form->Ui().txtServer, Qt::Key_Return);
    f.form->Normal1Click();
    QTest::keyClick(f.form->Ui().cboList, Qt::Key_Return);
    QCOMPARE(sent.count(), 2);
}

void TestMainWindow::configPageBehaviours()
{
    Fixture f;
    QVERIFY(!f.form->Ui().grpAuth->isEnabled());
    f.form->Ui().chkAuth->setChecked(true);
    QVERIFY(f.form->Ui().grpAuth->isEnabled());
    // click takes the path of a user's mouse, while setChecked above changes the box from code;
    // the group has to follow both.
    f.form->Ui().chkAuth->click();
    QVERIFY(!f.form->Ui().grpAuth->isEnabled());

    // The edit's own state; it takes input only while its group is enabled too.
    f.form->Ui().chkSavePass->setChecked(true);
    // The group is disabled at this point, so isEnabled would be false either way. isEnabledTo
    // leaves the group's own state out and shows what chkSavePass did.
    QVERIFY(f.form->Ui().txtPasswd->isEnabledTo(f.form->Ui().grpAuth));
    f.form->Ui().chkSavePass->setChecked(false);
    QVERIFY(!f.form->Ui().txtPasswd->isEnabledTo(f.form->Ui().grpAuth));

    f.form->Ui().txtPasswd->setText(QStringLiteral("s3cret"));
    // The options follow the text as it is set; no save step comes between.
    QCOMPARE(f.form->Link().options().Password, std::string("s3cret"));
}

// Selecting from code must leave the default connection at -1, while a pick by the user stores it.
// Reacting to every index change would let the program's own selections overwrite the default.
void TestMainWindow::programSelectionKeepsDefaultConnection()
{
    Fixture f;
    f.form->Ui().cboList->addItems({u"First"_s, u"Second"_s});
    f.form->Ui().cboList->setCurrentIndex(1);
    QCOMPARE(f.form->Link().defaultConnection(), -1);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The user's pick, from the keyboard: the first item.
    f.form->Ui().cboList->setFocus();
    QTest::keyClick(f.form->Ui().cboList, Qt::Key_Up);
    QCOMPARE(f.form->Ui().cboList->currentIndex(), 0);
    QCOMPARE(f.form->Link().defaultConnection(), 0);
}

void TestMainWindow::redialTextThatIsNoNumberReadsZero()
{
    Fixture f;
    QCOMPARE(f.form->RedialValue(), 3);
    // The inner edit is emptied directly because setValue always leaves a number in the box. Text
    // that is no number then reads as 0, not as the former value of 3.
    f.form->Ui().spnRedial->findChild<QLineEdit*>()->setText(QString());
    QCOMPARE(f.form->RedialValue(), 0);
    // The range reaches below zero: -4 comes back as it is, neither clamped nor turned into 0.
    f.form->Ui().spnRedial->setValue(-4);
    QCOMPARE(f.form->RedialValue(), -4);
}

void TestMainWindow::minimiseHidesOnlyWithTray()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The request goes through the application object, and with a tray present the window is
    // hidden altogether instead of being minimised.
    f.application.Minimize();
    QVERIFY(!f.form->isVisible());

    f.form->Restore1Click();
    QVERIFY(f.form->isVisible());
    QVERIFY(!f.form->isMinimized());

    // Without a notification area the window goes to the taskbar and stays reachable.
    f.tray.TrayAvailable = false;
    // The tray vanished after the window was created, so its availability has to be asked at the
    // time of minimising.
    f.application.Minimize();
    // Qt counts a minimised window as visible, so both checks are needed to tell the taskbar from
    // the hidden state.
    QVERIFY(f.form->isVisible());
    QVERIFY(f.form->isMinimized());
}

void TestMainWindow::restoreShowsAndRaises()
{
    Fixture f;
    // A minimised start: the window was never shown, and a double-click brings it up.
    f.application.Minimize();
    QVERIFY(!f.form->isVisible());
    f.tray.Activate(QSystemTrayIcon::DoubleClick);
    QVERIFY(f.form->isVisible());
}

void TestMainWindow::restoreBringsTheOpenBoxForward()
{
    // Hidden in the tray with a box open: a double-click brings the window back, and the box on
    // top of it with the keyboard, so that the box can be answered.
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The box is a local object with the window as its parent. Being declared after the fixture,
    // it is destroyed first and leaves its parent's list; the other way round the window would try
    // to delete an object on the stack.
    QDialog box(f.form.get());
    box.setWindowModality(Qt::ApplicationModal);
    // show returns at once, while exec would hold the test here until someone answered the box.
    // The modality has to be set before it, since Qt applies a change to a visible window only
    // when it is shown again.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(QApplication::activeModalWidget(), &box);
    f.application.Minimize();
    QVERIFY(!f.form->isVisible());
    // A window manager may minimise the box with the window it belongs to.
    box.setWindowState(Qt::WindowMinimized);
    f.tray.Activate(QSystemTrayIcon::DoubleClick);
    QVERIFY(f.form->isVisible());
    QVERIFY(!box.isMinimized());
    // Activation is up to the window system and arrives as a later event, hence the retry with a
    // long limit of ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &box, 10000);
}

void TestMainWindow::trayTipTellsTheLink_data()
{
    using Server = LinkClient::ServerState;
    using Link = LinkClient::LinkState;
    // The enum values travel as int and are cast back in the test, so they need no registration as
    // column types.
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<int>("online");  // seconds, -1 unknown
    QTest::addColumn<int>("attempt"); // 0: no dial in progress; below 0: that one failed
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("budgetLeft"); // seconds left of the month's budget; -1: none set
    // Takes the budget last with a default of -1, so that rows without a budget need not mention
    // it.
    const auto row = [](const char* name, Server server, Link link, const QString& connection,
                        int online, int attempt, const QString& tip, int budgetLeft = -1) {
        QTest::newRow(name) << int(server) << int(link) << connection << online << attempt << tip
                            << budgetLeft;
    };
    const QString isdn = QStringLiteral("Office ISDN");
    row("not connected", Server::NotConnected, Link::Unknown, {}, -1, 0,
        u"Ostrel: not connected"_s);
    row("connecting", Server::Connecting, Link::Unknown, {}, -1, 0,
        u"Ostrel: connecting to 127.0.0.1:5000"_s);
    row("connected, no state yet", Server::Connected, Link::Unknown, {}, -1, 0,
        u"Ostrel: connected to 127.0.0.1:5000"_s);
    row("down", Server::Connected, Link::Down, {}, -1, 0, u"Ostrel: link down"_s);
    // 3723 seconds are 1 h 2 min 3 s; the tip drops the seconds.
    row("up for hours", Server::Connected, Link::Up, isdn, 3723, 0,
        u"Ostrel: link up for 1 h 2 min via Office ISDN"_s);
    // 7290 seconds left are 2 h 1 min 30 s, shown as 2 h 1 min: the remainder is cut off, not
    // rounded.
    row("up with a budget", Server::Connected, Link::Up, isdn, 3723, 0,
        u"Ostrel: link up for 1 h 2 min (2 h 1 min left this month) via Office ISDN"_s, 7290);
    // A budget of 0 seconds left is still a budget, so the tip shows it as less than 1 min; only
    // -1 leaves the note out.
    row("up, budget used up", Server::Connected, Link::Up, isdn, 3723, 0,
        u"Ostrel: link up for 1 h 2 min (less than 1 min left this month) via Office ISDN"_s, 0);
    row("down with the default connection's budget", Server::Connected, Link::Down, {}, -1, 0,
        u"Ostrel: link down (45 min left this month)"_s, 2700);
    // One second short of an hour stays at 59 min and no hours are shown, which also proves that
    // the value is cut and not rounded up.
    row("up for minutes", Server::Connected, Link::Up, isdn, 3599, 0,
        u"Ostrel: link up for 59 min via Office ISDN"_s);
    row("up, time unknown", Server::Connected, Link::Up, isdn, -1, 0,
        u"Ostrel: link up via Office ISDN"_s);
    // Without a name the word "via" goes too, and 5 seconds read as less than 1 min, not as 0 min.
    row("up, no name", Server::Connected, Link::Up, {}, 5, 0,
        u"Ostrel: link up for less than 1 min"_s);
    row("dialing", Server::Connected, Link::Down, isdn, -1, 2,
        u"Ostrel: dialing, attempt 2 of 3: Office ISDN"_s);
    row("dialing, no name", Server::Connected, Link::Down, {}, -1, 1,
        u"Ostrel: dialing, attempt 1 of 3"_s);
    // The sign of the attempt column marks a failure: -1 stands for attempt 1, which failed.
    row("attempt failed, its box waits", Server::Connected, Link::Down, isdn, -1, -1,
        u"Ostrel: attempt 1 of 3 failed: Office ISDN"_s);
    // A lost server outranks a dial in progress: attempt 2 is still set, but the tip mentions
    // neither it nor the link.
    row("dialing ends when disconnected", Server::NotConnected, Link::Down, isdn, -1, 2,
        u"Ostrel: not connected"_s);
    // A long name is shown whole; only a flood past the bound gives way, never the state.
    row("long name", Server::Connected, Link::Up, QString(100, QLatin1Char('x')), 3723, 0,
        u"Ostrel: link up for 1 h 2 min via "_s + QString(100, QLatin1Char('x')));
    // The text before the name takes 34 bytes and the ellipsis 3, so 475 letters fill the tip to
    // 512 bytes.
    row("flood of a name", Server::Connected, Link::Up, QString(600, QLatin1Char('x')), 3723, 0,
        u"Ostrel: link up for 1 h 2 min via "_s + QString(475, QLatin1Char('x')) + QChar(0x2026));
    // Here each letter takes two bytes in UTF-8: 33 for the text before it, 238 x 2 = 476 for the
    // name and 3 for the ellipsis again give 512. Counting characters instead of bytes would let
    // the tip grow too long.
    row("flood of a name while dialing", Server::Connected, Link::Down, QString(600, QChar(0x00e9)),
        -1, 3,
        u"Ostrel: dialing, attempt 3 of 3: "_s + QString(238, QChar(0x00e9)) + QChar(0x2026));
    // CR and LF are each replaced by a blank, so the pair leaves two blanks between the letters.
    row("line breaks in a name", Server::Connected, Link::Up, u"a\r\nb"_s, -1, 0,
        u"Ostrel: link up via a  b"_s);
}

void TestMainWindow::trayTipTellsTheLink()
{
    QFETCH(int, server);
    QFETCH(int, link);
    QFETCH(QString, connection);
    QFETCH(int, online);
    QFETCH(int, attempt);
    QFETCH(QString, tip);
    QFETCH(int, budgetLeft);
    TLinkTip state;
    // The column holds what is left, while the state wants the total and the part used. With a
    // total of 36000 seconds, 7290 left means 28710 used; a negative column turns the budget off
    // with a total of -1.
    state.BudgetSeconds = budgetLeft >= 0 ? 36000 : -1;
    state.BudgetUsedSeconds = budgetLeft >= 0 ? 36000 - budgetLeft : 0;
    state.Server = LinkClient::ServerState(server);
    state.Destination = QStringLiteral("127.0.0.1:5000");
    state.Link = LinkClient::LinkState(link);
    state.OnlineSeconds = online;
    // One column feeds three fields: 0 means no dialling, the absolute value is the attempt
    // number, and a value below zero marks it as failed. It also decides which field gets the
    // connection name.
    state.Dialing = attempt != 0;
    (state.Dialing ? state.DialConnection : state.Connection) = connection;
    state.DialAttempt = std::abs(attempt);
    state.DialFailed = attempt < 0;
    state.DialTotal = 3;
    const QString text = LinkTipText(state, kMaxTipLength);
    QCOMPARE(text, tip);
    // The limit applies to the UTF-8 bytes, so QString's own length would be too small a measure
    // for accents and the ellipsis.
    QVERIFY(size_t(text.toUtf8().size()) <= kMaxTipLength);
}

void TestMainWindow::exitClosesTheWindow()
{
    // A closed window cannot show a second exit, so the menu item and its popup twin each get a
    // fresh fixture.
    for (bool popup : {false, true}) {
        Fixture f;
        f.form->show();
        QSignalSpy closed(f.form.get(), &TfrmMain::Closed);
        (popup ? f.form->Ui().Exit2 : f.form->Ui().Exit1)->trigger();
        // Exactly one signal is expected; a second would mean that closing ran twice.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!f.form->isVisible());
    }
}

void TestMainWindow::refusedIconEndsCreation()
{
    // The application object is created outside the try block because it must outlive the failed
    // window: the end of the test minimises through it again.
    TApplication application;
    application.Title = "Ostrel";
    RecordingTray tray;
    tray.AcceptAdd = false;
    RecordingDialogs dialogs;
    try {
        TfrmMain form(TfrmMainContext{application, tray, dialogs, {}});
        // This is reached only if the constructor did not throw, and it ends the test there.
        QFAIL("the window was created without its icon");
    } catch (const std::exception& failure) {
        QCOMPARE(QString::fromLatin1(failure.what()),
                 QStringLiteral("Cannot create shell notification icon"));
    }
    // No hook is left pointing at the component that failed: minimising still works, to the
    // taskbar.
    QWidget window;
    application.SetMainForm(&window);
    window.show();
    application.Minimize();
    QVERIFY(window.isVisible());
    QVERIFY(window.isMinimized());
}

void TestMainWindow::windowOpensNearItsSize()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const QSize size = f.form->size();
    // Fonts and styles change the size from one desktop to another, so a range is checked, and the
    // message prints the value that fell outside it.
    QVERIFY2(size.width() >= 370 && size.width() <= 700, qPrintable(QString::number(size.width())));
    QVERIFY2(size.height() >= 190 && size.height() <= 500,
             qPrintable(QString::number(size.height())));
    // Nothing clips: each page's layout fits in the window it has.
    for (QWidget* page : {f.form->Ui().shtMain, f.form->Ui().shtConfig, f.form->Ui().shtRaw}) {
        // The size hint can be asked of pages that are not on top, so all three are covered
        // without switching tabs.
        QVERIFY(page->minimumSizeHint().width() <= f.form->Ui().PageControl1->width());
        QVERIFY(page->minimumSizeHint().height() <= f.form->Ui().PageControl1->height());
    }
}

void TestMainWindow::startLinesAreLogged()
{
    Fixture f;
    QVERIFY(f.form->LogFile().IsOpen());
    // The window is destroyed before the log is read, so a line written while it goes down would
    // be counted as well.
    f.form.reset();
    const QList<QByteArray> lines = f.log().split('\n');
    // Two lines give three pieces, because the split leaves an empty one after the last line end.
    // The CR of each line end stays on its piece, which the next checks rely on.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(" - --------------------------\r"));
    QVERIFY(lines[1].endsWith(" - Ostrel Started\r"));
    QVERIFY(f.dialogs.Errors.empty());
}

// The folder itself must be missing, not just the file: neither starting, nor a WriteLog call, nor
// closing the window may create it.
void TestMainWindow::noLogLeavesTheFolderUntouched()
{
    Fixture f({u"/NOLOG"_s});
    f.form->WriteLog("anything");
    f.form.reset();
    QVERIFY(!QFileInfo::exists(f.folders.filePath(QStringLiteral("state"))));
}

void TestMainWindow::failedLogOpenIsReportedAndEndsStartUp()
{
    QTemporaryDir folders;
    // A plain file stands where the log's parent folder should be, so no folder can be made
    // beneath it. Unlike missing permissions, this also stops a privileged account.
    QFile blocker(folders.filePath(QStringLiteral("state")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The variable must be set before the window is constructed, because the log is opened during
    // construction.
    qputenv("XDG_STATE_HOME", blocker.fileName().toLocal8Bit());
    TApplication application;
    RecordingTray tray;
    RecordingDialogs dialogs;
    TfrmMain form(TfrmMainContext{application, tray, dialogs, {}});
    // The number, then the log's path and the system's reason.
    QCOMPARE(dialogs.Errors,
             (std::vector<std::string>{"I/O error 20: " + blocker.fileName().toStdString() +
                                       "/ostrel/ostrel.log (Not a directory)"}));
    QVERIFY(!form.LogFile().IsOpen());
    // Every later line tries again and is reported again.
    form.Guard([&] { form.WriteLog("again"); });
    QCOMPARE(dialogs.Errors.size(), size_t{2});
}

void TestMainWindow::failedLogWriteIsReportedOnceAndHandlersGoOn()
{
    Fixture f;
    // Counts the handlers that ran on past WriteLog. A failed write that threw would skip the
    // increment and leave the count short of 300.
    int finished = 0;
    {
        // The disk is full from the first new byte on.
        FileSizeLimit full(static_cast<rlim_t>(f.log().size()));
        for (int i = 0; i < 300; ++i) {
            f.form->Guard([&] {
                f.form->WriteLog("READ: line " + std::to_string(i));
                ++finished;
            });
        }
        QCOMPARE(finished, 300);
        // The report is shown later from the event loop, not by WriteLog itself, so it has to be
        // waited for. 27 is the Linux error number for a file that has grown past its limit.
        QTRY_COMPARE(f.dialogs.Errors,
                     std::vector<std::string>{"I/O error 27: " + f.form->LogFile().Path() +
                                              " (File too large)"});
        // Gives a second report the chance to appear before the count is checked; without this
        // turn of the event loop a late one would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(f.dialogs.Errors.size(), size_t{1});
    }
    // The limit ended with the block above, so this line can be written again.
    f.form->WriteLog("READ: space again");
    QVERIFY(f.log().endsWith(" - READ: space again\r\n"));
    // Lines lost while the disk was full are dropped and not written afterwards.
    QVERIFY(!f.log().contains("READ: line"));
}

void TestMainWindow::failedLogWriteOpensNoBoxWhileClosingUnasked()
{
    Fixture f;
    QSignalSpy closed(f.form.get(), &TfrmMain::Closed);
    // The limit equals the current size of the log, so the next byte already fails; it stays in
    // force until the test ends.
    FileSizeLimit full(static_cast<rlim_t>(f.log().size()));
    f.form->WriteLog("READ: lost");
    // A signal arrives before the report of the lost line is shown: nobody may be there to
    // answer a box, and the program must end.
    f.form->CloseUnasked();
    QCOMPARE(closed.size(), 1);
    // The report of the lost line was due in the event loop, so events must run once more before
    // its absence means anything.
    QCoreApplication::processEvents();
    QVERIFY(f.dialogs.Errors.empty());
}

void TestMainWindow::failuresLeavingAHandlerAreReported()
{
    Fixture f;
    bool rest = false;
    f.form->Guard([&] {
        throw std::runtime_error("Can't change value while socket is active");
        // Reached only if the exception did not end the handler, so the flag staying false shows
        // that the rest was skipped.
        rest = true;
    });
    f.form->Guard([&] { throw std::runtime_error("Done."); });
    QVERIFY(!rest);
    // A full stop is added where the message has none: the first text gains one, while "Done." is
    // shown unchanged.
    QCOMPARE(f.dialogs.Errors,
             (std::vector<std::string>{"Can't change value while socket is active.", "Done."}));
}

// Supplies a main that creates the application object and runs the tests. The moc file has to be
// included below it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
