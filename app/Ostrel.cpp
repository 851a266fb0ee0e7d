#include "Ostrel.h"

#include "Dialer1.h"
#include "common/Errors.h"
#include "common/Text.h"
#include "platform/QtNotifyShell.h"
#include "platform/TerminationSignals.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

#include <memory>

int RunOstrel(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ostrel"));
    QApplication::setDesktopFileName(QStringLiteral("ostrel"));
    // Hidden in the notification area, the program has no window open; it ends with its main
    // window, not with the last window shown.
    QApplication::setQuitOnLastWindowClosed(false);

    TApplication application;
    application.Title = "Ostrel";
    application.Icon = LoadIconResource("MAINICON");
    QApplication::setWindowIcon(application.Icon);

    QtNotifyShell shell;
    QtDialogs dialogs;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    std::unique_ptr<TfrmMain> frmMain;
    try {
        frmMain =
            std::make_unique<TfrmMain>(TfrmMainContext{application, shell, dialogs, arguments});
    } catch (const EOutOfResources& failure) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ostrel"),
                        ToQ(ErrorReportText(failure.what())), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    application.SetMainForm(frmMain.get());
    QObject::connect(frmMain.get(), &TfrmMain::Closed, &qtApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // A signal or the end of the desktop session closes the window through its normal
    // shutdown: connection closed, settings saved, log flushed.
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::TerminationRequested, frmMain.get(),
                     &QWidget::close);
    QObject::connect(&qtApp, &QGuiApplication::commitDataRequest, frmMain.get(), &QWidget::close,
                     Qt::QueuedConnection);

    TSecondaryWindows windows(ToQ(application.Title), application.Icon);
    frmMain->SetSecondaryWindows(&windows);

    if (frmMain->chkMin->isChecked())
        application.Minimize();
    else
        application.RestoreTaskbarWindow();
    frmMain->AutoConnectAtStart();
    return QApplication::exec();
}
