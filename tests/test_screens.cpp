// Every window of the program whole on the screens people have, at the scales they use: 1024 x 600
// at 200 % under a panel leaves 512 x 284 logical pixels. The main window's pages scroll rather
// than push the window off the screen, never sideways, and switching pages never grows the
// window; each secondary window opens over the main window, or on the screen's centre while the
// main window is hidden, never partly off the screen. A scale is fixed for a process's life, so
// each screen of the table is tried in a process of its own.
#include "MainWindowFixture.h"
#include "ui/Dialogs.h"
#include "ui/PageScroller.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The panel along a screen's edge, in device pixels.
constexpr int kPanel = 32;

// A screen of the table: its size in device pixels and the scale, as "1024x600@2".
struct TScreenSpec
{
    QSize Size;
    double Scale = 1;

    static TScreenSpec Parse(const QString& text)
    {
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("[x@]")));
        if (parts.size() != 3)
            return {};
        return {QSize(parts[0].toInt(), parts[1].toInt()), parts[2].toDouble()};
    }
    // What the windows have: the screen less the panel, in logical pixels.
    QSize Available() const
    {
        return QSize(qRound(Size.width() / Scale), qRound((Size.height() - kPanel) / Scale));
    }
};

TScreenSpec g_screen;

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

QString shown(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4 on %5x%6")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(available().width())
        .arg(available().height());
}

} // namespace

// The windows on the one screen this process has.
class TestScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowWhole_data();
    void mainWindowWhole();
    void secondaryWindowsWhole_data();
    void secondaryWindowsWhole();
};

// The table of screens, each tried by this program in a process of its own.
class TestScreenTable : public QObject
{
    Q_OBJECT
private slots:
    void screens_data();
    void screens();
};

void TestScreens::initTestCase()
{
    QCOMPARE(available().size(), g_screen.Available());
}

void TestScreens::mainWindowWhole_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("three pages") << QStringList();
    QTest::newRow("with the Debug page") << QStringList{QStringLiteral("/debug")};
}

void TestScreens::mainWindowWhole()
{
    QFETCH(QStringList, arguments);
    MainWindowFixture f(arguments);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QApplication::processEvents();
    QVERIFY2(available().contains(f.form->frameGeometry()),
             qPrintable(shown(f.form->frameGeometry())));
    const QSize opened = f.form->size();
    // Each page shows all of its contents, scrolling where the screen has too little room, but
    // never sideways; a switch of pages neither grows the window nor moves it off the screen.
    auto& ui = f.form->Ui();
    for (int round = 0; round < 2; ++round) {
        for (int index = 0; index < ui.PageControl1->count(); ++index) {
            QWidget* page = ui.PageControl1->widget(index);
            ui.PageControl1->setCurrentWidget(page);
            QApplication::processEvents();
            const QString where =
                page->objectName() + QLatin1Char(' ') + shown(f.form->frameGeometry());
            QVERIFY2(available().contains(f.form->frameGeometry()), qPrintable(where));
            QVERIFY2(f.form->width() <= opened.width() && f.form->height() <= opened.height(),
                     qPrintable(where));
            auto* scroller = page->findChild<TPageScroller*>();
            QVERIFY(scroller);
            QWidget* contents = scroller->widget();
            QVERIFY2(contents->width() >= contents->minimumSizeHint().width(), qPrintable(where));
            QVERIFY2(contents->height() >= contents->minimumSizeHint().height(), qPrintable(where));
            QVERIFY2(!scroller->horizontalScrollBar()->isVisible(), qPrintable(where));
            QVERIFY(scroller->viewport()->width() <= scroller->width());
        }
    }
}

void TestScreens::secondaryWindowsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("mainShown");
    // "large box": the box in a desktop font twice the usual size, as some machines have.
    for (const char* window : {"viewer", "about", "password", "box", "large box"}) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 over the main window").arg(QLatin1String(window))))
            << QString::fromLatin1(window) << true;
        QTest::newRow(
            qPrintable(QStringLiteral("%1, main window hidden").arg(QLatin1String(window))))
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
        const QFont usual = QApplication::font();
        if (window == QLatin1String("large box")) {
            QFont large = usual;
            large.setPixelSize(2 * QFontInfo(usual).pixelSize());
            QApplication::setFont(large);
        }
        const auto restoreFont = qScopeGuard([&usual] { QApplication::setFont(usual); });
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

void TestScreenTable::screens_data()
{
    QTest::addColumn<QString>("screen");
    for (const char* size : {"1024x600", "1366x768", "1920x1080"}) {
        for (const char* scale : {"1", "1.5", "2"}) {
            const QString screen =
                QStringLiteral("%1@%2").arg(QLatin1String(size), QLatin1String(scale));
            QTest::newRow(qPrintable(screen)) << screen;
        }
    }
}

void TestScreenTable::screens()
{
    QFETCH(QString, screen);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OSTREL_TEST_SCREEN"), screen);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-silent")});
    QVERIFY(run.waitForFinished(240000));
    const QByteArray output = run.readAll();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
}

int main(int argc, char** argv)
{
    const QString screen = qEnvironmentVariable("OSTREL_TEST_SCREEN");
    if (screen.isEmpty()) {
        QCoreApplication application(argc, argv);
        TestScreenTable table;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&table, argc, argv);
    }
    // An offscreen screen of the table's size, less the panel, at the table's scale.
    g_screen = TScreenSpec::Parse(screen);
    if (g_screen.Size.isEmpty() || g_screen.Scale <= 0)
        return 2;
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/ostrel-screens-XXXXXX.json"));
    if (!screens.open())
        return 1;
    screens.write(
        QStringLiteral("{\"screens\":[{\"name\":\"table\",\"x\":0,\"y\":0,\"width\":%1,"
                       "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
            .arg(g_screen.Size.width())
            .arg(g_screen.Size.height() - kPanel)
            .toUtf8());
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(g_screen.Scale));
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    QApplication application(argc, argv);
    TestScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screens.moc"
