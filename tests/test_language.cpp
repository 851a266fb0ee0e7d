// The interface in the user's language: the window's menus, pages and boxes, the busy line and the
// command line speak German under a German locale and stay exactly English otherwise, while what
// goes to the server, the settings file and the activity log is the same in every language.
#include "ConversationFixture.h"
#include "app/Translations.h"
#include "ui/StatusPanel.h"
#include "ui/TextBytes.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// What one session showed, sent and stored.
struct TSession
{
    QString PromptTitle;
    QString PromptLabel;
    QString BusyLine;
    QList<QByteArray> Sent;
    QByteArray Stored;
    QList<QByteArray> Logged;
};

// The log's lines without their time stamps, which follow the clock and the locale's date format.
QList<QByteArray> withoutStamps(const QByteArray& log)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : log.split('\n')) {
        const qsizetype stamp = line.indexOf(" - ");
        lines << (stamp < 0 ? line : line.mid(stamp + 3));
    }
    return lines;
}

// Logs in with a typed password, dials with the dial left waiting, hangs up and saves the settings.
void runSession(TSession& session)
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString ini = folder.filePath(QStringLiteral("ostrel.ini"));
    {
        ConversationFixture f({QStringLiteral("/f"), ini});
        auto& ui = f.form->Ui();
        ui.chkAuth->setChecked(true);
        ui.chkSavePass->setChecked(false);
        SetTextBytes(ui.txtUser, "J\xfcrgen");
        ui.spnRedial->setValue(3);
        f.dialogs.OnModal = [&](QDialog& dialog) {
            auto& prompt = static_cast<TfrmPasswd&>(dialog);
            session.PromptTitle = prompt.windowTitle();
            session.PromptLabel =
                prompt.Label1->text().replace(f.server.portText(), QStringLiteral("PORT"));
            prompt.Password->setText(QStringLiteral("p\u00e4ss"));
            return int(mrOk);
        };
        bool dialWaits = true;
        f.server.Responder = [&, s = f.script](const QByteArray& command) -> QByteArray {
            if (command.startsWith("DIAL:") && dialWaits)
                return QByteArray();
            return (*s)(command);
        };
        QVERIFY(f.login(6));
        ui.btnDial->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ui.DialBusy->Text().isEmpty(), kWait);
        session.BusyLine = ui.DialBusy->Text();
        // The server answers the dial only once it has it.
        QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.contains("DIAL:Office"), kWait);
        dialWaits = false;
        f.script->Replies["STAT"] = {"UP:Office:57600\n"};
        f.server.send("Connected to Office\nREADY\n");
        // The link is up and its online time asked for: nothing is left in flight.
        QTRY_VERIFY_WITH_TIMEOUT(ui.DialBusy->isHidden() && ui.btnKill->isEnabled() &&
                                     f.server.Commands.contains("CTIME") &&
                                     f.form->Conversation().QueueTexts().empty(),
                                 kWait);
        ui.btnKill->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.server.Commands.contains("KILL") &&
                                     f.form->Conversation().QueueTexts().empty(),
                                 kWait);
        ui.chkSavePass->setChecked(true);
        ui.txtPasswd->setText(QStringLiteral("p\u00e4ss"));
        // The window is as large as its pages need in each language; the user's size, larger
        // than both, is stored the same.
        f.form->resize(800, 500);
        f.form->move(100, 120);
        ui.btnSave->click();
        session.Sent = f.server.Commands;
        // The server's port is chosen afresh for each session.
        session.Logged = withoutStamps(f.log().replace(f.server.portText().toLatin1(), "PORT"));
        QFile stored(ini);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        session.Stored = stored.readAll().replace(f.server.portText().toLatin1(), "PORT");
    }
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { RemoveTranslations(); }
    void windowFollowsTheLanguage_data();
    void windowFollowsTheLanguage();
    void sessionIsTheSameInEveryLanguage();
    void commandLineFollowsTheLanguage_data();
    void commandLineFollowsTheLanguage();
};

void TestLanguage::windowFollowsTheLanguage_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("texts");
    // The menus, a menu item, the tray's menu, the pages, the Config page, the About box.
    QTest::newRow("English") << false
                             << QStringList{u"Control"_s,
                                            u"View"_s,
                                            u"Connect"_s,
                                            u"Restore"_s,
                                            u"Exit"_s,
                                            u"Main"_s,
                                            u"Config"_s,
                                            u"Save Settings"_s,
                                            u"Use Authentication"_s,
                                            u"About Ostrel"_s,
                                            u"Written by the Ostrel developers"_s};
    QTest::newRow("German") << true
                            << QStringList{u"Steuerung"_s,
                                           u"Ansicht"_s,
                                           u"Verbinden"_s,
                                           u"Wiederherstellen"_s,
                                           u"Beenden"_s,
                                           u"Übersicht"_s,
                                           u"Einstellungen"_s,
                                           u"Einstellungen speichern"_s,
                                           u"Anmeldung verwenden"_s,
                                           u"Über Ostrel"_s,
                                           u"Geschrieben von den Ostrel-Entwicklern"_s};
}

