// Dial servers that misbehave: garbage, zero bytes, floods, endless replies, markup, replies
// nobody asked for, connections dropped mid-reply, and a server that never says anything.
#include "ConversationFixture.h"
#include "bench/BenchTools.h"
#include "bench/HostileFloods.h"
#include "common/ShownText.h"
#include "conversation/Limits.h"
#include "desktop/PlainText.h"
#include "platform/ActivityLog.h"
#include "platform/ClientSocket.h"
#include "ui/Dialogs.h"
#include "ui/SecondaryWindows.h"
#include "ui/TrayIcon.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

using Fixture = ConversationFixture;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // freed memory waits in quarantine: no figure to bound
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The memory a hostile server may leave behind after it has gone.
constexpr long kLeftBehindKiB = 16 * 1024;

// Watches one hostile server from before it sends until after it has gone, shows any message
// box for real and closes it at the next turn of the event loop, and prints what the server did:
// the event loop's largest delay (the window answers input within 100 ms), the resident memory
// before, at its peak and after the disconnect, and how far the log grew. Timing is printed,
// never checked: the machine may be shared.
class ServerWatch final
{
public:
    // `leftBehindKiB`: the memory the server may leave behind.
    ServerWatch(Fixture& f, const char* server, long leftBehindKiB = kLeftBehindKiB)
        : m_f(f), m_server(server), m_leftBehindKiB(leftBehindKiB),
          m_probe(f.stateHome + QStringLiteral("/ostrel/ostrel.log"))
    {
        m_f.form->show(); // laid out as the user sees it
        m_f.dialogs.Forward = &m_boxes;
        m_probe.OnTick = [this] { closeBoxes(); };
    }
    ~ServerWatch() { m_f.dialogs.Forward = nullptr; }

    // Call once the server has gone: prints the figures and checks the bounds.
    void disconnected()
    {
        m_f.log(); // the buffered lines too
        m_probe.Stop();
        const long after = ResidentKiB();
        const qint64 logAfter =
            QFileInfo(m_f.stateHome + QStringLiteral("/ostrel/ostrel.log")).size();
        const qint64 logPeak = std::max(m_probe.FilePeak, logAfter);
        qInfo("%s: largest event-loop delay %.0f ms (goal: under 100 ms); resident memory %ld KiB "
              "before, %ld KiB at the peak, %ld KiB after the disconnect; log %lld bytes before, "
              "%lld at most, %lld after",
              m_server, m_probe.LargestDelayMs, m_probe.BeforeKiB, m_probe.PeakKiB, after,
              static_cast<long long>(m_probe.FileBefore), static_cast<long long>(logPeak),
              static_cast<long long>(logAfter));
        if (!kSanitized)
            QVERIFY2(after - m_probe.BeforeKiB <= m_leftBehindKiB, m_server);
        // The log trims itself while open: never far past its limit, whatever was echoed.
        QVERIFY2(logPeak <= 2 * TActivityLog::kLimitUnits * TActivityLog::kUnit, m_server);
        for (const QString& text : std::as_const(BoxTexts)) {
            const QStringList lines = text.split(QLatin1Char('\n'));
            QVERIFY2(lines.size() <= kBoxBounds.MaxLines + 1, m_server);
            // The line's text, without the marks that isolate its direction.
            for (const QString& line : lines)
                QVERIFY2(line.size() <= kBoxBounds.MaxLineLength + 1 + 2, m_server);
        }
    }

    // The texts of the boxes shown, as they were laid out.
    QStringList BoxTexts;

private:
    void closeBoxes()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                BoxTexts << box->text();
                box->accept();
            }
        }
    }

    Fixture& m_f;
    const char* m_server;
    long m_leftBehindKiB;
    QtDialogs m_boxes{QStringLiteral("Ostrel")};
    EventLoopProbe m_probe;
};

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

Q_DECLARE_METATYPE(Flood)

