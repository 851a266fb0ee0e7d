// What the main window shows while it works and how it uses its room: the busy indicator while a
// dial waits, long panel texts cut with "…" and shown whole as the tool tip, and extra room going
// to the list, the panels and the echo only.
#include "ConversationFixture.h"
#include "ui/StatusPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

using Fixture = ConversationFixture;

// The busy tests click through the main window against a scripted server, longPanelTexts() looks
// at a panel on its own, and extraRoom() compares the window's measures before and after it grows.
class TestFeedback : public QObject
{
    Q_OBJECT
private slots:
    void busyWhileADialWaits_data();
    void busyWhileADialWaits();
    void busyEndsWithTheConnection();
    void longPanelTexts_data();
    void longPanelTexts();
    void extraRoom();
};

// "redial" is the number of attempts set, "failures" how many dials fail before one is left
// waiting. The attempt shown is therefore failures + 1: with 3 and 1 it is attempt 2 of 3. A
// setting of 0 still counts as one attempt.
void TestFeedback::busyWhileADialWaits_data()
{
    QTest::addColumn<int>("redial");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first attempt")
        << 3 << 0 << QByteArray("Office") << "Dialing Office, attempt 1 of 3";
    QTest::newRow("second attempt")
        << 3 << 1 << QByteArray("Office") << "Dialing Office, attempt 2 of 3";
    QTest::newRow("one attempt set")
        << 1 << 0 << QByteArray("Office") << "Dialing Office, attempt 1 of 1";
    QTest::newRow("none set: one is made")
        << 0 << 0 << QByteArray("Office") << "Dialing Office, attempt 1 of 1";
    // The server's name is shown as it is, not read for the line's own placeholders.
    QTest::newRow("name with placeholders")
        << 3 << 0 << QByteArray("50%2 %1") << "Dialing 50%2 %1, attempt 1 of 3";
}

void TestFeedback::busyWhileADialWaits()
{
    QFETCH(int, redial);
    QFETCH(int, failures);
    QFETCH(QByteArray, connection);
    QFETCH(QString, shown);
    Fixture f;
    // The tested name stands first in the list, and the dial button takes it without a choice
    // being made here.
    f.script->Replies["LIST"] = {"Connections:\n" + connection + "\nHome\nMobile\n3 connections\n"};
    f.form->Ui().spnRedial->setValue(redial);
    int dials = 0;
    // Commands other than DIAL go on to the script, so login and list work as usual.
    f.server.Responder = [&, s = f.script](const QByteArray& command) -> QByteArray {
        if (!command.startsWith("DIAL:"))
            return (*s)(command);
        // The dials that fail answer at once; the next one is never answered, so it waits.
        if (++dials <= failures)
            return "ERROR: no carrier\nREADY\n";
        return {};
    };
    QVERIFY(f.login(3));
    TBusyIndicator* busy = f.form->Ui().DialBusy;
    // Hidden after the login, so what is seen later comes from the dial.
    QVERIFY(busy->isHidden());
    f.form->Ui().btnDial->click();
    // The failed dials plus the one left waiting. The server may see the last DIAL before or after
    // the window shows its text, so each is waited for by itself.
    QTRY_COMPARE_WITH_TIMEOUT(dials, failures + 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(busy->Text(), shown, kWait);
    QVERIFY(!busy->isHidden());
    // The panels' own texts stay as they are meanwhile.
    QCOMPARE(f.form->Ui().pnlConnect->text(), QStringLiteral("NOT CONNECTED!"));

    // This dial gets no reply, so the lost connection has to end the busy state.
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(busy->isHidden(), kWait);
    QCOMPARE(busy->Text(), QString());
}

void TestFeedback::busyEndsWithTheConnection()
{
    // The reply ends the busy state: after a success as after the last failure.
    for (const QByteArray& reply :
         {QByteArray("Connected to Office\n"), QByteArray("ERROR: busy\n")}) {
        Fixture f;
        // With one attempt the error is also the last failure; a redial would keep the indicator
        // in view.
        f.form->Ui().spnRedial->setValue(1);
        f.script->Replies["DIAL:Office"] = {reply};
        QVERIFY(f.login(3));
        f.form->Ui().btnDial->click();
        // Both conditions are needed: the queue could be empty before the dial is sent, and the
        // command could have arrived before its reply is dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.contains("DIAL:Office") &&
                                     f.form->Conversation().QueueTexts().empty(),
                                 kWait);
        QVERIFY(f.form->Ui().DialBusy->isHidden());
    }
}

