// How the program's windows behave on a desktop: boxes and dialogs belong to the main window,
// the output viewer follows it into the notification area and back, the About box starts on OK,
// toggle buttons look down while checked, and the Debug page's echo is in a fixed-width font.
#include "MainWindowFixture.h"
#include "common/ShownText.h"
#include "common/Text.h"
#include "ui/ConnectionList.h"
#include "ui/Dialogs.h"
#include "ui/Resources.h"
#include "ui/SpeedButton.h"
#include "ui/StatusPanel.h"
#include "ui/TextBytes.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs `inspect` on the modal window once it is open, then closes it.
void whileModal(const std::function<void(QWidget&)>& inspect)
{
    // A zero timer fires only once an event loop runs, so this has to be set before the box is
    // opened. The callback holds its own copy of inspect, since the caller's object may be gone by
    // then. A QVERIFY that fails in here leaves only this callback, not the test that set it.
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        inspect(*modal);
        // Runs even when a check inside inspect has failed, because that check returns from
        // inspect alone. Without the rejection the modal box would stay open over the rest of the
        // run.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

// A window that counts the mouse presses it takes.
class ClickCounter final : public QWidget
{
public:
    // A double click counts too: QWidget's default double-click handler passes the event on to
    // mousePressEvent.
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++Presses;
        QWidget::mousePressEvent(event);
    }
};

// grab() draws the widget without it having been shown, so looks can be compared with no window on
// the desktop.
QImage render(QWidget& widget)
{
    return widget.grab().toImage();
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for its namesake, which then runs once per row and reads the row with QFETCH. Each test
// builds its own windows, so none depends on what another has left behind.
class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void boxesBelongToTheMainWindow_data();
    void boxesBelongToTheMainWindow();
    void viewerFollowsTheMainWindow_data();
    void viewerFollowsTheMainWindow();
    void escapeClosesTheViewer();
    void aboutBoxLayout();
    void aboutBoxStartsOnOk();
    void togglesLookDown_data();
    void togglesLookDown();
    void lockGlyphShowsTheState();
    void iconsLookAsReadWhole_data();
    void iconsLookAsReadWhole();
    void iconFaceFromAnotherStateAndMode();
    void linkIconsReadOnAnyPanel_data();
    void linkIconsReadOnAnyPanel();
    void echoIsFixedWidth();
    void secondaryWindowsBuiltOnFirstUse();
    void viewerShownFollowsTheMainWindow();
    void aboutBoxFilledAtEachOpening();
    void passwordAsked_data();
    void passwordAsked();
    void controlsNamedForScreenReaders_data();
    void controlsNamedForScreenReaders();
    void everyControlHasAName();
    void viewerTextIsReadOnly();
    void nothingThatOpensIsReported_data();
    void nothingThatOpensIsReported();
    void longNamesCutWhereTheyCanBe_data();
    void longNamesCutWhereTheyCanBe();
    void formKeepsItsWidthMaximised();
};

// Three states of the owner, each with a plain box and with the password prompt, make six rows.
void TestWindows::boxesBelongToTheMainWindow_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("modalDialog");
    for (const char* owner : {"shown", "hidden in the tray", "never shown"}) {
        QTest::newRow(qPrintable(QStringLiteral("box, owner %1").arg(QLatin1String(owner))))
            << QString::fromLatin1(owner) << false;
        QTest::newRow(qPrintable(QStringLiteral("prompt, owner %1").arg(QLatin1String(owner))))
            << QString::fromLatin1(owner) << true;
    }
}

