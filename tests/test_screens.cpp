// Every window of the program whole on a small screen: 1024 x 600 at 200 % under a panel leaves
// 512 x 284 logical pixels. The main window's pages scroll rather than push the window off the
// screen, and each secondary window opens over the main window, or on the screen's centre while
// the main window is hidden, never partly off the screen.
#include "MainWindowFixture.h"
#include "ui/Dialogs.h"
#include "ui/PageScroller.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QSize kSmallScreen(512, 284);

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Runs `inspect` on the modal window once it is open, then closes it.
// Inspects the box or dialog that opens next, once it is open, and closes it; the flag tells
// when that is done.
std::shared_ptr<bool> whileModal(const std::function<void(QWidget&)>& inspect)
{
    auto done = std::make_shared<bool>(false);
    QTimer::singleShot(0, [inspect, done] {
        QWidget* modal = QApplication::activeModalWidget();
        *done = true;
        QVERIFY(modal);
        inspect(*modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    return done;
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowWhole();
    void secondaryWindowsWhole_data();
    void secondaryWindowsWhole();
};

void TestScreens::initTestCase()
{
    QCOMPARE(available().size(), kSmallScreen);
}

void TestScreens::mainWindowWhole()
{
    MainWindowFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QVERIFY2(available().contains(f.form->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                           .arg(f.form->x())
                                                                           .arg(f.form->y())
                                                                           .arg(f.form->width())
                                                                           .arg(f.form->height())));
    // Each page shows all of its contents, scrolling where the screen has too little room.
    auto& ui = f.form->Ui();
    for (QWidget* page : {ui.shtMain, ui.shtConfig, ui.shtRaw}) {
        ui.PageControl1->setCurrentWidget(page);
        QApplication::processEvents();
        auto* scroller = page->findChild<TPageScroller*>();
        QVERIFY(scroller);
        QWidget* contents = scroller->widget();
        QVERIFY(contents->width() >= contents->minimumSizeHint().width());
        QVERIFY(contents->height() >= contents->minimumSizeHint().height());
        QVERIFY(scroller->viewport()->width() <= scroller->width());
    }
}

void TestScreens::secondaryWindowsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("mainShown");
    for (const char* window : {"viewer", "about", "password", "box"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 over the main window").arg(window)))
            << QString::fromLatin1(window) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, main window hidden").arg(window)))
            << QString::fromLatin1(window) << false;
    }
}

void TestScreens::secondaryWindowsWhole()
{
    QFETCH(QString, window);
    QFETCH(bool, mainShown);
    MainWindowFixture f;
    QtDialogs dialogs(QStringLiteral("Ostrel"));
    dialogs.SetOwner(f.form.get());
    if (mainShown) {
        // Away from the centre, so that "over the main window" and "on the centre" differ.
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        f.form->move(available().topLeft());
        QApplication::processEvents();
    }
    const QPoint centre = mainShown ? f.form->frameGeometry().center() : available().center();
    // Whole on the screen; centred unless that would put a part off it. A window is placed once
    // more when it has settled its size at its showing.
    const auto placedWell = [&](const QRect& placed) {
        QRect centred(QPoint(), placed.size());
        centred.moveCenter(centre);
        return available().contains(placed) && (!available().contains(centred) ||
                                                (placed.center() - centre).manhattanLength() <= 2);
    };
    QRect placed;
    const auto take = [&](QWidget& shown) {
        QTRY_VERIFY(placedWell(shown.frameGeometry()));
        placed = shown.frameGeometry();
    };
    if (window == QLatin1String("viewer")) {
        f.secondary->ShowViewer(QStringLiteral("History"), QStringLiteral("line\n").repeated(400));
        QVERIFY(QTest::qWaitForWindowExposed(&f.windows->frmMemo));
        take(f.windows->frmMemo);
    } else if (window == QLatin1String("about")) {
        const auto done = whileModal(take);
        f.secondary->ShowAbout(dialogs, QStringLiteral("Ostrel"), QStringLiteral("Version: 1"));
        QTRY_VERIFY(*done);
    } else if (window == QLatin1String("password")) {
        const auto done = whileModal(take);
        f.secondary->AskPassword(dialogs, QStringLiteral("me"), QStringLiteral("127.0.0.1:1"),
                                 [](std::optional<std::string>) {});
        QTRY_VERIFY(*done);
    } else {
        const auto done = whileModal(take);
        std::string line;
        for (int word = 0; word < 40; ++word)
            line += "ERROR: no carrier ";
        dialogs.ShowError(line + "\r" + line);
        QTRY_VERIFY(*done);
    }
    QVERIFY2(placedWell(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                .arg(placed.x())
                                                .arg(placed.y())
                                                .arg(placed.width())
                                                .arg(placed.height())));
}

int main(int argc, char** argv)
{
    // An offscreen screen of the small desktop's size.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/ostrel-screens-XXXXXX.json"));
    if (!screens.open())
        return 1;
    screens.write(
        QStringLiteral("{\"screens\":[{\"name\":\"small\",\"x\":0,\"y\":0,\"width\":%1,"
                       "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
            .arg(kSmallScreen.width())
            .arg(kSmallScreen.height())
            .toUtf8());
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication application(argc, argv);
    TestScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screens.moc"
