#include "Ostrel.h"

#include "Dialer1.h"
#include "Translations.h"
#include "common/Errors.h"
#include "common/Text.h"
#include "conversation/Reconnect.h"
#include "desktop/DBusLink.h"
#include "desktop/DBusNotifier.h"
#include "desktop/NetworkWatcher.h"
#include "desktop/QtTrayBackend.h"
#include "desktop/UsageGlue.h"
#include "instance/InstanceClient.h"
#include "instance/LinkCommands.h"
#include "instance/SingleInstance.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "settings/CommandLine.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "usage/UsageHistory.h"
#include "usage/UsageReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The help in English; the user reads it in the interface's language.
constexpr const char* kUsage = QT_TRANSLATE_NOOP(
    "CommandLine",
    "Usage: ostrel [option]...\n"
    "A desktop client for a dial server: it logs in, lists the connections the gateway can\n"
    "dial, shows the link state, and dials and hangs up.\n"
    "\n"
    "Options (matched in any letter case):\n"
    "  /debug            show the Debug page at start\n"
    "  /f, /file PATH    keep the settings in the profile (INI) file PATH instead of\n"
    "                    $XDG_CONFIG_HOME/ostrel/machine.reg and user.reg\n"
    "  /s, /server HOST  connect to HOST this time; the stored server stays as it is\n"
    "  /p, /port PORT    connect to PORT this time; the stored port stays as it is\n"
    "  /nolog            write no activity log\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Commands to the running Ostrel (none of them opens a window):\n"
    "  --status [--json] print the link state: server, link, connection, speed, online,\n"
    "                    locks (as one JSON object with --json)\n"
    "  --watch [--json]  print it now and at every change until Ostrel ends\n"
    "  --connect         connect to the dial server, as the Connect button does\n"
    "  --disconnect      close the connection to the dial server\n"
    "  --dial [NAME]     dial NAME (or --dial=NAME), or the default connection\n"
    "  --hang-up         hang up the link\n"
    "  --show            bring the window forward\n"
    "\n"
    "The usage history (read from its database, whether Ostrel runs or not):\n"
    "  --usage           print this month's time online by connection\n"
    "    --month YYYY-MM     that month instead\n"
    "    --since YYYY-MM-DD  every session since that day instead\n"
    "    --json, --csv       as JSON or CSV; times in UTC, durations in seconds\n"
    "Each exits 0 when done and 1 with the error text otherwise; with no Ostrel running\n"
    "it says \"Ostrel is not running.\" and exits 1. A wrong option exits 2. --connect and\n"
    "--dial ask for a password that is not saved on the terminal, when there is one.\n"
    "\n"
    "The activity log is $XDG_STATE_HOME/ostrel/ostrel.log. One instance runs per user:\n"
    "started again, Ostrel brings its running window forward (with /debug, its Debug\n"
    "page) and ends.\n");

// Ends every modal box that is open, as if the user had cancelled it.
void CloseOpenBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible())
            box->reject();
    }
}

} // namespace