// Opens a box or the prompt over an owner in the given state and inspects it from a timer while it
// is open. The test body only starts the box and then waits for the inspection and, for the
// prompt, for its answer.
void TestWindows::boxesBelongToTheMainWindow()
{
    QFETCH(QString, owner);
    QFETCH(bool, modalDialog);
    ClickCounter main;
    main.setWindowTitle(QStringLiteral("Ostrel"));
    // Kept well away from the 22 by 22 icon window at (50, 50), so a click at (10, 10) of either
    // window can land on that one alone.
    main.setGeometry(400, 300, 500, 300);
    // A window that was shown and then hidden already has its native window, while one never shown
    // has had no reason to get one. That is why these two invisible owners are separate rows.
    if (owner != QLatin1String("never shown")) {
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
    if (owner == QLatin1String("hidden in the tray"))
        main.hide();
    // Another window of the program: on an X11 panel, the tray's icon is one.
    ClickCounter icon;
    icon.setGeometry(50, 50, 22, 22);
    icon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&icon));
    QtDialogs dialogs(QStringLiteral("Ostrel"));
    dialogs.SetOwner(&main);
    // Open returns while the prompt is still on screen, so the prompt has to live in the test's
    // own scope, beyond the call.
    TfrmPasswd prompt;

    bool inspected = false;
    // Set up before the box opens. The callback works on this function's locals by reference, so
    // it has to run before the function ends, which the wait on inspected below sees to.
    whileModal([&](QWidget& modal) {
        inspected = true;
        // The box holds its owner, and only its owner: a double-click on the icon is heard.
        // Through the window system, where a box blocks the windows it holds.
        QTest::mouseDClick(icon.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(icon.Presses > 0);
        // Only a visible owner can be clicked. The press goes in through its window handle and has
        // to be swallowed by the modal box, so the count stays at zero.
        if (main.isVisible()) {
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(main.Presses, 0);
        }
        QVERIFY(modal.isVisible());
        QVERIFY(modal.windowHandle());
        // The transient parent is what tells the window system whose box this is: it keeps the box
        // above that window and groups the two.
        QCOMPARE(modal.windowHandle()->transientParent(), main.windowHandle());
        QCOMPARE(modal.windowTitle(),
                 modalDialog ? QStringLiteral("Password Dialog") : QStringLiteral("Ostrel"));
        if (main.isVisible()) {
            // Centres are whole pixels, so odd and even sizes can put them slightly apart. An
            // offset of (1, 1) has length 2 and passes; (2, 1) has length 3 and fails.
            const QPoint offset = modal.frameGeometry().center() - main.frameGeometry().center();
            QVERIFY2(offset.manhattanLength() <= 2, "the box opens over the main window");
        }
    });
    // Starts as mrNone, so mrCancel can only have come from the prompt's callback.
    int result = mrNone;
    if (modalDialog)
        dialogs.Open(prompt, [&result](int answer) { result = answer; });
    else
        dialogs.ShowInformation("READY");
    // Opened without a loop of its own: the call has returned, the box is still open.
    QTRY_VERIFY(inspected);
    // The rejection in whileModal comes after inspected is set, so the answer is waited for
    // separately. A plain information box has no answer to wait for.
    if (modalDialog)
        QTRY_COMPARE(result, int{mrCancel});
}

void TestWindows::viewerFollowsTheMainWindow_data()
{
    QTest::addColumn<bool>("viewerOpen");
    QTest::newRow("open viewer hides and comes back") << true;
    QTest::newRow("closed viewer stays closed") << false;
}

// Registers a main window and a viewer with the application object, then sends them to the tray
// and back. The viewer has to vanish with the main window and come back only if it was open
// before.
void TestWindows::viewerFollowsTheMainWindow()
{
    QFETCH(bool, viewerOpen);
    QWidget main;
    TfrmMemo viewer;
    TApplication application;
    application.SetMainForm(&main);
    application.AddFollower(&viewer);
    main.show();
    if (viewerOpen)
        viewer.show();
    // Hiding has to note whether the viewer was open: once both windows are hidden, nothing on
    // screen tells the two rows apart.
    application.HideTaskbarWindow();
    QVERIFY(!main.isVisible());
    QVERIFY(!viewer.isVisible());
    application.RestoreTaskbarWindow();
    QVERIFY(main.isVisible());
    QCOMPARE(viewer.isVisible(), viewerOpen);
    // Closed while the main window is hidden, it stays closed.
    application.HideTaskbarWindow();
    viewer.Button1Click();
    application.RestoreTaskbarWindow();
    QCOMPARE(viewer.isVisible(), viewerOpen);
    application.HideTaskbarWindow();
    viewer.hide();
}

// The key goes to the text and not to the window, since the text is where the focus lies while a
// user reads. Closing hides the viewer and leaves its text in place.
void TestWindows::escapeClosesTheViewer()
{
    TfrmMemo viewer;
    viewer.Memo1->setPlainText(QStringLiteral("line"));
    viewer.show();
    QTest::keyClick(viewer.Memo1, Qt::Key_Escape);
    QVERIFY(!viewer.isVisible());
    QCOMPARE(viewer.Memo1->toPlainText(), QStringLiteral("line"));
}

// Checks how the parts lie relative to one another rather than at exact positions, so fonts and
// styles of other sizes still pass.
void TestWindows::aboutBoxLayout()
{
    TfrmAbout about(QStringLiteral("Ostrel"), QIcon());
    about.lblTitle->setText(QStringLiteral("Ostrel"));
    about.lblVersion->setText(QStringLiteral("Version: 1.0.0.56"));
    about.lblCopyright->setText(QStringLiteral("Written by the Ostrel developers"));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.windowTitle(), QStringLiteral("About Ostrel"));
    QVERIFY(about.GroupBox1);
    QVERIFY(about.GroupBox1->title().isEmpty());
    // The list's type is spelled out because the members are pointers to different widget classes,
    // from which no common type would be deduced. The cast below is for QCOMPARE, which wants the
    // same type on both sides.
    for (QWidget* inside : std::initializer_list<QWidget*>{
             about.Image1, about.lblTitle, about.lblVersion, about.lblCopyright, about.Button1})
        QCOMPARE(inside->parentWidget(), static_cast<QWidget*>(about.GroupBox1));
    // The group runs along the top, OK at its right beside the texts, the links below it.
    const QRect ok = about.Button1->geometry();
    QVERIFY(ok.left() > about.lblVersion->geometry().left());
    // OK may end up to 20 pixels short of the group's right edge, which leaves room for the
    // layout's margin.
    QVERIFY(ok.right() >= about.GroupBox1->contentsRect().right() - 20);
    QVERIFY(about.GroupBox1->geometry().bottom() < about.btnWeb->geometry().top());
    QVERIFY(about.btnWeb->geometry().bottom() < about.btnMail->geometry().top());
    // No empty band below the links.
    QVERIFY(about.height() - about.btnMail->geometry().bottom() < 3 * about.btnMail->height());
    about.hide();
}

