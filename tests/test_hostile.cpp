// Dial servers that misbehave: garbage, zero bytes, floods, endless replies, markup, replies
// nobody asked for, connections dropped mid-reply, and a server that never says anything.
#include "ConversationFixture.h"
#include "bench/BenchTools.h"
#include "conversation/Limits.h"
#include "platform/ClientSocket.h"
#include "ui/Dialogs.h"
#include "ui/QtNotifyShell.h"
#include "ui/SecondaryWindows.h"
#include "ui/TrayIcon.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QToolButton>

namespace {

using Fixture = ConversationFixture;

// Every label that shows server text shows it as plain text.
void verifyPlainLabels(const TfrmMain& form)
{
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("Image1"))
            continue;
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT
private slots:
    void garbageAndZeroBytes();
    void floodOfFiftyMegabytes();
    void linesSplitAtEveryByte();
    void replyThatNeverEnds();
    void repliesNobodyAskedFor();
    void markupIsNeverRendered();
    void boxesShowPlainText();
    void closedInTheMiddleOfAReply();
    void serverThatNeverAnswers();
};

void TestHostile::garbageAndZeroBytes()
{
    Fixture f;
    QByteArray garbage;
    QRandomGenerator random(42);
    for (int i = 0; i < 200000; ++i)
        garbage += static_cast<char>(random.bounded(256));
    garbage += QByteArray("\0\0\0ERROR\0\nREADY\n", 16);
    f.server.Greeting = garbage;
    f.server.Responder = [garbage](const QByteArray&) { return garbage; };
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.size() >= 3 && f.form->CommandQueue().empty(),
                             kWait);
    QVERIFY(f.form->Socket()->Active());
    QVERIFY(f.form->Ui().cboList->count() > 0); // whatever the list said, taken as text
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
}

void TestHostile::floodOfFiftyMegabytes()
{
    Fixture f({"/debug"});
    QVERIFY(f.login(3));
    const long before = ResidentKiB();
    f.server.Responder = [](const QByteArray&) {
        QByteArray line(499, 'x');
        line += '\n';
        QByteArray flood = "History\n";
        flood.reserve(50 * 1024 * 1024 + 64);
        while (flood.size() < 50 * 1024 * 1024)
            flood += line;
        return flood + "END\nREADY\n";
    };
    // The window keeps its event loop turning while the flood comes in.
    bool turnedDuringFlood = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!f.form->CommandQueue().empty() && f.form->ReplyLines().size() > 1)
            turnedDuringFlood = true;
    });
    ticker.start(0);
    f.form->ShowHistoryInfo1Click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->CommandQueue().empty(), 300000);
    ticker.stop();
    QVERIFY(turnedDuringFlood);
    QVERIFY(f.windows->frmMemo.isVisible());
    QVERIFY(f.form->Ui().Memo1->blockCount() <= kMaxEchoLines + 1);
    size_t kept = 0;
    for (const std::string& line : f.form->ReplyLines())
        kept += line.size() + 1;
    QVERIFY(kept <= kMaxReplyBytes + kMaxUnfinishedLine);
    QCOMPARE(f.form->ReplyLines().back(), std::string("READY"));
    const long during = ResidentKiB();

    // When the connection closes, what it brought goes.
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QVERIFY(f.form->ReplyLines().empty());
    QCOMPARE(f.form->HeldBytes(), size_t{0});
    qInfo("resident memory: %ld KiB before, %ld KiB after the flood, %ld KiB after the close",
          before, during, ResidentKiB());
}

void TestHostile::linesSplitAtEveryByte()
{
    Fixture f;
    f.form->SendCommand("LIST");
    static const char bytes[] = "Connections:\r\nOff\0ice\r\n <b>Home</b>\r\n2\r\nREADY\r\n";
    const QByteArray reply(bytes, sizeof bytes - 1);
    // Each byte a read of its own.
    for (char c : reply)
        f.form->HandleReceived(std::string(1, c));
    QCOMPARE(f.form->Ui().cboList->count(), 2);
    QCOMPARE(f.form->Ui().cboList->itemText(0), QString::fromLatin1("Off\0ice", 7));
    QCOMPARE(f.form->Ui().cboList->itemText(1), QStringLiteral("<b>Home</b>"));
    QVERIFY(f.form->CommandQueue().empty());
}

void TestHostile::replyThatNeverEnds()
{
    Fixture f;
    QVERIFY(f.login(3));
    f.server.Responder = [](const QByteArray&) {
        // 20 MB of one line that never ends, then more lines, and never "READY".
        return QByteArray(20 * 1024 * 1024, 'y') + "\nmore\n";
    };
    f.form->SendCommand("VERSION");
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->ReplyLines().empty() && f.form->ReplyLines().back() == "more",
                             120000);
    QVERIFY(f.form->HeldBytes() <= kMaxUnfinishedLine);
    QCOMPARE(f.form->CommandQueue().size(), size_t{1}); // still waiting, as it must
    // The poll waits too; the user can still disconnect.
    f.form->Timer1Timer();
    QCOMPARE(f.form->CommandQueue().size(), size_t{1});
    f.form->Ui().btnConnect->click();
    QVERIFY(!f.form->Socket()->Active());
    QVERIFY(f.form->ReplyLines().empty());
}

