// Every user: screen readers hear the link change, the keyboard reaches every command by a key of
// its own, and nothing is offered that cannot be seen.
#include "ConversationFixture.h"
#include "app/Translations.h"
#include "ui/Dialogs.h"
#include "ui/PageScroller.h"
#include "ui/StatusPanel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#ifdef OSTREL_HAVE_QPA_ACCESSIBILITY
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <private/qguiapplication_p.h>
#endif

namespace {

// What assistive technology was told, by the object's name: each change with the name the object
// had as it was told.
struct THeard
{
    QAccessible::Event Type;
    QString Name;
};
QHash<QString, QList<THeard>> g_heard;

void hear(QAccessibleEvent* event)
{
    QAccessibleInterface* accessible = event->accessibleInterface();
    if (!accessible || !event->object())
        return;
    g_heard[event->object()->objectName()].append(
        {event->type(), accessible->text(QAccessible::Name)});
}

// Whether `object` was told to have become `name`, by a change of name or of value.
bool heardAs(const QString& object, const QString& name)
{
    for (const THeard& heard : g_heard.value(object)) {
        if (heard.Name == name &&
            (heard.Type == QAccessible::NameChanged || heard.Type == QAccessible::ValueChanged))
            return true;
    }
    return false;
}

QString heardList(const QString& object)
{
    QStringList names;
    for (const THeard& heard : g_heard.value(object))
        names << QStringLiteral("%1 \"%2\"").arg(int(heard.Type)).arg(heard.Name);
    return object + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

// The letter a text's mnemonic underlines, lower case; nothing when it has none.
QChar mnemonicOf(const QString& text)
{
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != QLatin1Char('&'))
            continue;
        if (text[at + 1] != QLatin1Char('&'))
            return text[at + 1].toLower();
        ++at; // "&&" is an ampersand
    }
    return QChar();
}

// Checks that every text of `texts` has a mnemonic and that no two share one.
void checkMnemonics(const QString& scope, const QStringList& texts)
{
    QHash<QChar, QString> taken;
    for (const QString& text : texts) {
        const QChar letter = mnemonicOf(text);
        QVERIFY2(!letter.isNull(), qPrintable(scope + QStringLiteral(": no mnemonic in ") + text));
        QVERIFY2(!taken.contains(letter), qPrintable(scope + QStringLiteral(": ") + text +
                                                     QStringLiteral(" and ") + taken[letter]));
        taken.insert(letter, text);
    }
}

void checkMenu(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible())
            texts << action->text();
    }
    checkMnemonics(menu->objectName(), texts);
}

// The texts whose mnemonics act together while `window` shows what it shows now: its menu bar's
// titles, and the buttons and the labels of focusable controls that are on screen.
QStringList windowTexts(const QWidget& window)
{
    QStringList texts;
    if (const auto* main = qobject_cast<const QMainWindow*>(&window)) {
        for (const QAction* menu : main->menuBar()->actions())
            texts << menu->text();
    }
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // A tab bar's scroll arrows are the tab bar's, not commands of the window.
        // Qt's own parts (a tab bar's scroll arrows, a menu bar's overflow) are no commands.
        if (!widget->isVisibleTo(&window) ||
            widget->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QTabBar*>(widget->parentWidget()))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // A button that shows only a glyph has its key instead (Refresh: F5).
            if (button->text().isEmpty()) {
                if (button->shortcut().isEmpty())
                    texts << button->objectName();
                continue;
            }
            texts << button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->buddy() && label->buddy()->focusPolicy() != Qt::NoFocus)
                texts << label->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            if (group->isCheckable())
                texts << group->title();
        }
    }
    return texts;
}