// Opens the same box twice and moves the focus to a link in between. The second round therefore
// shows that the focus is put back on OK at each opening, not just set when the box is built.
void TestWindows::aboutBoxStartsOnOk()
{
    TfrmAbout about(QStringLiteral("Ostrel"), QIcon());
    about.lblWeb->setText(QStringLiteral("about:blank"));
    for (int opening = 0; opening < 2; ++opening) {
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.focusWidget(), static_cast<QWidget*>(about.Button1));
        QVERIFY(about.Button1->isDefault());
        about.btnMail->setFocus();
        about.hide();
    }
    // A push button in a dialog is auto-default unless told otherwise and becomes the default
    // button when it takes the focus. Turned off for the links, so that Enter on a focused link
    // does not move the default away from OK.
    QVERIFY(!about.btnWeb->autoDefault());
    QVERIFY(!about.btnMail->autoDefault());
}

// One row for each style this Qt installation offers, so the number of rows differs between
// machines.
void TestWindows::togglesLookDown_data()
{
    QTest::addColumn<QString>("style");
    for (const QString& key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

// Draws one button up, held down and checked, in that order, and compares the three pictures pixel
// by pixel.
void TestWindows::togglesLookDown()
{
    QFETCH(QString, style);
    // setStyle does not take ownership of the style. Declared before the button, it is destroyed
    // after it, so the button never holds a dangling style.
    std::unique_ptr<QStyle> theStyle(QStyleFactory::create(style));
    QVERIFY(theStyle);
    TSpeedButton button;
    button.setStyle(theStyle.get());
    button.setText(QStringLiteral("Connect"));
    button.setCheckable(true);
    // With auto-raise on, a tool button's frame depends on the mouse being over it. Off, the frame
    // is part of each picture.
    button.setAutoRaise(false);
    button.resize(87, 24);
    const QImage up = render(button);
    button.setDown(true);
    const QImage pressed = render(button);
    // Released again before it is checked, so the third picture shows the checked state alone.
    button.setDown(false);
    button.setChecked(true);
    const QImage checked = render(button);
    QVERIFY(checked != up);
    // A checked button is drawn as the button is drawn while held pressed, far from its look
    // when up.
    auto differing = [](const QImage& a, const QImage& b) {
        // Counts the pixels that differ, going by the size of the first picture; the second has to
        // be as large, or pixel() would be asked for points outside it.
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y);
        }
        return count;
    };
    QCOMPARE(checked.size(), pressed.size());
    // If up and pressed differ in 400 pixels, checked and pressed may differ in 199 at most. A
    // style that draws pressed exactly like up fails here too, as zero is not less than zero.
    QVERIFY2(differing(checked, pressed) < differing(up, pressed) / 2,
             "a checked button looks like a pressed one");
    // And plainly darker than up.
    auto lightness = [](const QImage& image) {
        // Average lightness over the whole picture, from 0 for black to 255 for white.
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                sum += QColor(image.pixel(x, y)).lightness();
        }
        return sum / (image.width() * image.height());
    };
    // With an average of 240 when up, the checked button has to come out at 219 or below.
    QVERIFY2(
        lightness(checked) + 20 < lightness(up),
        qPrintable(QStringLiteral("%1 against %2").arg(lightness(checked)).arg(lightness(up))));
}

// Both lock buttons carry one icon with two faces: the Off face is the open lock and the On face
// the shut one. The shut face is also compared with the icon loaded by name, so swapped faces
// would be noticed.
void TestWindows::lockGlyphShowsTheState()
{
    MainWindowFixture f;
    for (QToolButton* lock : {f.form->Ui().btnLockDial, f.form->Ui().btnLockKill}) {
        const QIcon glyph = lock->icon();
        const QImage open = glyph.pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage();
        const QImage shut = glyph.pixmap(16, 16, QIcon::Normal, QIcon::On).toImage();
        QVERIFY(!open.isNull());
        QVERIFY(!shut.isNull());
        QVERIFY(open != shut);
        QCOMPARE(shut, LoadIconResource("lock").pixmap(16, 16).toImage());
    }
}