class TestHostile : public QObject
{
    Q_OBJECT
private slots:
    void floodsStayBounded_data();
    void floodsStayBounded();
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

void TestHostile::floodsStayBounded_data()
{
    // The command that asks for the flood, empty when the server sends it unasked.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<Flood>("flood");
    for (const HostileFlood& server : HostileFloods())
        QTest::newRow(server.Name) << server.Command << server.Bytes;
}

void TestHostile::floodsStayBounded()
{
    QFETCH(QByteArray, command);
    QFETCH(Flood, flood);
    Fixture f; // the Debug page hidden
    QVERIFY(f.login(3));
    f.script->Replies.clear();
    ServerWatch watch(f, QTest::currentDataTag());
    const qsizetype sent = f.server.Commands.size();
    f.form->Ui().pnlStat->clear(); // shows "READY" again once the flood has ended
    if (command.isEmpty()) {
        f.server.stream(FloodPieces(flood));
    } else {
        f.server.Responder = [&f, flood](const QByteArray&) {
            f.server.stream(FloodPieces(flood));
            return QByteArray();
        };
        f.form->Link().sendCommand(command);
    }
    // Every reply ends with "READY"; whatever it asked for more is answered the same way.
    QTRY_VERIFY_WITH_TIMEOUT((command.isEmpty() || f.server.Commands.size() > sent) &&
                                 !f.server.streaming() &&
                                 f.form->Conversation().QueueTexts().empty() &&
                                 f.form->Ui().pnlStat->text() == QLatin1String("READY"),
                             240000);
    QVERIFY(f.windows->frmMemo.Memo1->blockCount() <= kMaxEchoLines + 1);
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    watch.disconnected();
}

void TestHostile::garbageAndZeroBytes()
{
    Fixture f;
    ServerWatch watch(f, "garbage and zero bytes");
    QByteArray garbage;
    QRandomGenerator random(42);
    for (int i = 0; i < 200000; ++i)
        garbage += static_cast<char>(random.bounded(256));
    garbage += QByteArray("\0\0\0ERROR\0\nREADY\n", 16);
    f.server.Greeting = garbage;
    f.server.Responder = [garbage](const QByteArray&) { return garbage; };
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        f.server.Commands.size() >= 3 && f.form->Conversation().QueueTexts().empty(), kWait);
    QVERIFY(f.form->Socket()->Active());
    QVERIFY(f.form->Ui().cboList->count() > 0); // whatever the list said, taken as text
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    watch.disconnected();
}

void TestHostile::floodOfFiftyMegabytes()
{
    Fixture f({u"/debug"_s}); // the Debug page on screen
    QVERIFY(f.login(3));
    // The output viewer and the Debug page stay on screen with what they show laid out.
    ServerWatch watch(f, "flood of 50 MB", 2 * kLeftBehindKiB);
    // 50 MB of 500-byte lines, sent as fast as the program takes them.
    const Flood flood = FiftyMegabyteHistory();
    f.server.Responder = [&f, flood](const QByteArray&) {
        f.server.stream(FloodPieces(flood));
        return QByteArray();
    };
    // The window keeps its event loop turning while the flood comes in.
    bool turnedDuringFlood = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!f.form->Conversation().QueueTexts().empty() &&
            f.form->Conversation().ReplyLines().size() > 1)
            turnedDuringFlood = true;
    });
    ticker.start(0);
    f.form->ShowHistoryInfo1Click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), 300000);
    ticker.stop();
    QVERIFY(turnedDuringFlood);
    QVERIFY(f.windows->frmMemo.isVisible());
    QVERIFY(f.form->Ui().Memo1->isVisible());
    QVERIFY(f.form->Ui().Memo1->blockCount() <= kMaxEchoLines + 1);
    QVERIFY(f.form->Ui().Memo1->document()->characterCount() <= qsizetype(kMaxEchoBytes) + 1);
    size_t kept = 0;
    for (const std::string& line : f.form->Conversation().ReplyLines())
        kept += line.size() + 1;
    QVERIFY(kept <= kMaxReplyBytes + kMaxUnfinishedLine);
    QCOMPARE(f.form->Conversation().ReplyLines().back(), std::string("READY"));

    // When the connection closes, what it brought goes.
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    QVERIFY(f.form->Conversation().ReplyLines().empty());
    QCOMPARE(f.form->Conversation().HeldBytes(), size_t{0});
    watch.disconnected();
}

