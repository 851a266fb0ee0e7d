#include "TestDoubles.h"
#include "desktop/QtTrayBackend.h"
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

// One tray component over a recording tray, with a plain window as the application's main one.
struct Fixture
{
    explicit Fixture(std::string title = "Ostrel")
    {
        application.Title = std::move(title);
        application.SetMainForm(&window);
        tray = std::make_unique<TTrayIcon>(nullptr, backend, application);
    }
    size_t changeCalls() const
    {
        size_t n = 0;
        for (const auto& call : backend.Calls)
            n +=
                call.What == RecordingTray::Kind::Icon || call.What == RecordingTray::Kind::ToolTip;
        return n;
    }
    const RecordingTray::Call& last() const { return backend.Calls.back(); }

    QWidget window;
    TApplication application;
    RecordingTray backend;
    std::unique_ptr<TTrayIcon> tray;
};

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT
private slots:
    void constructionAddsTheIcon();
    void emptyTitleAddsNoTip();
    void refusedAddThrows();
    void hintRules();
    void iconRules();
    void activations_data();
    void activations();
    void menuGivenToTheBackend();
    void minimiseAndRestore();
    void destructionRemovesIconAndHooks();
    void noMenuWhileABoxIsOpen();
    void qtBackendWarnsOfNothing();
};

void TestTrayIcon::constructionAddsTheIcon()
{
    Fixture f;
    QCOMPARE(f.backend.Calls.size(), size_t{1});
    const auto& add = f.backend.Calls.front();
    QCOMPARE(add.What, RecordingTray::Kind::Add);
    QCOMPARE(add.ToolTip, QStringLiteral("Ostrel"));
    QCOMPARE(add.Icon.cacheKey(), f.application.Icon.cacheKey());
    // The hint is written by its owner; the title is only the first tip.
    QCOMPARE(f.tray->Hint(), std::string());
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
    QCOMPARE(f.backend.Calls.front().What, RecordingTray::Kind::Add);
    QCOMPARE(f.backend.Calls.front().ToolTip, QString());
}

