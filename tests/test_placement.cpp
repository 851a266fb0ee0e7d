// Where the main window goes: its whole frame on a screen, no smaller than its contents need, the
// stored bounds unchanged at every start unless they had to be moved onto a screen, and a first
// showing that stays minimised.
#include "MainWindowFixture.h"
#include "ui/Application.h"
#include "ui/WindowPlacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Frames as openbox draws them, at 100 % and, in logical pixels, at 200 %.
const QMargins kFrame(1, 20, 1, 5);
const QMargins kFrameAt200(1, 10, 1, 3);
const QSize kContents(416, 285);

// The bounds a settings file holds, as a rectangle.
QRect storedBounds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    auto value = [&](const char* name) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toInt();
    };
    return {value("POS-Left"), value("POS-Top"), value("POS-Width"), value("POS-Height")};
}

void writeSettings(const QString& path, const QByteArray& userLines)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[MAIN]\nServer=127.0.0.1\nPort=9\n[USER]\nAutoConnect=0\n" + userLines);
}

QByteArray boundsLines(const QRect& r)
{
    return QStringLiteral("POS-Left=%1\nPOS-Top=%2\nPOS-Width=%3\nPOS-Height=%4\n")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toLatin1();
}

// Starts the main window on the settings file, saves, and gives what was stored.
QRect startAndSave(const QString& path, const std::function<void(TfrmMain&)>& meanwhile = {})
{
    MainWindowFixture f({QStringLiteral("/f"), path});
    if (meanwhile)
        meanwhile(*f.form);
    f.form->Ui().btnSave->click();
    return storedBounds(path);
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placeOnScreen_data();
    void placeOnScreen();
    void storedBoundsComeBack_data();
    void storedBoundsComeBack();
    void unreadableValuesGiveDefaults();
    void userMoveIsStored();
    void windowFitsSmallScreenAtDoubleScale();
    void firstShowingStaysMinimised();
};

void TestPlacement::placeOnScreen_data()
{
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QRect>("placed");

    const QList<QRect> one{QRect(0, 0, 1024, 600)};
    const QList<QRect> two{QRect(0, 0, 1024, 600), QRect(1024, 0, 1280, 800)};
    QTest::newRow("fits: kept") << one << kFrame << kContents << QRect(100, 100, 430, 300)
                                << QRect(100, 100, 430, 300);
    QTest::newRow("top 0: the title bar comes onto the screen")
        << one << kFrame << kContents << QRect(100, 0, 430, 300) << QRect(100, 20, 430, 300);
    QTest::newRow("no frame known yet: top 0 kept")
        << one << QMargins() << kContents << QRect(100, 0, 430, 300) << QRect(100, 0, 430, 300);
    QTest::newRow("left edge off the screen")
        << one << kFrame << kContents << QRect(-50, 100, 430, 300) << QRect(1, 100, 430, 300);
    QTest::newRow("right edge off the screen")
        << one << kFrame << kContents << QRect(900, 100, 430, 300) << QRect(593, 100, 430, 300);
    QTest::newRow("bottom edge off the screen")
        << one << kFrame << kContents << QRect(100, 500, 430, 300) << QRect(100, 295, 430, 300);
    QTest::newRow("below a top panel")
        << QList<QRect>{QRect(0, 32, 1024, 568)} << kFrame << kContents << QRect(100, 0, 430, 300)
        << QRect(100, 52, 430, 300);
    QTest::newRow("smaller than the contents need: grows")
        << one << kFrame << kContents << QRect(100, 100, 200, 100) << QRect(100, 100, 416, 285);
    QTest::newRow("1024x600 at 200 %: shrinks to the screen")
        << QList<QRect>{QRect(0, 0, 512, 300)} << kFrameAt200 << kContents
        << QRect(282, 120, 600, 400) << QRect(1, 10, 510, 287);
    QTest::newRow("contents larger than the screen: the title bar stays on it")
        << QList<QRect>{QRect(0, 0, 400, 250)} << kFrame << kContents << QRect(50, 50, 416, 285)
        << QRect(1, 20, 416, 285);
    QTest::newRow("second screen: kept")
        << two << kFrame << kContents << QRect(1200, 100, 430, 300) << QRect(1200, 100, 430, 300);
    QTest::newRow("across two screens: onto the one holding most of it")
        << two << kFrame << kContents << QRect(900, 100, 430, 300) << QRect(1025, 100, 430, 300);
    QTest::newRow("on a screen that is gone: onto the primary")
        << two << kFrame << kContents << QRect(5000, 3000, 430, 300) << QRect(593, 295, 430, 300);
    QTest::newRow("extreme numbers")
        << QList<QRect>{QRect(0, 0, 800, 600)} << QMargins() << kContents
        << QRect(-16384, -16384, 16384, 16384) << QRect(0, 0, 800, 600);
    QTest::newRow("no screen at all: as asked")
        << QList<QRect>{} << kFrame << kContents << QRect(-50, 0, 430, 300)
        << QRect(-50, 0, 430, 300);
}