namespace {

// An icon read whole, as Qt's own pixmap icons are: every file of every face decoded at once.
QIcon readWhole(const std::vector<TIconFace>& faces)
{
    // The reference that the program's own icons are measured against. It stays null if no file of
    // any face is found, which the test checks before it compares anything.
    QIcon icon;
    for (const TIconFace& face : faces) {
        // MAINICON is the one name that does not match its file; the others map by lower case, so
        // UPICON is read from :/icons/upicon.png.
        const QString base =
            QStringLiteral(":/icons/") + (face.Name == "MAINICON"
                                              ? QStringLiteral("ostrel")
                                              : QString::fromStdString(face.Name).toLower());
        // Not every face has every size; a file that does not exist reads as a null image and is
        // passed over. Qt gives an image read from a name ending in @2x a pixel ratio of two, so
        // it counts as the same size at double density.
        for (const char* suffix : {".png", "@2x.png", "-16.png", "-22.png", "-24.png", "-48.png"}) {
            const QString file = base + QLatin1String(suffix);
            const QImage image = QImageReader(file, "png").read();
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image), face.Mode, face.State);
        }
    }
    return icon;
}

// Only the pixels and the scale count, not the colour space a file names.
QImage pixels(const QPixmap& pixmap)
{
    // Both sides are brought to one format first, so that equal pixels compare as equal.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The inner QImage only borrows the bits and carries no colour space or pixel ratio. copy()
    // gives the result bits of its own before image goes away, and the ratio has to be put back by
    // hand afterwards.
    QImage plain = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                          image.format())
                       .copy();
    plain.setDevicePixelRatio(image.devicePixelRatio());
    return plain;
}

// Paints through QIcon::paint rather than pixmap(), the other way an icon reaches the screen. A
// size of 16 at scale 1.5 gives a canvas of 24 pixels, while the painter still works in 16 logical
// units.
QImage painted(const QIcon& icon, const QSize& size, qreal scale, QIcon::Mode mode,
               QIcon::State state)
{
    QImage canvas(size * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels; without the fill, two equal icons could compare as
    // different.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(QPoint(), size), Qt::AlignCenter, mode, state);
    return canvas;
}

using Faces = std::vector<TIconFace>;

} // namespace

// The size column is the face's usual size, from which the test works out the sizes it asks for.
// The last two rows combine two faces in one icon: one by mode, the other by state.
void TestWindows::iconsLookAsReadWhole_data()
{
    QTest::addColumn<Faces>("faces");
    QTest::addColumn<int>("size");
    for (const char* name : {"MAINICON", "UPICON", "DOWNICON"})
        QTest::addRow("%s", name) << Faces{{name}} << 32;
    for (const char* name : {"connect", "hangup", "refresh", "lock", "unlock"})
        QTest::addRow("%s", name) << Faces{{name}} << 16;
    QTest::addRow("dial with its disabled look")
        << Faces{{"dial"}, {"dialdisabled", QIcon::Disabled}} << 16;
    QTest::addRow("lock glyph") << Faces{{"unlock"}, {"lock", QIcon::Normal, QIcon::On}} << 16;
}

// Asked for any size at any scale, in any mode and state, an icon made from the resources gives
// what the icon read whole from the same files gives: each face comes from its own files, and
// the double-size image serves high-density screens.
void TestWindows::iconsLookAsReadWhole()
{
    QFETCH(Faces, faces);
    QFETCH(int, size);
    const QIcon whole = readWhole(faces);
    // Rows with one face go through LoadIconResource and the others through LoadIconFaces, so both
    // ways of making an icon are compared.
    const QIcon icon = faces.size() == 1 ? LoadIconResource(faces[0].Name) : LoadIconFaces(faces);
    QVERIFY(!whole.isNull());
    QVERIFY(!icon.isNull());
    // Four modes, two states, six sizes and three scales make 144 combinations a row, each
    // compared both as a pixmap and as painted.
    for (const QIcon::Mode mode :
         {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            QCOMPARE(icon.availableSizes(mode, state), whole.availableSizes(mode, state));
            // For a size of 16 this asks for 8, 15, 16, 17, 32 and 48: exact matches, near misses
            // on either side, and sizes that call for scaling down or a larger image.
            for (const int asked : {size / 2, size - 1, size, size + 1, size * 2, size * 3}) {
                const QSize wanted(asked, asked);
                // Names the combination in the failure message, since the row's name alone does
                // not tell which of the many passes failed.
                const QByteArray where = QByteArray::number(asked) + " mode " +
                                         QByteArray::number(mode) + " state " +
                                         QByteArray::number(state);
                QVERIFY2(icon.actualSize(wanted, mode, state) ==
                             whole.actualSize(wanted, mode, state),
                         where);
                // 1.5 lies between the plain image and the double-size one, where the choice of
                // source matters.
                for (const qreal scale : {1.0, 1.5, 2.0}) {
                    QVERIFY2(pixels(icon.pixmap(wanted, scale, mode, state)) ==
                                 pixels(whole.pixmap(wanted, scale, mode, state)),
                             where + " scale " + QByteArray::number(scale));
                    QVERIFY2(painted(icon, wanted, scale, mode, state) ==
                                 painted(whole, wanted, scale, mode, state),
                             where + " painted at scale " + QByteArray::number(scale));
                }
            }
        }
    }
}