void TestLanguage::windowFollowsTheLanguage()
{
    QFETCH(bool, german);
    QFETCH(QStringList, texts);
    if (german)
        QVERIFY(InstallTranslations(kGerman));
    MainWindowFixture f;
    auto& ui = f.form->Ui();
    const QList<QAction*> tray = ui.PopupMenu1->actions();
    f.form->AboutBrackwyn1Click();
    QCOMPARE(f.dialogs.Shown, std::vector<QDialog*>{&f.windows->frmAbout});
    const QStringList shown{
        ui.Control1->title(),
        ui.View1->title(),
        ui.Connect1->text(),
        tray.first()->text(),
        tray.last()->text(),
        ui.PageControl1->tabText(ui.PageControl1->indexOf(ui.shtMain)),
        ui.PageControl1->tabText(ui.PageControl1->indexOf(ui.shtConfig)),
        ui.btnSave->text(),
        ui.chkAuth->text(),
        f.windows->frmAbout.windowTitle(),
        f.windows->frmAbout.lblCopyright->text(),
    };
    QStringList plain;
    for (const QString& text : shown)
        plain << QString(text).remove(QLatin1Char('&'));
    QCOMPARE(plain, texts);
}

void TestLanguage::sessionIsTheSameInEveryLanguage()
{
    TSession english;
    runSession(english);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(english.PromptTitle, QStringLiteral("Password Dialog"));
    QCOMPARE(english.PromptLabel,
             QStringLiteral("&Enter the password of J\u00fcrgen on 127.0.0.1:PORT:"));
    QCOMPARE(english.BusyLine, QStringLiteral("Dialing Office, attempt 1 of 3"));
    QCOMPARE(english.Sent.mid(0, 3),
             (QList<QByteArray>{"USER:J\xfcrgen", "PASS:p\xc3\xa4ss", "AUTH"}));
    QVERIFY(english.Sent.contains("DIAL:Office"));
    QVERIFY(english.Stored.contains("127.0.0.1"));

    QVERIFY(InstallTranslations(kGerman));
    TSession german;
    runSession(german);
    if (QTest::currentTestFailed())
        return;
    // The box the window raised and the busy line speak German...
    QCOMPARE(german.PromptTitle, QStringLiteral("Passwortabfrage"));
    QCOMPARE(german.PromptLabel,
             QStringLiteral("Passwort von J\u00fcrgen auf 127.0.0.1:PORT &eingeben:"));
    QCOMPARE(german.BusyLine, QStringLiteral("Wähle Office, Versuch 1 von 3"));
    // ...while the server, the settings file and the log get the same bytes.
    QCOMPARE(german.Sent, english.Sent);
    QCOMPARE(german.Stored, english.Stored);
    QCOMPARE(german.Logged, english.Logged);
}

void TestLanguage::commandLineFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("outStart");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("help, English")
        << ""
        << "--help" << 0 << QByteArray("Usage: ostrel [option]...\nA desktop client")
        << QByteArray();
    QTest::newRow("help, German") << "de"
                                  << "--help" << 0
                                  << QByteArray("Aufruf: ostrel [Option]...\nEin Desktop-Client")
                                  << QByteArray();
    QTest::newRow("not running, English")
        << ""
        << "--status" << 1 << QByteArray() << QByteArray("Ostrel is not running.\n");
    QTest::newRow("not running, German")
        << "de"
        << "--status" << 1 << QByteArray() << QByteArray("Ostrel l\xc3\xa4uft nicht.\n");
}

void TestLanguage::commandLineFollowsTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, option);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, outStart);
    QFETCH(QByteArray, err);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (!language.isEmpty()) {
        env.insert(QStringLiteral("LANGUAGE"), language);
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    }
    // No display: these answer without a window, so no window system is asked for one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* folder : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        env.insert(QLatin1String(folder), home.path());
    QProcess ostrel;
    ostrel.setProcessEnvironment(env);
    ostrel.start(QStringLiteral(OSTREL_BINARY), {option});
    QVERIFY(ostrel.waitForFinished(kWait));
    QCOMPARE(ostrel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ostrel.exitCode(), exitCode);
    const QByteArray out = ostrel.readAllStandardOutput();
    QVERIFY2(out.startsWith(outStart), out.constData());
    if (!outStart.isEmpty())
        QVERIFY(out.contains("--status [--json]"));
    QCOMPARE(ostrel.readAllStandardError(), err);
}

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