void TestPlacement::placeOnScreen()
{
    QFETCH(QList<QRect>, areas);
    QFETCH(QMargins, frame);
    QFETCH(QSize, minimum);
    QFETCH(QRect, client);
    QFETCH(QRect, placed);
    QCOMPARE(PlaceOnScreen(client, frame, minimum, areas), placed);
}

void TestPlacement::storedBoundsComeBack_data()
{
    // The offscreen platform: one 800 x 800 screen; windows never shown have no frame. A size of 0
    // stands for what the contents need.
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("kept");
    // Larger than the largest page needs with any common font, so that the stored size is kept.
    QTest::newRow("ordinary") << QRect(100, 100, 600, 420) << QRect(100, 100, 600, 420);
    QTest::newRow("odd numbers") << QRect(37, 211, 601, 433) << QRect(37, 211, 601, 433);
    QTest::newRow("top left corner") << QRect(0, 0, 600, 420) << QRect(0, 0, 600, 420);
    QTest::newRow("off the left edge") << QRect(-3000, 100, 600, 420) << QRect(0, 100, 600, 420);
    QTest::newRow("off the bottom") << QRect(100, 750, 600, 420) << QRect(100, 380, 600, 420);
    QTest::newRow("larger than the screen") << QRect(10, 10, 5000, 4000) << QRect(0, 0, 800, 800);
    QTest::newRow("smaller than the contents") << QRect(100, 100, 10, 10) << QRect(100, 100, 0, 0);
}

void TestPlacement::storedBoundsComeBack()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, kept);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ostrel.ini"));
    writeSettings(path, boundsLines(stored));
    QSize contents;
    const QRect first =
        startAndSave(path, [&](TfrmMain& form) { contents = form.minimumSizeHint(); });
    if (kept.width() == 0)
        kept.setSize(contents);
    QCOMPARE(first, kept);
    // Loaded and saved again with no move in between: the same numbers, start after start.
    QCOMPARE(startAndSave(path), kept);
    QCOMPARE(startAndSave(path), kept);
}

void TestPlacement::unreadableValuesGiveDefaults()
{
    // A top that is no number reads as 100; a missing height as the window's own.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ostrel.ini"));
    writeSettings(path, "POS-Left=150\nPOS-Top=high\nPOS-Width=500\n");
    QRect own;
    {
        MainWindowFixture f;
        own = f.form->geometry();
    }
    QCOMPARE(startAndSave(path), QRect(150, 100, 500, own.height()));
}

void TestPlacement::userMoveIsStored()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ostrel.ini"));
    writeSettings(path, boundsLines(QRect(100, 100, 430, 300)));
    const QRect moved(220, 140, 480, 320);
    QCOMPARE(startAndSave(path, [&](TfrmMain& form) { form.setGeometry(moved); }), moved);
    QCOMPARE(startAndSave(path), moved);
}

void TestPlacement::windowFitsSmallScreenAtDoubleScale()
{
    // 1024 x 600 at 200 % leaves 512 logical pixels across: the contents must not ask for more
    // at the desktop's font. A page taller than such a screen scrolls up and down on it, never
    // sideways (the screen table in test_screens shows every page on the real screen sizes).
    MainWindowFixture f;
    const QSize contents = f.form->minimumSizeHint();
    QVERIFY2(contents.width() <= 512 - kFrameAt200.left() - kFrameAt200.right(),
             qPrintable(QStringLiteral("needs width %1").arg(contents.width())));
}

void TestPlacement::firstShowingStaysMinimised()
{
    // A window asked smaller than its contents need: laid out at its first showing, it would
    // change its geometry after the minimised state was set, and on X11 a change of geometry
    // brings a minimised window back.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* contents = new QWidget;
    contents->setMinimumSize(300, 200);
    layout->addWidget(contents);
    window.resize(100, 50);
    TApplication application;
    application.SetMainForm(&window);

    struct StateWatch final : QObject
    {
        QRect AtMinimised;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::WindowStateChange && widget->isMinimized())
                AtMinimised = widget->geometry();
            return false;
        }
    } watch;
    window.installEventFilter(&watch);
    application.MinimizeToTaskbar();
    QVERIFY(window.isVisible());
    QVERIFY(window.isMinimized());
    QVERIFY(window.windowHandle());
    QVERIFY(window.windowHandle()->windowStates() & Qt::WindowMinimized);
    QCOMPARE(window.size(), watch.AtMinimised.size());
    QVERIFY(window.width() >= 300);
}

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