// A face stands in for one that is missing as in any icon: the checked face of a one-face icon
// is its only face, and a disabled look is worked out from the normal one.
void TestWindows::iconFaceFromAnotherStateAndMode()
{
    const QIcon refresh = LoadIconResource("refresh");
    const QImage normal = refresh.pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage();
    QCOMPARE(refresh.pixmap(16, 16, QIcon::Normal, QIcon::On).toImage(), normal);
    QVERIFY(refresh.pixmap(16, 16, QIcon::Disabled, QIcon::Off).toImage() != normal);
    // An unknown name gives a null icon from either loader, so a caller can test for it with
    // isNull().
    QVERIFY(LoadIconResource("no such icon").isNull());
    QVERIFY(LoadIconFaces({{"no such icon"}}).isNull());
}

// Two icons at six sizes make twelve rows.
void TestWindows::linkIconsReadOnAnyPanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    for (const char* name : {"UPICON", "DOWNICON"}) {
        for (const int size : {16, 22, 24, 32, 48, 64})
            QTest::newRow(QStringLiteral("%1 at %2").arg(QLatin1String(name)).arg(size).toUtf8())
                << QString::fromLatin1(name) << size;
    }
}

// A panel draws the lamp at its own size on its own colour: an image made for that size, that
// stands out from a black panel and from a white one over an eighth of its area at least.
void TestWindows::linkIconsReadOnAnyPanel()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QIcon icon = LoadIconResource(name.toStdString());
    // Without an image of exactly this size, QIcon would scale another one and the checks below
    // would judge a blurred picture.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    for (const QColor panel : {QColor(Qt::black), QColor(Qt::white)}) {
        QImage canvas(size, size, QImage::Format_ARGB32);
        canvas.fill(panel);
        {
            // The inner block ends the painter before the canvas is read.
            QPainter painter(&canvas);
            icon.paint(&painter, canvas.rect());
        }
        // Counts pixels whose grey is more than 64 steps from the panel's. On black that means a
        // grey of 65 or more, on white one of 190 or less.
        int standingOut = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                standingOut += qAbs(qGray(canvas.pixel(x, y)) - qGray(panel.rgb())) > 64;
        }
        // Multiplied out to avoid rounding: at 16 by 16 there are 256 pixels, so 32 have to stand
        // out.
        QVERIFY2(standingOut * 8 >= size * size, qPrintable(QStringLiteral("%1 of %2 pixels on %3")
                                                                .arg(standingOut)
                                                                .arg(size * size)
                                                                .arg(panel.name())));
    }
}

// Starts the form with the /debug argument, which has to bring up the Debug page, and then
// compares the font family of its text with the system's fixed-width one.
void TestWindows::echoIsFixedWidth()
{
    MainWindowFixture f({QStringLiteral("/debug")});
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QCOMPARE(f.form->Ui().PageControl1->currentWidget(), f.form->Ui().shtRaw);
    QCOMPARE(f.form->Ui().Memo1->font().family(),
             QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

// Checks that constructing TSecondaryWindows builds no window, that asking for one builds that one
// alone, and that asking whether a window exists does not create it.
void TestWindows::secondaryWindowsBuiltOnFirstUse()
{
    // Lists the top-level widgets that have a form's name. Sorted because Qt promises no order for
    // them, and compared with an earlier list so that windows already there do not matter.
    auto builtWindows = [] {
        QStringList names;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName().startsWith(QLatin1String("frm")))
                names << window->objectName();
        }
        names.sort();
        return names;
    };
    const QStringList before = builtWindows();
    TSecondaryWindows windows(QStringLiteral("Ostrel"), QIcon());
    QVERIFY(!windows.HasMemo() && !windows.HasAbout() && !windows.HasPasswd());
    QCOMPARE(builtWindows(), before);
    TfrmAbout& about = windows.frmAbout();
    QVERIFY(windows.HasAbout());
    QVERIFY(!windows.HasMemo() && !windows.HasPasswd());
    QCOMPARE(about.windowTitle(), QStringLiteral("About Ostrel"));
    // Built once: every use reaches the same window.
    QCOMPARE(&windows.frmAbout(), &about);
    // Each side calls the accessor anew: the first call builds the window and the second has to
    // return the same one.
    QCOMPARE(&windows.frmMemo(), &windows.frmMemo());
    QCOMPARE(&windows.frmPasswd(), &windows.frmPasswd());
}