// "cut" says whether the text is too wide for a panel made to fit "CONNECTED via Home".
void TestFeedback::longPanelTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << "CONNECTED via Home" << false;
    QTest::newRow("link state") << "CONNECTED via Mobile LTE Backup via the second antenna" << true;
    QTest::newRow("speed") << "57600 bps V.92 with V.44 compression and error correction" << true;
    QTest::newRow("line break") << "first line\nsecond line of a rather long server text" << true;
}

void TestFeedback::longPanelTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    TStatusPanel panel;
    panel.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel.setText(text);
    // Measured in the panel's own font, so the rows hold with whatever font the system has. The 20
    // pixels leave room for the frame and margins.
    panel.resize(panel.fontMetrics().horizontalAdvance(QStringLiteral("CONNECTED via Home")) + 20,
                 24);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Shortening affects what is painted, not what text() returns.
    QCOMPARE(panel.text(), text);
    const QString shown = panel.ShownText();
    // 0x2026 is the single character "…", not three dots.
    QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
    QVERIFY(!shown.contains(QLatin1Char('\n')));
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // What is shown must be the beginning of the text with its line break turned into a space;
    // chopped(1) takes off the "…" first.
    QVERIFY(flat.startsWith(cut ? shown.chopped(1) : shown));

    // Sent straight to the panel, so the test needs neither a mouse pointer nor the usual delay
    // before a tool tip.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), panel.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&panel, &help);
    // No visible tip counts as an empty text, so one comparison covers both cases. For a cut text
    // the tip keeps the original line break.
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), cut ? text : QString());
    // The tool tip is shared by the whole application; left open, it could be taken for the next
    // row's.
    QToolTip::hideText();
}

void TestFeedback::extraRoom()
{
    // With the Debug page, which is among the pages only when asked for.
    MainWindowFixture f({QStringLiteral("/debug")});
    auto& ui = f.form->Ui();
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Begins at no less than the size the layout asks for, so that what is added later really is
    // extra room.
    f.form->resize(f.form->size().expandedTo(f.form->sizeHint()));
    // Pixels. statusTop and bevelGap are distances between two neighbours, not positions, so they
    // show whether extra room slips in between.
    struct Look
    {
        int list, panel, group, button, statusTop, memoWidth, memoHeight, bevelGap;
    };
    // A page that is not in front may not be laid out for the new size yet, so each is made
    // current and events are handled before its widgets are measured. Ends on the main page, as it
    // began.
    auto look = [&] {
        ui.PageControl1->setCurrentWidget(ui.shtMain);
        QApplication::processEvents();
        Look l{};
        l.list = ui.cboList->width();
        l.panel = ui.pnlConnect->width();
        l.group = ui.GroupBox1->height();
        l.button = ui.btnConnect->width();
        l.statusTop = ui.pnlStat->y() - ui.GroupBox1->geometry().bottom();
        ui.PageControl1->setCurrentWidget(ui.shtRaw);
        QApplication::processEvents();
        l.memoWidth = ui.Memo1->width();
        l.memoHeight = ui.Memo1->height();
        ui.PageControl1->setCurrentWidget(ui.shtConfig);
        QApplication::processEvents();
        l.bevelGap = ui.Bevel1->y() - ui.spnRedial->geometry().bottom();
        ui.PageControl1->setCurrentWidget(ui.shtMain);
        return l;
    };
    const Look before = look();
    f.form->resize(f.form->width() + 300, f.form->height() + 200);
    const Look after = look();
    // The window grew by 300 by 200 pixels. The limits of 200 and 150 lie below that, so these
    // widgets must take most of the growth but not the last pixel.
    QVERIFY(after.list > before.list + 200);
    QVERIFY(after.panel > before.panel + 200);
    QVERIFY(after.memoWidth > before.memoWidth + 200);
    QVERIFY(after.memoHeight > before.memoHeight + 150);
    // These must not change at all: the group box, the button and the two gaps get none of the
    // extra room.
    QCOMPARE(after.group, before.group);
    QCOMPARE(after.button, before.button);
    QCOMPARE(after.statusTop, before.statusTop);
    QCOMPARE(after.bevelGap, before.bevelGap);
}

// Widgets and fonts need a QApplication, which this macro makes; the guiless one would not do.
QTEST_MAIN(TestFeedback)
#include "test_feedback.moc"