void TestHostile::linesSplitAtEveryByte()
{
    Fixture f;
    f.form->Link().sendCommand("LIST");
    static const char bytes[] = "Connections:\r\nOff\0ice\r\n <b>Home</b>\r\n2\r\nREADY\r\n";
    const QByteArray reply(bytes, sizeof bytes - 1);
    // Each byte a read of its own.
    for (char c : reply)
        f.form->Link().HandleReceived(std::string(1, c));
    QCOMPARE(f.form->Ui().cboList->count(), 2);
    QCOMPARE(f.form->Ui().cboList->itemText(0), QString::fromLatin1("Off\0ice", 7));
    QCOMPARE(f.form->Ui().cboList->itemText(1), QStringLiteral("<b>Home</b>"));
    QVERIFY(f.form->Conversation().QueueTexts().empty());
}

void TestHostile::replyThatNeverEnds()
{
    Fixture f;
    QVERIFY(f.login(3));
    ServerWatch watch(f, "reply that never ends");
    // 20 MB of one line that never ends, then more lines, and never "READY".
    const Flood flood{{}, QByteArray(64 * 1024, 'y'), 320, false, "\nmore\n"};
    f.server.Responder = [&f, flood](const QByteArray&) {
        f.server.stream(FloodPieces(flood));
        return QByteArray();
    };
    f.form->Link().sendCommand("VERSION");
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Conversation().ReplyLines().empty() &&
                                 f.form->Conversation().ReplyLines().back() == "more",
                             120000);
    QVERIFY(f.form->Conversation().HeldBytes() <= kMaxUnfinishedLine);
    QCOMPARE(f.form->Conversation().QueueTexts().size(), size_t{1}); // still waiting, as it must
    // The poll waits too; the user can still disconnect.
    f.form->Link().Timer1Timer();
    QCOMPARE(f.form->Conversation().QueueTexts().size(), size_t{1});
    f.form->Ui().btnConnect->click();
    QVERIFY(!f.form->Socket()->Active());
    watch.disconnected();
    QVERIFY(f.form->Conversation().ReplyLines().empty());
}

void TestHostile::repliesNobodyAskedFor()
{
    Fixture f;
    QVERIFY(f.login(3));
    ServerWatch watch(f, "replies nobody asked for");
    f.server.Responder = [](const QByteArray&) { return QByteArray(); };
    // Within one read of the socket (64 KiB).
    QByteArray burst;
    for (int i = 0; i < 3000; ++i)
        burst += "unasked " + QByteArray::number(i) + "\nREADY\n";
    f.server.send(burst);
    f.form->Link().sendCommand("WHO");
    f.form->Link().sendCommand("HISTORY");
    // A read whose last line is "READY" ends the reply in flight, whatever came before it in
    // the same read; the next command then waits for a reply of its own.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->EchoText().contains(QStringLiteral("unasked 2999")), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Conversation().QueueTexts().size(), size_t{1}, kWait);
    QVERIFY(f.server.Commands.size() >= 4);
    QVERIFY(f.form->Socket()->Active());
    f.form->Ui().btnConnect->click();
    QVERIFY(!f.form->Socket()->Active());
    watch.disconnected();
}