// The application object is handed to TSecondaryWindows, so a viewer built later has to join the
// followers without the test adding it.
void TestWindows::viewerShownFollowsTheMainWindow()
{
    QWidget main;
    TApplication application;
    application.SetMainForm(&main);
    main.show();
    TSecondaryWindows windows(QStringLiteral("Ostrel"), QIcon(), &application);
    windows.ShowViewer(QStringLiteral("HISTORY Output"), QStringLiteral("one\ntwo"));
    TfrmMemo& viewer = windows.frmMemo();
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.windowTitle(), QStringLiteral("HISTORY Output"));
    QCOMPARE(viewer.Memo1->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(viewer.Button1->text(), QStringLiteral("&Close"));
    // Built on first use, it still follows the main window into the tray and back.
    application.HideTaskbarWindow();
    QVERIFY(!viewer.isVisible());
    application.RestoreTaskbarWindow();
    QVERIFY(viewer.isVisible());
    // A flood is laid out only in part.
    windows.ShowViewer(QStringLiteral("LICENSE Output"), QString(100000, QLatin1Char('x')));
    // The text has to come out shorter than the 100000 characters given and end in an ellipsis
    // (U+2026), which shows the reader that it was cut.
    QVERIFY(viewer.Memo1->toPlainText().size() < 100000);
    QVERIFY(viewer.Memo1->toPlainText().endsWith(QChar(0x2026)));
    viewer.hide();
}

void TestWindows::aboutBoxFilledAtEachOpening()
{
    TSecondaryWindows windows(QStringLiteral("Ostrel"), QIcon());
    RecordingDialogs dialogs;
    QStringList seen;
    // Called in place of showing the dialog; what it returns counts as the user's answer. The cast
    // is unchecked and holds because ShowAbout opens nothing but the About box.
    dialogs.OnModal = [&](QDialog& dialog) {
        auto& about = static_cast<TfrmAbout&>(dialog);
        seen << about.lblTitle->text() + QLatin1Char('|') + about.lblVersion->text();
        // Changed while open; the next opening writes every text again.
        about.lblTitle->clear();
        return int(mrOk);
    };
    for (int opening = 0; opening < 2; ++opening)
        windows.ShowAbout(dialogs, QStringLiteral("Ostrel"), QStringLiteral("Version: 1.0.0.56"));
    QCOMPARE(seen, QStringList(2, QStringLiteral("Ostrel|Version: 1.0.0.56")));
    // The same window has to be opened both times. The extra parentheses keep the macro from
    // splitting its argument at the comma.
    QCOMPARE(dialogs.Shown, (std::vector<QDialog*>(2, &windows.frmAbout())));
    const TfrmAbout& about = windows.frmAbout();
    // The manual of the sources and the manual page of this build, which exist.
    // Each shown by its file's name, the whole path in its tool tip.
    for (const QLabel* link : {about.lblWeb, about.lblMail}) {
        // An address that is not a local file gives an empty path here, and the check for
        // existence then fails.
        const QString file = TfrmAbout::LinkAddress(link).toLocalFile();
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(link->text(), QFileInfo(file).fileName());
        QVERIFY(link->toolTip().contains(QFileInfo(file).fileName()));
    }
    QVERIFY(!about.lblCopyright->text().isEmpty());
}

// Three outcomes that have to stay apart: a password, an empty password that was still confirmed,
// and no answer. The accented letter tests the encoding, as six characters become seven bytes in
// UTF-8.
void TestWindows::passwordAsked_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("typed");
    QTest::newRow("OK") << int(mrOk) << QStringLiteral("s\u00e9cret");
    QTest::newRow("OK with nothing typed") << int(mrOk) << QString();
    QTest::newRow("Cancel") << int(mrCancel) << QStringLiteral("typed");
}

// The recorded dialog plays the user: it notes whether the field was empty on opening, types the
// row's text and gives the row's answer.
void TestWindows::passwordAsked()
{
    QFETCH(int, result);
    QFETCH(QString, typed);
    TSecondaryWindows windows(QStringLiteral("Ostrel"), QIcon());
    // Text left in the field by an earlier use, which has to be gone when the prompt opens.
    windows.frmPasswd().Password->setText(QStringLiteral("left from before"));
    RecordingDialogs dialogs;
    bool openedEmpty = false;
    dialogs.OnModal = [&](QDialog& dialog) {
        auto& prompt = static_cast<TfrmPasswd&>(dialog);
        openedEmpty = prompt.Password->text().isEmpty();
        prompt.Password->setText(typed);
        return result;
    };
    // Holds a value from the start, so an empty optional in the Cancel row can only have been
    // passed by the callback.
    std::optional<std::string> answer = std::string("not answered");
    windows.AskPassword(dialogs, QStringLiteral("me"), QStringLiteral("127.0.0.1:1"),
                        [&answer](std::optional<std::string> given) { answer = given; });
    QVERIFY(openedEmpty);
    // OK with nothing typed has to give an optional that holds an empty string, not an empty
    // optional; only Cancel gives the latter.
    if (result == mrOk)
        QCOMPARE(answer, std::optional<std::string>(typed.toStdString()));
    else
        QVERIFY(!answer);
}

