#include "TestDoubles.h"
#include "desktop/QtNotifyShell.h"
#include "ui/Application.h"
#include "ui/TrayIcon.h"

#include <QDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// One tray component over a recording shell, with a plain window as the application's main one.
// The component's mouse signals are written down in order, as one line of events.
struct Fixture
{
    explicit Fixture(std::string title = "Ostrel")
    {
        application.Title = std::move(title);
        application.SetMainForm(&window);
        tray = std::make_unique<TTrayIcon>(nullptr, shell, application);
        QObject::connect(tray.get(), &TTrayIcon::OnClick, [this] { events += "click "; });
        QObject::connect(tray.get(), &TTrayIcon::OnDblClick, [this] { events += "dblclick "; });
        QObject::connect(tray.get(), &TTrayIcon::OnMouseDown,
                         [this](TMouseButton button, TShiftState shift, int x, int y) {
                             events += "down" + std::to_string(static_cast<int>(button)) + "/" +
                                       std::to_string(shift) + "@" + std::to_string(x) + "," +
                                       std::to_string(y) + " ";
                         });
        QObject::connect(tray.get(), &TTrayIcon::OnMouseUp,
                         [this](TMouseButton button, TShiftState shift, int, int) {
                             events += "up" + std::to_string(static_cast<int>(button)) + "/" +
                                       std::to_string(shift) + " ";
                         });
    }
    size_t modifyCalls() const
    {
        size_t n = 0;
        for (const auto& call : shell.Calls)
            n += call.Message == NotifyIconMessage::NIM_MODIFY;
        return n;
    }
    const TNotifyIconData& last() const { return shell.Calls.back().Data; }

    QWidget window;
    TApplication application;
    RecordingShell shell;
    std::unique_ptr<TTrayIcon> tray;
    std::string events;
};

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT
private slots:
    void constructionAddsTheRecord();
    void emptyTitleAddsNoTip();
    void refusedAddThrows();
    void hintRules();
    void iconRules();
    void mouseMessages_data();
    void mouseMessages();
    void popupOnlyWhileHidden();
    void menuExportedToTheShell();
    void sessionEnd();
    void minimiseAndRestore();
    void destructionRemovesIconAndHooks();
    void noMenuWhileABoxIsOpen();
    void qtShellWarnsOfNothing();
};