void activateAccessibility()
{
#ifdef OSTREL_HAVE_QPA_ACCESSIBILITY
    // What a screen reader's arrival does: without one the platform tells nobody anything.
    if (QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(true);
#endif
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void screenReadersHearTheLinkChange();
    void mnemonicsUniquePerWindow_data();
    void mnemonicsUniquePerWindow();
    void commandsHaveTheirKeys();
    void pagesHoldNoInvisibleTabStops();
    void hiddenDebugPageIsNotOffered();
    void connectionListIsNamed();
    void boxesCannotBeMinimisedOrMaximised();
    void passwordPromptSaysForWhom();
    void seenOnLightAndDarkPalettes_data();
    void seenOnLightAndDarkPalettes();
};

void TestAccess::initTestCase()
{
    activateAccessibility();
    QAccessible::installUpdateHandler(hear);
}

void TestAccess::cleanup()
{
    RemoveTranslations();
    g_heard.clear();
}

void TestAccess::screenReadersHearTheLinkChange()
{
    if (!QAccessible::isActive())
        QSKIP("this Qt offers no way to turn accessibility on for the test (qt6-base-private-dev)");
    ConversationFixture f;
    auto& ui = f.form->Ui();
    f.script->Replies["DIAL:Office"] = {"Dialing Office...\nConnected to Office\n"};
    f.script->Replies["STAT"] = {"DOWN\n", "UP:Office:64000\n", "UP:Office:64000\n", "DOWN\n"};
    f.script->Replies["TIME"] = {"1000\n"};
    f.script->Replies["CTIME"] = {"4661\n", "4662\n"};
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QVERIFY(f.login(3));
    QTRY_VERIFY_WITH_TIMEOUT(ui.btnDial->isEnabled(), kWait);
    QVERIFY(heardAs(QStringLiteral("pnlConnect"), QStringLiteral("Status: NOT CONNECTED!")));
    QVERIFY(!ui.pnlStat->text().isEmpty());
    QVERIFY2(
        heardAs(QStringLiteral("pnlStat"), QStringLiteral("Server Message: ") + ui.pnlStat->text()),
        qPrintable(heardList(QStringLiteral("pnlStat"))));
    QVERIFY2(heardAs(QStringLiteral("Image1"), QStringLiteral("Link State: down")),
             qPrintable(heardList(QStringLiteral("Image1"))));
    g_heard.clear();

    // Dialed from the keyboard: the progress line, then every panel and the lamp.
    ui.btnDial->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui.btnDial, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(ui.btnKill->isEnabled() && f.form->Conversation().QueueTexts().empty(),
                             kWait);
    QVERIFY2(heardAs(QStringLiteral("DialBusyText"),
                     QStringLiteral("Dial Progress: Dialing Office, attempt 1 of 3")),
             qPrintable(heardList(QStringLiteral("DialBusyText"))));
    QVERIFY2(heardAs(QStringLiteral("pnlConnect"), QStringLiteral("Status: CONNECTED via Office")),
             qPrintable(heardList(QStringLiteral("pnlConnect"))));
    QVERIFY(!ui.pnlSpeed->text().isEmpty());
    QVERIFY2(heardAs(QStringLiteral("pnlSpeed"),
                     QStringLiteral("Connect Speed: ") + ui.pnlSpeed->text()),
             qPrintable(heardList(QStringLiteral("pnlSpeed"))));
    // The time online comes with the next poll.
    f.form->Link().Timer1Timer();
    QTRY_VERIFY_WITH_TIMEOUT(!ui.pnlTime->text().isEmpty(), kWait);
    QVERIFY2(
        heardAs(QStringLiteral("pnlTime"), QStringLiteral("Time Online: ") + ui.pnlTime->text()),
        qPrintable(heardList(QStringLiteral("pnlTime"))));
    QVERIFY2(heardAs(QStringLiteral("Image1"), QStringLiteral("Link State: up")),
             qPrintable(heardList(QStringLiteral("Image1"))));
    // Dial is gone now; the keyboard is on what comes next, not on Lock Dials.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.btnKill));
    g_heard.clear();

    QTest::keyClick(ui.btnKill, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(heardAs(QStringLiteral("Image1"), QStringLiteral("Link State: down")),
                             kWait);
    QVERIFY2(heardAs(QStringLiteral("pnlConnect"), QStringLiteral("Status: NOT CONNECTED!")),
             qPrintable(heardList(QStringLiteral("pnlConnect"))));
    QCOMPARE(f.server.Commands.mid(3, 4),
             (QList<QByteArray>{"DIAL:Office", "STAT", "TIME", "CTIME"}));
    QVERIFY(f.server.Commands.contains("KILL"));
}

void TestAccess::mnemonicsUniquePerWindow_data()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("English") << false;
    QTest::newRow("German") << true;
}

void TestAccess::mnemonicsUniquePerWindow()
{
    QFETCH(bool, german);
    if (german)
        QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
    MainWindowFixture f({QStringLiteral("/debug")});
    auto& ui = f.form->Ui();
    for (const QMenu* menu : {ui.Control1, ui.View1, ui.PopupMenu1})
        checkMenu(menu);
    // Only the page on screen takes its keys: each page with the menu bar is one scope.
    for (QWidget* page : {ui.shtMain, ui.shtConfig, ui.shtRaw}) {
        ui.PageControl1->setCurrentWidget(page);
        checkMnemonics(page->objectName(), windowTexts(*f.form));
        if (QTest::currentTestFailed())
            return;
    }
    f.secondary->ShowViewer(QStringLiteral("HISTORY Output"), QStringLiteral("line"));
    checkMnemonics(QStringLiteral("frmMemo"), windowTexts(f.windows->frmMemo));
    f.windows->frmMemo.hide();
    f.secondary->ShowAbout(f.dialogs, QStringLiteral("Ostrel"), QStringLiteral("Version: 1"));
    checkMnemonics(QStringLiteral("frmAbout"), windowTexts(f.windows->frmAbout));
    checkMnemonics(QStringLiteral("frmPasswd"), windowTexts(f.windows->frmPasswd));
}

void TestAccess::commandsHaveTheirKeys()
{
    MainWindowFixture f;
    auto& ui = f.form->Ui();
    const QList<std::pair<QAction*, QKeySequence>> keys{
        {ui.Exit1, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {ui.Connect1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ui.DisConnect1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {ui.Dial1, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {ui.HangupKill1, QKeySequence(Qt::CTRL | Qt::Key_H)},
    };
    // No two commands on one key, and each key is shown in its menu.
    QSet<QKeySequence> used;
    for (const auto& [action, key] : keys) {
        QCOMPARE(action->shortcut(), key);
        QVERIFY(!action->menu());
        QVERIFY(!used.contains(key));
        used.insert(key);
    }
    QCOMPARE(ui.btnRefresh->shortcut(), QKeySequence(Qt::Key_F5));
    QVERIFY(ui.btnRefresh->toolTip().contains(QStringLiteral("F5")));

    // The keys work: Ctrl+Q closes the window.
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QSignalSpy closed(f.form.get(), &TfrmMain::Closed);
    QTest::keyClick(f.form.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(closed.count(), 1);
}

void TestAccess::pagesHoldNoInvisibleTabStops()
{
    // Tab goes from control to control; the page itself is no stop.
    MainWindowFixture f({QStringLiteral("/debug")});
    const QList<TPageScroller*> scrollers = f.form->findChildren<TPageScroller*>();
    QCOMPARE(scrollers.size(), 3);
    for (const TPageScroller* scroller : scrollers)
        QCOMPARE(scroller->focusPolicy(), Qt::NoFocus);
}

void TestAccess::hiddenDebugPageIsNotOffered()
{
    for (const bool debug : {false, true}) {
        MainWindowFixture f(debug ? QStringList{QStringLiteral("/debug")} : QStringList());
        QAccessibleInterface* tabs =
            QAccessible::queryAccessibleInterface(f.form->Ui().PageControl1->tabBar());
        QVERIFY(tabs);
        QStringList names;
        for (int child = 0; child < tabs->childCount(); ++child)
            names << tabs->child(child)->text(QAccessible::Name);
        QCOMPARE(names.contains(QStringLiteral("Debug")), debug);
        QVERIFY(names.contains(QStringLiteral("Main")));
        // The Debug page comes when a second start asks for it.
        f.form->SetDebugPageShown(true);
        f.form->Debug1Click();
        QCOMPARE(f.form->Ui().PageControl1->currentWidget(), f.form->Ui().shtRaw);
        QCOMPARE(f.form->Ui().PageControl1->tabText(2), QStringLiteral("Debug"));
    }
}

void TestAccess::connectionListIsNamed()
{
    ConversationFixture f;
    QVERIFY(f.login(3));
    auto& ui = f.form->Ui();
    QCOMPARE(ui.cboList->count(), 3);
    ui.cboList->showPopup();
    QAbstractItemView* list = ui.cboList->view();
    QTRY_VERIFY(list->isVisible());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Connections"));
    ui.cboList->hidePopup();
}

void TestAccess::boxesCannotBeMinimisedOrMaximised()
{
    MainWindowFixture f;
    QtDialogs boxes(QStringLiteral("Ostrel"));
    boxes.SetOwner(f.form.get());
    const auto check = [](QWidget& window) {
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY2(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)),
                 qPrintable(window.objectName()));
        // Without this the window system is free to add what it likes.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
    };
    QList<QWidget*> seen;
    const auto inspect = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            seen << modal;
            check(*modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
    };
    // Each opens without waiting, and is looked at once open.
    inspect();
    boxes.ShowError("refused");
    QTRY_COMPARE(seen.size(), 1);
    inspect();
    boxes.ShowInformation("told");
    QTRY_COMPARE(seen.size(), 2);
    check(f.windows->frmAbout);
    check(f.windows->frmPasswd);
}

void TestAccess::passwordPromptSaysForWhom()
{
    MainWindowFixture f;
    QString label;
    f.dialogs.OnModal = [&](QDialog& dialog) {
        label = static_cast<TfrmPasswd&>(dialog).Label1->text();
        return int(mrCancel);
    };
    // A user's or server's "&" is shown, not taken as a key.
    const auto ignored = [](std::optional<std::string>) {};
    f.secondary->AskPassword(f.dialogs, QStringLiteral("ann&bob"), QStringLiteral("gate:222"),
                             ignored);
    QCOMPARE(label, QStringLiteral("&Enter the password of ann&&bob on gate:222:"));
    f.secondary->AskPassword(f.dialogs, QString(), QStringLiteral("gate:222"), ignored);
    QCOMPARE(label, QStringLiteral("&Enter the password for gate:222:"));
}

void TestAccess::seenOnLightAndDarkPalettes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestAccess::seenOnLightAndDarkPalettes()
{
    QFETCH(bool, dark);
    MainWindowFixture f;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion->standardPalette();
    if (dark) {
        // A dark theme as desktops ship one.
        palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::ButtonText, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        palette.setColor(QPalette::HighlightedText, Qt::black);
    }
    f.form->setStyle(fusion.get());
    for (QWidget* child : f.form->findChildren<QWidget*>())
        child->setStyle(fusion.get());
    f.form->setPalette(palette);
    auto& ui = f.form->Ui();
    const int button = palette.color(QPalette::Button).lightness();

    // The glyphs' strokes stand out from the button: a quarter of a glyph at least is far from
    // the button's lightness.
    for (QToolButton* glyphed :
         {ui.btnConnect, ui.btnDial, ui.btnKill, ui.btnLockDial, ui.btnRefresh}) {
        const QImage glyph = glyphed->icon().pixmap(glyphed->iconSize()).toImage();
        QList<int> apart;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                const QColor pixel = glyph.pixelColor(x, y);
                if (pixel.alpha() > 128)
                    apart << std::abs(pixel.lightness() - button);
            }
        }
        QVERIFY(!apart.isEmpty());
        std::sort(apart.begin(), apart.end());
        QVERIFY2(apart[apart.size() * 3 / 4] >= 96,
                 qPrintable(glyphed->objectName() + QStringLiteral(": ") +
                            QString::number(apart[apart.size() * 3 / 4])));
    }

    // Connected, Connect is plainly down: its face is far from the up one.
    const auto meanLightness = [](const QImage& image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                sum += image.pixelColor(x, y).lightness();
        }
        return sum / (qint64(image.width()) * image.height());
    };
    ui.btnConnect->resize(ui.btnConnect->sizeHint());
    const qint64 up = meanLightness(ui.btnConnect->grab().toImage());
    ui.btnConnect->setChecked(true);
    const qint64 down = meanLightness(ui.btnConnect->grab().toImage());
    QVERIFY2(std::abs(down - up) >= 25,
             qPrintable(QStringLiteral("up %1, down %2").arg(up).arg(down)));
}

QTEST_MAIN(TestAccess)
#include "test_access.moc"