void TestWindows::controlsNamedForScreenReaders_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Window, object name of the control, and the name a screen reader should announce. The object
    // names have to match those set in the forms, as the test finds the controls by them.
    const char* rows[][3] = {
        {"frmMain", "cboList", "Connections:"},
        {"frmMain", "pnlConnect", "Status"},
        {"frmMain", "pnlTime", "Time Online"},
        {"frmMain", "pnlSpeed", "Connect Speed"},
        {"frmMain", "pnlStat", "Server Message"},
        {"frmMain", "btnRefresh", "Refresh Stats"},
        {"frmMain", "txtServer", "Server:"},
        {"frmMain", "txtPort", "Port:"},
        {"frmMain", "txtUser", "User:"},
        {"frmMain", "txtPasswd", "Passwd:"},
        {"frmMain", "spnRedial", "Redial Attempts:"},
        {"frmMain", "Edit1", "Command"},
        {"frmMain", "Memo1", "Traffic"},
        {"frmPasswd", "Password", "Enter password:"},
        {"frmMemo", "Memo1", "Server Output"},
    };
    for (const auto& [window, control, name] : rows)
        QTest::newRow(
            qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(window), QLatin1String(control))))
            << QString::fromLatin1(window) << QString::fromLatin1(control)
            << QString::fromLatin1(name);
}

// Finds the control by its object name and asks Qt's accessibility interface for its name, which
// is what a screen reader receives.
void TestWindows::controlsNamedForScreenReaders()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    MainWindowFixture f;
    // A window name other than the first two is taken as the viewer. The casts give the branches
    // one common type, which pointers to different forms lack.
    QWidget* top = window == QLatin1String("frmMain") ? static_cast<QWidget*>(f.form.get())
                   : window == QLatin1String("frmPasswd")
                       ? static_cast<QWidget*>(&f.windows->frmPasswd)
                       : &f.windows->frmMemo;
    auto* widget = top->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// Walks through the widgets of the four windows and keeps those a user can reach. Each needs a
// name for screen readers, and no two with the same parent may share one.
void TestWindows::everyControlHasAName()
{
    // Every control a user can reach, in every window, is named; no two on one page alike.
    MainWindowFixture f;
    const QList<QWidget*> windows{f.form.get(), &f.windows->frmMemo, &f.windows->frmAbout,
                                  &f.windows->frmPasswd};
    for (QWidget* window : windows) {
        // Maps the page and name to the object name of the control that took them, so a clash can
        // report both controls. Two controls named alike pass if their parents differ, since the
        // parent's name is part of the key.
        QHash<QString, QString> seen;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Status panels are included by class, whatever their focus policy, because their text
            // has to be announced as well. inherits() compares class names at run time.
            const bool control =
                widget->focusPolicy() != Qt::NoFocus || widget->inherits("TStatusPanel");
            // The parts of a composite control (a spin box's line, a scroller's bars) are
            // named by the control; the pages' scrollers and tab bars by their pages.
            const QWidget* parent = widget->parentWidget();
            // Widgets without an object name are passed over, which leaves out the helpers Qt
            // creates without naming them.
            if (!control || widget->objectName().isEmpty() || widget->inherits("QScrollBar") ||
                widget->inherits("TPageScroller") ||
                (parent && (parent->inherits("QAbstractSpinBox") || parent->inherits("QComboBox"))))
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            const QString name = accessible->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
            const QString page =
                widget->window()->objectName() + QLatin1Char('/') +
                (widget->parentWidget() ? widget->parentWidget()->objectName() : QString());
            QVERIFY2(!seen.contains(page + name),
                     qPrintable(widget->objectName() + QStringLiteral(" and ") +
                                seen.value(page + name) + QStringLiteral(": ") + name));
            seen.insert(page + name, widget->objectName());
        }
    }
}

// Types into the viewer's text and expects it unchanged, then leaves it with the Tab key, which an
// editable text would take as a character.
void TestWindows::viewerTextIsReadOnly()
{
    TSecondaryWindows windows(QStringLiteral("Ostrel"), QIcon());
    windows.ShowViewer(QStringLiteral("History"), QStringLiteral("first\nsecond"));
    TfrmMemo& viewer = windows.frmMemo();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.Memo1->setFocus();
    QTest::keyClicks(viewer.Memo1, QStringLiteral("typed"));
    QCOMPARE(viewer.Memo1->toPlainText(), QStringLiteral("first\nsecond"));
    // Tab leaves the text for Close, as in every viewer.
    QTest::keyClick(viewer.Memo1, Qt::Key_Tab);
    // Retried because the application has a focus widget only once one of its windows is active,
    // which the window system may settle later.
    QTRY_COMPARE(QApplication::focusWidget(), viewer.Button1);
    viewer.hide();
}