void TestHostile::repliesNobodyAskedFor()
{
    Fixture f;
    QVERIFY(f.login(3));
    f.server.Responder = [](const QByteArray&) { return QByteArray(); };
    QByteArray burst;
    for (int i = 0; i < 20000; ++i)
        burst += "unasked " + QByteArray::number(i) + "\nREADY\n";
    f.server.send(burst);
    f.form->SendCommand("WHO");
    f.form->SendCommand("HISTORY");
    // A read whose last line is "READY" ends the reply in flight, whatever came before it in
    // the same read; the next command then waits for a reply of its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        f.form->Ui().Memo1->toPlainText().contains(QStringLiteral("unasked 19999")), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.form->CommandQueue().size(), size_t{1}, kWait);
    QVERIFY(f.server.Commands.size() >= 4);
    QVERIFY(f.form->Socket()->Active());
    f.form->Ui().btnConnect->click();
    QVERIFY(!f.form->Socket()->Active());
}

void TestHostile::markupIsNeverRendered()
{
    Fixture f({"/debug"});
    const QByteArray markup = "<b>bold</b><a href=\"https://example.invalid\">link</a>";
    f.server.Greeting = markup + "\nREADY\n";
    f.script->Replies["LIST"] = {"h\n" + markup + "\nt\n"};
    f.script->Replies["STAT"] = {"UP:" + markup + ":<i>56000</i>\n"};
    f.script->Replies["TIME"] = {"<script>\n"};
    f.script->Replies["VERSION"] = {markup + "\n"};
    f.script->Replies["WHO"] = {markup + "\n"};
    f.script->Replies["HISTORY"] = {"h\n" + markup + "\n"};
    QVERIFY(f.login(5));
    f.form->ShowVersionInfo1Click();
    f.form->CurrentClients1Click();
    f.form->ShowHistoryInfo1Click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->CommandQueue().empty() && f.server.Commands.size() >= 8,
                             kWait);
    verifyPlainLabels(*f.form);
    QCOMPARE(f.form->Ui().pnlConnect->text(),
             "CONNECTED via " + QString::fromLatin1(markup).section(':', 0, 0));
    QCOMPARE(f.form->Ui().pnlSpeed->text().isEmpty(), false);
    QCOMPARE(f.form->Ui().cboList->itemText(0), QString::fromLatin1(markup));
    QVERIFY(f.form->Ui().Memo1->toPlainText().contains(QString::fromLatin1(markup)));
    QVERIFY(f.windows->frmMemo.Memo1->toPlainText().contains(QString::fromLatin1(markup)));
    for (const QLabel* label : f.windows->frmAbout.findChildren<QLabel*>()) {
        if (label != f.windows->frmAbout.Image1)
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // The tray's tip shows markup literally too.
    const QString tip = PlainToolTip(QString::fromLatin1(markup));
    QVERIFY(Qt::mightBeRichText(tip));
    QVERIFY(tip.contains(QStringLiteral("&lt;b&gt;")));
    QCOMPARE(PlainToolTip(QStringLiteral("Ostrel: READY")), QStringLiteral("Ostrel: READY"));
}

void TestHostile::boxesShowPlainText()
{
    QtDialogs dialogs(QStringLiteral("Ostrel"));
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                format = box->textFormat();
                text = box->text();
                box->accept();
            }
        }
    });
    dialogs.ShowError("ERROR <b>no</b>\rsecond line");
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(text, QStringLiteral("ERROR <b>no</b>\nsecond line"));
}

void TestHostile::closedInTheMiddleOfAReply()
{
    Fixture f;
    QVERIFY(f.login(3));
    f.server.Responder = [](const QByteArray&) { return QByteArray("Licence\nfirst li"); };
    f.form->ShowLicense1Click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->HeldBytes() > 0, kWait);
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QCOMPARE(f.form->HeldBytes(), size_t{0});
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    // The next connection starts clean.
    f.server.Responder = [s = f.script](const QByteArray& command) { return (*s)(command); };
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Ui().cboList->count() == 3 && f.form->CommandQueue().empty(),
                             kWait);
}

void TestHostile::serverThatNeverAnswers()
{
    Fixture f;
    f.server.Greeting.clear();
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Socket()->Active(), kWait);
    QCOMPARE(f.form->CurrentCommand(), std::string("CONNECT"));
    f.form->Timer1Timer(); // no poll while the greeting is awaited
    QVERIFY(f.server.Commands.isEmpty());
    f.form->Ui().DisConnect1->trigger();
    QVERIFY(!f.form->Socket()->Active());
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
}

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
