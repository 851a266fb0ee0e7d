// A short-lived process that asks the keyring or moves a saved password, for test_keyring:
// each run starts with the Secret Service connection fresh, and a run can be killed at a step
// of a move.
//
//   keyring_probe read USER SERVER PORT
//   keyring_probe write USER SERVER PORT PASSWORD
//   keyring_probe remove USER SERVER PORT
//   keyring_probe [--pause] load FILE          the start's part: the password found or moved
//   keyring_probe [--pause] switch on|off FILE the Config page's box, then Save
//
// FILE is an INI file, or "registry" for the registry in $XDG_CONFIG_HOME/ostrel. Prints one
// line for each thing that happened ("found PASSWORD", "problem WHY", "moved", "status NAME",
// "holds" at the step a move may be killed at) and ends when nothing is left to wait for.
// With --pause, a move stops at "holds" until a line comes on standard input.
#include "desktop/Keyring.h"
#include "desktop/PasswordPlace.h"
#include "settings/CommandLine.h"
#include "settings/SettingsSession.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

namespace {

void say(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

const char* statusName(TKeyringStatus status)
{
    switch (status) {
    case TKeyringStatus::Done:
        return "Done";
    case TKeyringStatus::NotFound:
        return "NotFound";
    case TKeyringStatus::NoService:
        return "NoService";
    case TKeyringStatus::Refused:
        return "Refused";
    case TKeyringStatus::Cancelled:
        return "Cancelled";
    case TKeyringStatus::Locked:
        return "Locked";
    case TKeyringStatus::Failed:
        break;
    }
    return "Failed";
}

int job(TKeyringJob* request)
{
    QObject::connect(request, &TKeyringJob::Finished, [](const TKeyringResult& result) {
        say(std::string("status ") + statusName(result.Status) +
            (result.Ok() && !result.Password.empty() ? " " + result.Password : std::string()));
        if (!result.Detail.isEmpty())
            say("detail " + result.Detail.toStdString());
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool pause = false;
    if (!args.isEmpty() && args.first() == QLatin1String("--pause")) {
        pause = true;
        args.removeFirst();
    }
    if (args.size() < 2)
        return 2;
    const QString action = args.takeFirst();
    auto arg = [&](int i) { return args.value(i).toStdString(); };
    if (action == QLatin1String("read") && args.size() == 3)
        return job(Keyring::Read({arg(0), arg(1), arg(2)}));
    if (action == QLatin1String("write") && args.size() == 4)
        return job(Keyring::Write({arg(0), arg(1), arg(2)}, arg(3)));
    if (action == QLatin1String("remove") && args.size() == 3)
        return job(Keyring::Remove({arg(0), arg(1), arg(2)}));

    const bool load = action == QLatin1String("load") && args.size() == 1;
    const bool change = action == QLatin1String("switch") && args.size() == 2;
    if (!load && !change)
        return 2;
    TSettingsSession session;
    const std::string file = args.last().toStdString();
    session.FSettingsFile = file == "registry" ? kUseRegistry : file;
    TSettings settings;
    const TLoadResult loaded = session.LoadSettings(settings);
    if (!loaded.Complete()) {
        say("problem " + loaded.Failure);
        return 1;
    }
    TPasswordPlace place(session, [&] { return settings; });
    // Ends once the place has had a moment with nothing left to wait for.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(0);
    QObject::connect(&idle, &QTimer::timeout, [&] {
        if (!place.Reading() && !place.Busy())
            QCoreApplication::exit(0);
    });
    QObject::connect(&place, &TPasswordPlace::Found, [&](const std::string& password) {
        settings.Password = password;
        say("found " + password);
        idle.start();
    });
    QObject::connect(&place, &TPasswordPlace::Missing, [&](const QString& why) {
        say("problem " + why.toStdString());
        idle.start();
    });
    QObject::connect(&place, &TPasswordPlace::Problem, [&](const QString& why) {
        say("problem " + why.toStdString());
        idle.start();
    });
    QObject::connect(&place, &TPasswordPlace::Moved, [&] {
        say("moved");
        idle.start();
    });
    QObject::connect(&place, &TPasswordPlace::Step, [&] {
        say("holds");
        if (pause) {
            std::string line;
            std::getline(std::cin, line);
        }
    });
    place.Loaded(settings, loaded);
    // Outlives the block below: the save may run from the read's answer, long after it.
    bool saved = false;
    if (change) {
        // The box's change takes effect with Save, once the load's own read has answered.
        auto save = [&] {
            if (std::exchange(saved, true))
                return;
            settings.KeepInKeyring = args.first() == QLatin1String("on");
            try {
                place.Save(settings);
            } catch (const std::exception& failure) {
                say(std::string("problem ") + failure.what());
            }
            idle.start();
        };
        if (!place.Reading()) {
            save();
        } else {
            QObject::connect(&place, &TPasswordPlace::Found, save);
            QObject::connect(&place, &TPasswordPlace::Missing, save);
        }
    }
    idle.start();
    return QCoreApplication::exec();
}