// An empty link stands for the log file's menu command; the other rows name the control in the
// About box that is clicked.
void TestWindows::nothingThatOpensIsReported_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("log file") << QString();
    QTest::newRow("About box, web link") << QStringLiteral("btnWeb");
    QTest::newRow("About box, web label") << QStringLiteral("lblWeb");
    QTest::newRow("About box, second link") << QStringLiteral("btnMail");
}

// Tries to open a file from the menu or from the About box and expects exactly one error message,
// which starts with the fixed words and an absolute path.
void TestWindows::nothingThatOpensIsReported()
{
    // The offscreen desktop opens nothing, as a desktop without a default application.
    QFETCH(QString, link);
    MainWindowFixture f;
    if (link.isEmpty()) {
        f.form->CurrentLogFile1Click();
    } else {
        // The click has to happen while the About box is open, so it is made from the dialog
        // callback. The handler is one for buttons and labels alike and tells them apart by the
        // sender, which is why a plain QObject is looked up.
        f.dialogs.OnModal = [&](QDialog& dialog) {
            auto& about = static_cast<TfrmAbout&>(dialog);
            QObject* sender = about.findChild<QObject*>(link);
            about.btnWebClick(sender);
            return int(mrOk);
        };
        f.form->AboutBrackwyn1Click();
    }
    // Checked first, because front() on an empty list is undefined; a failure here returns before
    // that line.
    QCOMPARE(f.dialogs.Errors.size(), size_t(1));
    QVERIFY2(QString::fromStdString(f.dialogs.Errors.front())
                 .startsWith(QStringLiteral("Nothing on this desktop opens /")),
             f.dialogs.Errors.front().c_str());
}

// A name of 200 letters is too long for the line. The first row has to lose part of the name and
// keep the count behind it; the second has nothing after the name, so the cut mark comes last.
void TestWindows::longNamesCutWhereTheyCanBe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("dial line keeps its count")
        << QStringLiteral("Dialing %1, attempt 2 of 3").arg(QString(200, QChar(u'N')))
        << QStringLiteral(", attempt 2 of 3");
    QTest::newRow("a line without a count ends cut")
        << QStringLiteral("Dialing %1").arg(QString(200, QChar(u'N'))) << QString(kCutMark);
}

void TestWindows::longNamesCutWhereTheyCanBe()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    MainWindowFixture f;
    auto& ui = f.form->Ui();
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    ui.DialBusy->ShowBusy(text);
    // Lets the layout give the line its width; what is cut depends on that width.
    QApplication::processEvents();
    auto* line = ui.DialBusy->findChild<TStatusPanel*>(QStringLiteral("DialBusyText"));
    QVERIFY(line);
    QVERIFY(line->ShownText().endsWith(kept));
    QVERIFY(line->ShownText().contains(kCutMark));
    // The connection list cuts a long name too, and tells it whole in plain tool tips.
    const QString name = QStringLiteral("<b>Office</b> ") + QString(200, QChar(u'x'));
    AddItemBytes(ui.cboList, FromQ(name));
    ui.cboList->setCurrentIndex(ui.cboList->count() - 1);
    // The form knows the list by a more general type, and ShownText belongs to TConnectionList.
    auto* list = static_cast<TConnectionList*>(ui.cboList);
    QVERIFY(list->ShownText().endsWith(kCutMark));
    // Sent straight to the list, so the test does not have to move the mouse and wait for the
    // tip's delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), list->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(list, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;Office")));
    QToolTip::hideText();
    // The item carries the whole name as well, for the tip over its row in the opened list.
    QVERIFY(list->itemData(list->count() - 1, Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("&lt;b&gt;Office")));
}

// Widens the form to 1900 pixels in place of maximising it, and checks that the fields do not
// stretch along with it.
void TestWindows::formKeepsItsWidthMaximised()
{
    MainWindowFixture f;
    auto& ui = f.form->Ui();
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->resize(1900, f.form->height());
    QApplication::processEvents();
    // Limits are counted in average characters so that they follow the font: at 7 pixels a
    // character, the list has to stay under 700 pixels and the attempts box under 112.
    const int line = f.form->fontMetrics().averageCharWidth();
    QVERIFY2(ui.cboList->width() < 100 * line, qPrintable(QString::number(ui.cboList->width())));
    // The server field is on another page, which is brought to the front first so that its layout
    // is worked out at the new width.
    ui.PageControl1->setCurrentWidget(ui.shtConfig);
    QApplication::processEvents();
    QVERIFY(ui.txtServer->width() < 100 * line);
    // The attempts box holds a few digits, not the widest number there is.
    QVERIFY2(ui.spnRedial->width() < 16 * line, qPrintable(QString::number(ui.spnRedial->width())));
}

// Supplies main() with a QApplication and runs the slots above. The moc output is included below
// it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