void TestTrayIcon::refusedAddThrows()
{
    QWidget window;
    TApplication application;
    RecordingTray backend;
    backend.AcceptAdd = false;
    try {
        TTrayIcon tray(nullptr, backend, application);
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
    QCOMPARE(f.changeCalls(), size_t{1});
    QCOMPARE(f.last().What, RecordingTray::Kind::ToolTip);
    QCOMPARE(f.last().ToolTip, QStringLiteral("Ostrel: READY"));

    // The same text again makes no call.
    f.tray->SetHint("Ostrel: READY");
    QCOMPARE(f.changeCalls(), size_t{1});

    // A tip as long as a sentence stays whole; only a flood is cut.
    const std::string sentence(70, 'x');
    f.tray->SetHint(sentence);
    QCOMPARE(f.last().ToolTip, QString::fromStdString(sentence));
    const std::string flood(kMaxTipLength + 10, 'x');
    f.tray->SetHint(flood);
    QCOMPARE(f.last().ToolTip, QString(qsizetype(kMaxTipLength), QChar(u'x')));
    QCOMPARE(f.tray->Hint(), flood);

    f.tray->SetHint(std::string("up\0hidden", 9));
    QCOMPARE(f.last().ToolTip, QStringLiteral("up"));

    f.tray->SetHint("");
    QCOMPARE(f.last().ToolTip, QString());
    QCOMPARE(f.changeCalls(), size_t{5});
}

void TestTrayIcon::iconRules()
{
    Fixture f;
    f.tray->SetIcon(f.tray->Icon());
    QCOMPARE(f.changeCalls(), size_t{0});
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon icon(red);
    f.tray->SetIcon(icon);
    QCOMPARE(f.changeCalls(), size_t{1});
    QCOMPARE(f.last().What, RecordingTray::Kind::Icon);
    QCOMPARE(f.last().Icon.cacheKey(), icon.cacheKey());
}

void TestTrayIcon::activations_data()
{
    // What each activation does on each kind of tray, with the window shown or hidden in the
    // tray: "restore" is the double-click signal, "menu" the pop-up menu opened at the cursor.
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("statusNotifier");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("result");
    using R = QSystemTrayIcon;
    QTest::newRow("XEmbed double-click") << R::DoubleClick << false << true << "restore";
    QTest::newRow("XEmbed double-click, shown") << R::DoubleClick << false << false << "restore";
    QTest::newRow("XEmbed click") << R::Trigger << false << true << "";
    QTest::newRow("XEmbed right click, hidden") << R::Context << false << true << "menu";
    QTest::newRow("XEmbed right click, shown") << R::Context << false << false << "";
    QTest::newRow("XEmbed middle click") << R::MiddleClick << false << true << "";
    QTest::newRow("SNI primary activation") << R::Trigger << true << true << "restore";
    QTest::newRow("SNI primary activation, shown") << R::Trigger << true << false << "restore";
    QTest::newRow("SNI context request, hidden") << R::Context << true << true << "menu";
    QTest::newRow("SNI context request, shown") << R::Context << true << false << "";
    QTest::newRow("SNI middle click") << R::MiddleClick << true << true << "";
    QTest::newRow("unknown") << R::Unknown << false << true << "";
}

void TestTrayIcon::activations()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, statusNotifier);
    QFETCH(bool, hidden);
    QFETCH(QString, result);
    Fixture f;
    f.backend.StatusNotifier = statusNotifier;
    QMenu menu;
    menu.addAction(QStringLiteral("Restore"));
    f.tray->SetPopupMenu(&menu);
    f.window.show();
    if (hidden) {
        f.application.Minimize();
        QVERIFY(!f.window.isVisible());
    }
    QSignalSpy restore(f.tray.get(), &TTrayIcon::OnDblClick);

    f.backend.Activate(reason);
    QString happened;
    if (restore.count() > 0)
        happened = QStringLiteral("restore");
    if (menu.isVisible())
        happened += QStringLiteral("menu");
    QCOMPARE(happened, result);
    QCOMPARE(restore.count(), result == QLatin1String("restore") ? 1 : 0);
    menu.hide();
}

void TestTrayIcon::menuGivenToTheBackend()
{
    // Trays that open an item's menu themselves get the pop-up menu from the backend; a
    // destroyed component leaves them none.
    Fixture f;
    QMenu menu;
    f.tray->SetPopupMenu(&menu);
    QCOMPARE(f.backend.Menu, &menu);
    QCOMPARE(f.tray->PopupMenu(), &menu);
    f.tray.reset();
    QCOMPARE(f.backend.Menu, nullptr);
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
    QCOMPARE(f.backend.Calls.back().What, RecordingTray::Kind::Remove);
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
    f.backend.Activate(QSystemTrayIcon::Context);
    QVERIFY(!menu.isVisible());
    box.hide();
    f.backend.Activate(QSystemTrayIcon::Context);
    QVERIFY(menu.isVisible());
    menu.hide();
}

void TestTrayIcon::qtBackendWarnsOfNothing()
{
    // Where Qt has no tray to put the icon in (no X11, no status-notifier host), its fallback
    // would listen for an X11 tray signal and print a warning at every start.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QtTrayBackend backend;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QVERIFY(backend.Add(QIcon(red), QStringLiteral("Ostrel")));
    // One icon only.
    QVERIFY(!backend.Add(QIcon(red), QStringLiteral("Ostrel")));
    backend.SetToolTip(QStringLiteral("Ostrel: link down"));
    QCoreApplication::processEvents();
    backend.Remove();
    backend.SetToolTip(QStringLiteral("Ostrel: gone"));
}

QTEST_MAIN(TestTrayIcon)
#include "test_trayicon.moc"
