#pragma once

#include "TestDoubles.h"
#include "app/Dialer1.h"
#include "ui/Application.h"
#include "ui/SecondaryWindows.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A main window with recording stand-ins for the tray and the boxes, and its own folders for
// the settings and the log.
struct MainWindowFixture
{
    // With `ownFolders` false the window uses the folders the environment names already.
    explicit MainWindowFixture(QStringList arguments = {}, bool ownFolders = true)
    {
        if (ownFolders) {
            qputenv("XDG_STATE_HOME", folders.filePath(QStringLiteral("state")).toLocal8Bit());
            qputenv("XDG_CONFIG_HOME", folders.filePath(QStringLiteral("config")).toLocal8Bit());
        }
        stateHome = qEnvironmentVariable("XDG_STATE_HOME");
        application.Title = "Ostrel";
        TfrmMainContext context{application, tray, dialogs, arguments};
        context.Notifier = &notifier;
        form = std::make_unique<TfrmMain>(context);
        application.SetMainForm(form.get());
        secondary =
            std::make_unique<TSecondaryWindows>(QStringLiteral("Ostrel"), QIcon(), &application);
        form->SetSecondaryWindows(secondary.get());
        windows = std::make_unique<Windows>(*secondary);
    }
    ~MainWindowFixture()
    {
        form.reset();
        windows.reset();
        secondary.reset();
    }

    // The secondary windows by name, built at once.
    struct Windows
    {
        explicit Windows(TSecondaryWindows& all)
            : frmMemo(all.frmMemo()), frmAbout(all.frmAbout()), frmPasswd(all.frmPasswd())
        {}
        TfrmMemo& frmMemo;
        TfrmAbout& frmAbout;
        TfrmPasswd& frmPasswd;
    };

    // What the log holds on disk now.
    QByteArray log()
    {
        QFile file(stateHome + QStringLiteral("/ostrel/ostrel.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folders;
    QString stateHome;
    TApplication application;
    RecordingTray tray;
    RecordingDialogs dialogs;
    RecordingNotifier notifier;
    std::unique_ptr<TfrmMain> form;
    std::unique_ptr<TSecondaryWindows> secondary;
    std::unique_ptr<Windows> windows;
};
