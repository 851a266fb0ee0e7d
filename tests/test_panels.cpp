// What a steady poll costs on screen: a poll repaints the panels whose text it changes and
// nothing else, lays nothing out again, and leaves the notification icon alone.
#include "ConversationFixture.h"
#include "ui/StatusPanel.h"

#include <QLabel>
#include <QSet>
#include <QTest>

namespace {

using Fixture = ConversationFixture;

// Notes which of one window's widgets are painted or lay out their children again.
class Recorder final : public QObject
{
public:
    explicit Recorder(QWidget* window) : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Recorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void clear()
    {
        Painted.clear();
        LaidOut.clear();
    }

    QSet<QString> Painted;
    QSet<QString> LaidOut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_window) {
            const QString name = widget->objectName().isEmpty()
                                     ? QString::fromLatin1(widget->metaObject()->className())
                                     : widget->objectName();
            if (event->type() == QEvent::Paint)
                Painted << name;
            // Only a widget with a layout lays anything out on request.
            else if (event->type() == QEvent::LayoutRequest && widget->layout())
                LaidOut << name;
        }
        return false;
    }

private:
    QWidget* m_window;
};

// Whatever the last change left to do, done now: updates and layouts are posted events.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestPanels : public QObject
{
    Q_OBJECT
private slots:
    void panelTextRepaintsThatPanelAlone_data();
    void panelTextRepaintsThatPanelAlone();
    void pollRepaintsOnlyWhatChanged_data();
    void pollRepaintsOnlyWhatChanged();
    void linkStateFitsAtTheSmallestSize();
};

void TestPanels::panelTextRepaintsThatPanelAlone_data()
{
    QTest::addColumn<QString>("panel");
    for (const char* name : {"pnlConnect", "pnlTime", "pnlSpeed", "pnlStat"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPanels::panelTextRepaintsThatPanelAlone()
{
    QFETCH(QString, panel);
    MainWindowFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    auto* label = f.form->findChild<QLabel*>(panel);
    QVERIFY(label);
    settle();
    Recorder recorder(f.form.get());

    // Longer than the panel is wide, and then short again.
    for (const QString& text :
         {QStringLiteral("CONNECTED via a connection with a long name"), QStringLiteral("1")}) {
        label->setText(text);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Painted.contains(panel), kWait);
        settle();
        QCOMPARE(recorder.Painted, QSet<QString>{panel});
        QCOMPARE(recorder.LaidOut, QSet<QString>{});
        recorder.clear();
    }
}

void TestPanels::linkStateFitsAtTheSmallestSize()
{
    // A link up on a connection of a usual name reads whole, frame and padding besides, even
    // with the window at its smallest.
    MainWindowFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->resize(f.form->minimumSizeHint());
    auto* panel = f.form->findChild<TStatusPanel*>(QStringLiteral("pnlConnect"));
    QVERIFY(panel);
    panel->setText(QStringLiteral("CONNECTED via Office ISDN"));
    QTRY_COMPARE_WITH_TIMEOUT(panel->ShownText(), panel->text(), kWait);
}

void TestPanels::pollRepaintsOnlyWhatChanged_data()
{
    QTest::addColumn<QList<QByteArray>>("stat");
    QTest::addColumn<QList<QByteArray>>("ctime");
    QTest::addColumn<QSet<QString>>("painted");

    const QByteArray up = "UP:Home:56000\n";
    QTest::newRow("the time online moves")
        << QList<QByteArray>{up} << QList<QByteArray>{"4661\n", "4662\n"}
        << QSet<QString>{QStringLiteral("pnlTime")};
    QTest::newRow("nothing moves")
        << QList<QByteArray>{up} << QList<QByteArray>{"4661\n"} << QSet<QString>{};
    QTest::newRow("the speed changes")
        << QList<QByteArray>{up, "UP:Home:9600\n"} << QList<QByteArray>{"4661\n"}
        << QSet<QString>{QStringLiteral("pnlSpeed")};
    QTest::newRow("the speed and the time change")
        << QList<QByteArray>{up, "UP:Home:9600\n"} << QList<QByteArray>{"4661\n", "4700\n"}
        << QSet<QString>{QStringLiteral("pnlSpeed"), QStringLiteral("pnlTime")};
}

void TestPanels::pollRepaintsOnlyWhatChanged()
{
    QFETCH(QList<QByteArray>, stat);
    QFETCH(QList<QByteArray>, ctime);
    QFETCH(QSet<QString>, painted);

    Fixture f;
    f.script->Replies["STAT"] = stat;
    f.script->Replies["TIME"] = {"1000\n"};
    f.script->Replies["CTIME"] = ctime;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QVERIFY(f.login(5));
    QCOMPARE(f.form->Session().LinkState(), std::string("UP"));
    settle();
    Recorder recorder(f.form.get());
    const size_t trayCalls = f.tray.Calls.size();

    f.form->Link().Timer1Timer();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.Commands.size(), 7, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Conversation().QueueTexts().empty(), kWait);
    QCOMPARE(f.server.Commands.mid(5), (QList<QByteArray>{"STAT", "CTIME"}));
    settle();
    QCOMPARE(recorder.Painted, painted);
    QCOMPARE(recorder.LaidOut, QSet<QString>{});
    QCOMPARE(f.tray.Calls.size(), trayCalls);
}

QTEST_MAIN(TestPanels)
#include "test_panels.moc"