void TestHostile::markupIsNeverRendered()
{
    Fixture f({u"/debug"_s});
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
    QTRY_VERIFY_WITH_TIMEOUT(
        f.form->Conversation().QueueTexts().empty() && f.server.Commands.size() >= 8, kWait);
    verifyPlainLabels(*f.form);
    QCOMPARE(f.form->Ui().pnlConnect->text(),
             u"CONNECTED via "_s + QString::fromLatin1(markup).section(u':', 0, 0));
    QCOMPARE(f.form->Ui().pnlSpeed->text().isEmpty(), false);
    QCOMPARE(f.form->Ui().cboList->itemText(0), QString::fromLatin1(markup));
    QVERIFY(f.form->EchoText().contains(QString::fromLatin1(markup)));
    QVERIFY(f.windows->frmMemo.Memo1->toPlainText().contains(QString::fromLatin1(markup)));
    for (const QLabel* label : f.windows->frmAbout.findChildren<QLabel*>()) {
        if (label != f.windows->frmAbout.Image1)
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Every tool tip of every widget, whether set or shown on demand (a cut panel, a cut name),
    // and every item's tip in the connection list, shows the markup literally.
    f.form->Ui().DialBusy->ShowBusy(QString::fromLatin1(markup));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const auto literal = [](const QString& tip) {
        return !Qt::mightBeRichText(tip) || !tip.contains(QStringLiteral("<b>"));
    };
    QList<QWidget*> widgets = f.form->findChildren<QWidget*>();
    for (QWidget* window : std::initializer_list<QWidget*>{
             &f.windows->frmMemo, &f.windows->frmAbout, &f.windows->frmPasswd})
        widgets += window->findChildren<QWidget*>();
    int shown = 0;
    auto& ui = f.form->Ui();
    for (QWidget* page : {ui.shtMain, ui.shtConfig, ui.shtRaw}) {
        ui.PageControl1->setCurrentWidget(page);
        QApplication::processEvents();
        for (QWidget* widget : std::as_const(widgets)) {
            QVERIFY2(literal(widget->toolTip()), qPrintable(widget->objectName()));
            if (!widget->isVisible())
                continue;
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(widget, &help);
            if (QToolTip::isVisible()) {
                ++shown;
                QVERIFY2(literal(QToolTip::text()), qPrintable(widget->objectName()));
                QToolTip::hideText();
            }
        }
    }
    QVERIFY(shown > 0);
    const QComboBox* list = f.form->Ui().cboList;
    for (int item = 0; item < list->count(); ++item)
        QVERIFY(literal(list->itemData(item, Qt::ToolTipRole).toString()));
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
    // An override left open in one line reorders nothing after it: each line is isolated.
    dialogs.ShowError("ERROR <b>no</b> invoice\u202egpj.exe\rsecond line");
    QTRY_COMPARE(format, Qt::PlainText);
    QCOMPARE(text, QStringLiteral("\u2068ERROR <b>no</b> invoice\u202egpj.exe\u2069\n"
                                  "\u2068second line\u2069"));
}

void TestHostile::closedInTheMiddleOfAReply()
{
    Fixture f;
    QVERIFY(f.login(3));
    ServerWatch watch(f, "closed in the middle of a reply");
    f.server.Responder = [](const QByteArray&) { return QByteArray("Licence\nfirst li"); };
    f.form->ShowLicense1Click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().HeldBytes() > 0, kWait);
    f.server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Socket()->Active(), kWait);
    watch.disconnected();
    QCOMPARE(f.form->Conversation().HeldBytes(), size_t{0});
    QCOMPARE(f.form->Ui().pnlStat->text(), QStringLiteral("SOCKET DISCONNECTED"));
    // The next connection starts clean.
    f.server.Responder = [s = f.script](const QByteArray& command) { return (*s)(command); };
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        f.form->Ui().cboList->count() == 3 && f.form->Conversation().QueueTexts().empty(), kWait);
}

void TestHostile::serverThatNeverAnswers()
{
    Fixture f;
    ServerWatch watch(f, "server that never answers");
    f.server.Greeting.clear();
    f.form->Ui().btnConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Socket()->Active(), kWait);
    QCOMPARE(f.form->Conversation().CurrentCommand().Name(), std::string("CONNECT"));
    f.form->Link().Timer1Timer(); // no poll while the greeting is awaited
    QVERIFY(f.server.Commands.isEmpty());
    f.form->Ui().DisConnect1->trigger();
    QVERIFY(!f.form->Socket()->Active());
    watch.disconnected();
    QVERIFY(!f.form->Ui().btnConnect->isChecked());
}

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
