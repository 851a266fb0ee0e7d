// dialsim: the dial server bundled with Ostrel, for trying Ostrel out and for its tests.
#include "DialServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <csignal>
#include <cstdio>

// Turns the options into DialServerOptions, starts the server and runs the event loop. It returns
// 2 for an option value it refuses and 1 when listening or writing the port file fails, so a
// calling script can tell the two apart.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dialsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A dial server for Ostrel: greets, logs clients in, lists connections, dials and hangs "
        "up (simulated), keeps dial and hang-up locks per client, and reports the link state."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Defaults are given as text, so a missing option passes through the same parsing and checks
    // below as one the user typed.
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 0: any free port)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption portFile(
        QStringLiteral("port-file"),
        QStringLiteral("Write the port listened on to this file once listening."),
        QStringLiteral("path"));
    const QCommandLineOption user(
        QStringLiteral("user"),
        QStringLiteral("A user who may log in, as name:password; repeatable. Without any, no "
                       "login is needed."),
        QStringLiteral("name:password"));
    const QCommandLineOption connection(
        QStringLiteral("connection"),
        QStringLiteral("A connection the gateway can dial; repeatable (default: Office ISDN, "
                       "Backup Modem, Mobile)."),
        QStringLiteral("name"));
    const QCommandLineOption dialSeconds(QStringLiteral("dial-seconds"),
                                         QStringLiteral("How long a dial takes (default 2)."),
                                         QStringLiteral("seconds"), QStringLiteral("2"));
    const QCommandLineOption failDials(QStringLiteral("fail-dials"),
                                       QStringLiteral("The first n dials fail (default 0)."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption failText(
        QStringLiteral("fail-text"),
        QStringLiteral("The line a failed dial reports, %1 for the connection (default \"ERROR: "
                       "no answer from %1\"); without ERROR in it, Ostrel shows no box."),
        QStringLiteral("text"), QStringLiteral("ERROR: no answer from %1"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Link speed reported (default 64000)."),
                                   QStringLiteral("text"), QStringLiteral("64000"));
    const QCommandLineOption up(QStringLiteral("up"),
                                QStringLiteral("Start with the link up through this connection."),
                                QStringLiteral("name"));
    const QCommandLineOption clockStep(
        QStringLiteral("clock-step"),
        QStringLiteral("Each reading of the clock moves it on this many seconds, as if every "
                       "poll came that much later (for benchmarks; default 0: the real clock)."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOptions({listen, port, portFile, user, connection, dialSeconds, failDials, failText,
                       speed, up, clockStep});
    // Handles --help, --version and unknown options itself and ends the program for them, so the
    // code below sees only a well-formed command line.
    parser.process(app);

    DialServerOptions options;
    // Takes numeric addresses only; a host name such as "localhost" is refused, as nothing is
    // looked up.
    if (!options.Listen.setAddress(parser.value(listen))) {
        std::fprintf(stderr, "dialsim: not an address: %s\n", qPrintable(parser.value(listen)));
        return 2;
    }
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // The range is tested before the cast to 16 bits, which would turn 70000 into 4464. A negative
    // number already fails in toUInt.
    if (!ok || portNumber > 65535) {
        std::fprintf(stderr, "dialsim: not a port: %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    options.Port = static_cast<quint16>(portNumber);
    for (const QString& entry : parser.values(user)) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // Refuses a missing colon (-1) and an empty name (0). Only the first colon divides, so
        // "ann:a:b" is user "ann" with password "a:b"; a name given twice keeps its last password.
        if (colon <= 0) {
            std::fprintf(stderr, "dialsim: --user needs name:password\n");
            return 2;
        }
        options.Users.insert(entry.left(colon), entry.mid(colon + 1));
    }
    // Names given here replace the three default connections, they do not add to them.
    if (parser.isSet(connection))
        options.Connections = parser.values(connection);
    const double seconds = parser.value(dialSeconds).toDouble(&ok);
    if (!ok || seconds < 0 || seconds > 3600) {
        std::fprintf(stderr, "dialsim: --dial-seconds must be from 0 to 3600\n");
        return 2;
    }
    // Fractions count: 0.5 becomes 500 milliseconds. The upper bound of 3600 seconds gives
    // 3600000, which fits an int.
    options.DialMilliseconds = static_cast<int>(seconds * 1000);
    options.FailDials = parser.value(failDials).toInt(&ok);
    if (!ok || options.FailDials < 0) {
        std::fprintf(stderr, "dialsim: --fail-dials must be a whole number, 0 or more\n");
        return 2;
    }
    options.FailText = parser.value(failText);
    options.Speed = parser.value(speed);
    options.UpAtStart = parser.value(up);
    // Has to follow the --connection step, since the name is looked up in the final list. An empty
    // name means that the link starts down.
    if (!options.UpAtStart.isEmpty() && !options.Connections.contains(options.UpAtStart)) {
        std::fprintf(stderr, "dialsim: --up names no connection\n");
        return 2;
    }

    const int step = parser.value(clockStep).toInt(&ok);
    if (!ok || step < 0 || step > 86400) {
        std::fprintf(stderr, "dialsim: --clock-step must be from 0 to 86400\n");
        return 2;
    }

    // Created after app, so it is destroyed before it, while the application object its sockets
    // and timers rely on still exists.
    DialServer server(options);
    if (step > 0) {
        // The lambda keeps its own time and moves it at every call: from 1000 with a step of 60 it
        // returns 1060, then 1120. Readings the server makes for itself, as for the history, move
        // it too. It is set before Start, which may already read the clock.
        server.Clock = [now = QDateTime::currentSecsSinceEpoch(), step]() mutable {
            return now += step;
        };
    }
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "dialsim: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    // Done only after Start, because with port 0 the number is not known earlier. QSaveFile puts
    // the file in place at commit(), so a program waiting for it finds the complete number and can
    // connect at once.
    if (parser.isSet(portFile)) {
        QSaveFile file(parser.value(portFile));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray::number(server.Port()) + '\n') < 0 || !file.commit()) {
            std::fprintf(stderr, "dialsim: cannot write the port file\n");
            return 1;
        }
    }
    // A client that goes away mid-write must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // New connections, commands and dial timers are handled only while this loop runs; a client
    // that connects a moment earlier waits in the listening queue.
    return QCoreApplication::exec();
}