void TestTrayIcon::constructionAddsTheRecord()
{
    Fixture f;
    QCOMPARE(f.shell.Calls.size(), size_t{1});
    const auto& add = f.shell.Calls.front();
    QCOMPARE(add.Message, NotifyIconMessage::NIM_ADD);
    QCOMPARE(add.Data.cbSize, 88u);
    QCOMPARE(add.Data.uID, 0u);
    QCOMPARE(add.Data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    QCOMPARE(add.Data.uCallbackMessage, 1025u);
    QCOMPARE(add.Data.szTip, std::string("Ostrel"));
    QVERIFY(add.Data.hWnd != nullptr);
    // The component has taken over the application's minimise and restore.
    QSignalSpy minimised(f.tray.get(), &TTrayIcon::OnMinimize);
    QSignalSpy restored(f.tray.get(), &TTrayIcon::OnRestore);
    f.application.Minimize();
    f.application.Restore();
    QCOMPARE(minimised.count(), 1);
    QCOMPARE(restored.count(), 1);
}

void TestTrayIcon::emptyTitleAddsNoTip()
{
    Fixture f("");
    QCOMPARE(f.shell.Calls.front().Data.uFlags, NIF_MESSAGE | NIF_ICON);
}

void TestTrayIcon::refusedAddThrows()
{
    QWidget window;
    TApplication application;
    RecordingShell shell;
    shell.AcceptAdd = false;
    try {
        TTrayIcon tray(nullptr, shell, application);
        QFAIL("no failure");
    } catch (const std::exception& failure) {
        QCOMPARE(QString::fromLatin1(failure.what()),
                 QStringLiteral("Cannot create shell notification icon"));
    }
}

void TestTrayIcon::hintRules()
{
    Fixture f;
    f.tray->SetHint("Ostrel: READY");
    QCOMPARE(f.modifyCalls(), size_t{1});
    QCOMPARE(f.last().szTip, std::string("Ostrel: READY"));

    // The same text again makes no call.
    f.tray->SetHint("Ostrel: READY");
    QCOMPARE(f.modifyCalls(), size_t{1});

    // A tip as long as a sentence stays whole; only a flood is cut.
    const std::string sentence(70, 'x');
    f.tray->SetHint(sentence);
    QCOMPARE(f.last().szTip, sentence);
    const std::string flood(kMaxTipLength + 10, 'x');
    f.tray->SetHint(flood);
    QCOMPARE(f.last().szTip, std::string(kMaxTipLength, 'x'));
    QCOMPARE(f.tray->Hint(), flood);
    QVERIFY(f.last().uFlags & NIF_TIP);

    f.tray->SetHint("");
    QVERIFY(!(f.last().uFlags & NIF_TIP));
    QCOMPARE(f.modifyCalls(), size_t{4});
}

void TestTrayIcon::iconRules()
{
    Fixture f;
    f.tray->SetIcon(f.tray->Icon());
    QCOMPARE(f.modifyCalls(), size_t{0});
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon icon(red);
    f.tray->SetIcon(icon);
    QCOMPARE(f.modifyCalls(), size_t{1});
    QCOMPARE(f.last().hIcon.cacheKey(), icon.cacheKey());
}

void TestTrayIcon::mouseMessages_data()
{
    QTest::addColumn<QList<uint32_t>>("messages");
    QTest::addColumn<QString>("events");
    using L = QList<uint32_t>;
    QTest::newRow("click") << L{513, 514} << "down0/8@10,20 click up0/8 ";
    QTest::newRow("double-click") << L{513, 514, 515, 514}
                                  << "down0/8@10,20 click up0/8 dblclick up0/8 ";
    QTest::newRow("release without press") << L{514} << "up0/8 ";
    QTest::newRow("right double-click") << L{518} << "dblclick ";
    QTest::newRow("middle") << L{519, 520, 521} << "down2/32@10,20 up2/32 dblclick ";
    QTest::newRow("right") << L{516, 517} << "down1/16@10,20 up1/16 ";
    QTest::newRow("unknown") << L{600, 512} << "";
}

void TestTrayIcon::mouseMessages()
{
    QFETCH(QList<uint32_t>, messages);
    QFETCH(QString, events);
    Fixture f;
    for (uint32_t message : messages)
        f.shell.Mouse(message);
    QCOMPARE(QString::fromStdString(f.events), events);
}

void TestTrayIcon::popupOnlyWhileHidden()
{
    Fixture f;
    QMenu menu;
    menu.addAction(QStringLiteral("Restore"));
    f.tray->SetPopupMenu(&menu);
    f.shell.Modifiers = Qt::ShiftModifier | Qt::ControlModifier;

    f.window.show();
    f.shell.Mouse(WM_RBUTTONDOWN);
    QVERIFY(!menu.isVisible());
    QCOMPARE(QString::fromStdString(f.events), QStringLiteral("down1/21@10,20 "));

    f.application.Minimize();
    QVERIFY(!f.window.isVisible());
    f.shell.Mouse(WM_RBUTTONDOWN);
    QVERIFY(menu.isVisible());
    menu.hide();
}

void TestTrayIcon::menuExportedToTheShell()
{
    // Trays that open an item's menu themselves get the pop-up menu from the shell; a destroyed
    // component leaves them none.
    Fixture f;
    QMenu menu;
    f.tray->SetPopupMenu(&menu);
    QCOMPARE(f.shell.ExportedMenu, &menu);
    QCOMPARE(f.tray->PopupMenu(), &menu);
    f.tray.reset();
    QCOMPARE(f.shell.ExportedMenu, nullptr);
}

void TestTrayIcon::sessionEnd()
{
    Fixture f;
    TMessage query{WM_QUERYENDSESSION, 0, 0, 42};
    f.shell.Calls.front().Data.hWnd->WndProc(query);
    QCOMPARE(query.Result, intptr_t{1});

    TMessage notEnding{WM_ENDSESSION, 0, 0, 0};
    f.shell.Calls.front().Data.hWnd->WndProc(notEnding);
    QCOMPARE(f.shell.Calls.back().Message, NotifyIconMessage::NIM_ADD);

    TMessage ending{WM_ENDSESSION, 1, 0, 0};
    f.shell.Calls.front().Data.hWnd->WndProc(ending);
    QCOMPARE(f.shell.Calls.back().Message, NotifyIconMessage::NIM_DELETE);
    QCOMPARE(ending.Result, intptr_t{0});
}

void TestTrayIcon::minimiseAndRestore()
{
    Fixture f;
    QSignalSpy minimised(f.tray.get(), &TTrayIcon::OnMinimize);
    QSignalSpy restored(f.tray.get(), &TTrayIcon::OnRestore);
    f.window.show();
    f.application.Minimize();
    QCOMPARE(minimised.count(), 1);
    QVERIFY(!f.application.IsTaskbarWindowVisible());
    f.tray->RestoreFromTray();
    QCOMPARE(restored.count(), 1);
    QVERIFY(f.application.IsTaskbarWindowVisible());
}

void TestTrayIcon::destructionRemovesIconAndHooks()
{
    Fixture f;
    f.tray.reset();
    QCOMPARE(f.shell.Calls.back().Message, NotifyIconMessage::NIM_DELETE);
    // The application minimises and restores without the component: the window goes to the
    // taskbar and comes back from it.
    f.window.show();
    f.application.Minimize();
    QVERIFY(f.window.isVisible());
    QVERIFY(f.window.isMinimized());
    f.application.Restore();
    QVERIFY(!f.window.isMinimized());
}

void TestTrayIcon::noMenuWhileABoxIsOpen()
{
    // The menu's Exit would end the program under the box, which waits for its answer.
    Fixture f;
    QMenu menu;
    menu.addAction(QStringLiteral("Exit"));
    f.tray->SetPopupMenu(&menu);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    f.shell.Mouse(WM_RBUTTONDOWN);
    QVERIFY(!menu.isVisible());
    box.hide();
    f.shell.Mouse(WM_RBUTTONDOWN);
    QVERIFY(menu.isVisible());
    menu.hide();
}

void TestTrayIcon::qtShellWarnsOfNothing()
{
    // Where Qt has no tray to put the icon in (no X11, no status-notifier host), its fallback
    // would listen for an X11 tray signal and print a warning at every start.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QtNotifyShell shell;
    TMessageWindow window;
    TNotifyIconData data;
    data.hWnd = &window;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    data.hIcon = QIcon(red);
    data.szTip = "Ostrel";
    QVERIFY(shell.Shell_NotifyIcon(NotifyIconMessage::NIM_ADD, data));
    data.szTip = "Ostrel: link down";
    QVERIFY(shell.Shell_NotifyIcon(NotifyIconMessage::NIM_MODIFY, data));
    QCoreApplication::processEvents();
    QVERIFY(shell.Shell_NotifyIcon(NotifyIconMessage::NIM_DELETE, data));
}

QTEST_MAIN(TestTrayIcon)
#include "test_trayicon.moc"