int RunOstrel(int argc, char** argv, const std::function<void()>& atFirstTurn)
{
    const TCommandLine commandLine =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The GNU conventions and the commands to a running instance, answered without a window.
    if (!commandLine.Error.empty()) {
        // Before anything else: no display is needed to say so.
        std::fprintf(stderr, "ostrel: %s\nTry 'ostrel --help' for more information.\n",
                     commandLine.Error.c_str());
        return 2;
    }
    if (commandLine.Help) {
        // Translations need an application object; this one opens no window.
        QCoreApplication helpApp(argc, argv);
        InstallTranslations();
        PrintText(stdout, QCoreApplication::translate("CommandLine", kUsage));
        RemoveTranslations();
        return 0;
    }
    if (commandLine.Version) {
        std::printf("ostrel %s\n", ReadVersionInfo().c_str());
        return 0;
    }
    if (commandLine.Usage) {
        // Read from the database itself: the same whether Ostrel runs or not.
        QCoreApplication reader(argc, argv);
        InstallTranslations();
        TUsageReportRequest request;
        request.MonthGiven = commandLine.UsageMonthGiven;
        request.Month = commandLine.UsageMonth;
        request.SinceGiven = commandLine.UsageSinceGiven;
        request.Since = commandLine.UsageSince;
        request.Json = commandLine.Json;
        request.Csv = commandLine.Csv;
        // The billing months begin on the day that the settings keep.
        request.MonthStartDay = StoredUsageStartDay(
            commandLine.SettingsFile == kUseRegistry ? std::string() : commandLine.SettingsFile);
        const int status = PrintUsageReport(request, stdout, stderr);
        RemoveTranslations();
        return status;
    }
    if (commandLine.Command != TInstanceCommand::None) {
        QCoreApplication client(argc, argv);
        InstallTranslations();
        const int status = RunInstanceCommand(commandLine.InstanceCall(), stdout, stderr);
        RemoveTranslations();
        return status;
    }

    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    // No display name: the window system would add it to every window title.
    QApplication::setDesktopFileName(QStringLiteral("org.ostrel.Ostrel"));
    // The interface in the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    InstallTranslations();
    // Hidden in the notification area, the program has no window open; it ends with its main
    // window, not with the last window shown.
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user: a second would write the same log and settings as the first.
    TSingleInstance instance;
    switch (instance.Claim(commandLine.Debug)) {
    case TSingleInstance::TClaim::First:
        break;
    case TSingleInstance::TClaim::Forwarded:
        PrintText(stderr, QCoreApplication::translate(
                              "CommandLine",
                              "Ostrel is already running; its window is brought forward.\n"));
        for (const std::string& option : commandLine.WindowOnly)
            PrintText(stderr, QCoreApplication::translate(
                                  "CommandLine", "%1 does not apply to the running Ostrel.\n")
                                  .arg(QString::fromStdString(option)));
        return 0;
    case TSingleInstance::TClaim::Unreachable:
        PrintText(stderr,
                  QCoreApplication::translate("CommandLine", "Ostrel is already running.\n"));
        return 1;
    case TSingleInstance::TClaim::NoPlace:
        // Other users hold every meeting place: they do not get to decide whether Ostrel runs.
        // The log's own lock still keeps a second instance from writing it.
        PrintText(stderr, QCoreApplication::translate(
                              "CommandLine",
                              "Ostrel cannot make sure that it runs only once: other users hold "
                              "every place where its instances meet.\n"));
        break;
    }

    TApplication application;
    application.Title = "Ostrel";
    application.Icon = LoadIconResource("MAINICON");
    QApplication::setWindowIcon(application.Icon);

    QtTrayBackend tray;
    QtDialogs dialogs(QStringLiteral("Ostrel"));
    DBusNotifier notifier(QDBusConnection::sessionBus(), QStringLiteral("Ostrel"),
                          application.Icon);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    // A signal or the end of the desktop session closes the window through its normal
    // shutdown: connection closed, settings saved, log flushed. Listened for before the window
    // exists, so that one arriving while a box of the start-up is open is not lost.
    std::unique_ptr<TfrmMain> frmMain;
    bool ending = false;
    auto endProgram = [&] {
        ending = true;
        if (frmMain)
            frmMain->CloseUnasked();
        // A box that the start-up opened runs its own event loop, before the program's own
        // has begun: nothing else would end it.
        CloseOpenBoxes();
    };
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::TerminationRequested, &qtApp,
                     endProgram);
    QObject::connect(&qtApp, &QGuiApplication::commitDataRequest, &qtApp, endProgram,
                     Qt::QueuedConnection);

    try {
        TfrmMainContext context{application, tray, dialogs, arguments};
        context.Notifier = &notifier;
        frmMain = std::make_unique<TfrmMain>(context);
    } catch (const EOutOfResources& failure) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ostrel"),
                        ToQ(ErrorReportText(failure.what())), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    application.SetMainForm(frmMain.get());
    dialogs.SetOwner(frmMain.get());
    QObject::connect(frmMain.get(), &TfrmMain::Closed, &qtApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (ending) {
        frmMain->CloseUnasked();
        return 0;
    }

    QObject::connect(&instance, &TSingleInstance::ComeForwardRequested, frmMain.get(),
                     [&](bool debugPage) {
                         frmMain->Guard([&] {
                             if (debugPage) {
                                 // As a start with /debug would have shown it.
                                 frmMain->SetDebugPageShown(true);
                                 frmMain->Ui().Debug1->setVisible(true);
                                 frmMain->Debug1Click();
                             }
                             application.Restore();
                         });
                     });

    // The link's other views: the command line's requests, the session bus, and the reconnect
    // after a drop nobody asked for, tried at once when the network comes back.
    LinkClient& link = frmMain->Link();
    TReconnect reconnect(link);
    reconnect.Log = [&](const std::string& text) {
        frmMain->Guard([&] { frmMain->WriteLog(text); });
    };
    QObject::connect(&reconnect, &TReconnect::Announced, frmMain.get(),
                     [&](const QString& text) { frmMain->Ui().pnlStat->setText(text); });
    link.setReconnect(&reconnect);
    TLinkCommands commands(link, instance);
    TDBusLink bus(link);
    QObject::connect(&bus, &TDBusLink::ShowRequested, frmMain.get(),
                     [&] { frmMain->Guard([&] { application.Restore(); }); });
    bus.Register(QDBusConnection::sessionBus());
    TNetworkWatcher network;
    QObject::connect(&network, &TNetworkWatcher::NetworkBack, &reconnect, &TReconnect::TryNow);
    // Only a retry that waits has a use for it; most runs never lose their connection. Started
    // then, it still sees the network come back or the machine wake during the wait.
    QObject::connect(&reconnect, &TReconnect::Changed, &network, [&] {
        if (reconnect.Waiting())
            network.Start();
    });

    // The usage history: its database opens once the window is up, or at the first link up.
    TUsageHistory usage;
    usage.Failed = [&](const QString& text) {
        frmMain->Guard([&] { frmMain->WriteLog(FromQ(text)); });
        notifier.Notify(text);
    };
    usage.Budget().Notify = [&](const QString& text) {
        frmMain->Guard([&] { frmMain->WriteLog(FromQ(text)); });
        notifier.Notify(text);
    };
    TUsageGlue usageGlue(link, usage);
    QObject::connect(&usageGlue, &TUsageGlue::MonthSecondsChanged, &bus,
                     &TDBusLink::SetUsageMonthSeconds);
    frmMain->SetUsageHistory(&usage);

    // Built on first use: most runs never open them.
    TSecondaryWindows windows(ToQ(application.Title), application.Icon, &application);
    windows.SetUsageHistory(&usage);
    frmMain->SetSecondaryWindows(&windows);

    if (frmMain->Ui().chkMin->isChecked())
        application.Minimize();
    else
        application.RestoreTaskbarWindow();
    frmMain->Guard([&] { frmMain->AutoConnectAtStart(); });
    // Ended while a box of the start-up was open: the event loop would never end.
    if (ending)
        return 0;
    if (atFirstTurn)
        QTimer::singleShot(0, &qtApp, atFirstTurn);
    // Later than the first frames, so that the start costs what it did.
    QTimer::singleShot(1000, &qtApp, [&] { usage.OpenNow(); });
    const int status = QApplication::exec();
    usage.Exiting();
    usage.Budget().Notify = nullptr;
    frmMain->SetUsageHistory(nullptr);
    return status;
}
