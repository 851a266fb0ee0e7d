/*
 * Tests the command-line client from parsing to printed output. The table-driven slots for
 * parsing, status text, JSON and status bar fields compare results with fixed values and need no
 * socket. The socket tests claim a TSingleInstance on the test's thread, while run() executes
 * RunInstanceCommand on a second thread and turns the event loop that serves it. Claim and client
 * find each other because both take their folders from folders(), which depends on the directory
 * init() made for the current run. The password test stands apart: it starts a probe program on a
 * pseudo-terminal and watches the terminal's echo flag.
 */
#include "common/StatusBar.h"
#include "instance/InstanceClient.h"
#include "instance/SingleInstance.h"
#include "platform/LocalSocket.h"
#include "settings/CommandLine.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Makes the enum known to Qt's metatype system, through which addColumn and QFETCH carry the
// "command" column.
Q_DECLARE_METATYPE(TInstanceCommand)

namespace {

// What one run of the client printed, and its exit status.
struct TClientRun
{
    // Stays -1 until run() stores the client's result, so a run that was never filled in matches
    // neither of the expected values 0 and 1.
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Takes over the file: it is read from the start and closed, so the caller must not use the
// pointer again. The writer has to be finished by then, since reading moves the position both
// share.
QByteArray readAll(std::FILE* file)
{
    // The position stands after the client's last write. Going back to the start finds the text,
    // and C also requires such a repositioning between writing to a stream and reading from it.
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    // A short block is normal at the end: 5000 bytes arrive as 4096, then 904, and the following 0
    // ends the loop.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(n));
    // Closing also deletes the file, because it came from tmpfile().
    std::fclose(file);
    return bytes;
}

// Reads what the terminal shows until `wanted` appears or the output ends.
QByteArray readUntil(int master, const QByteArray& wanted)
{
    // Collects across reads, so that a wanted word split between two of them is still found. The
    // caller gets whatever was shown, with or without the word, and has to check for it.
    QByteArray shown;
    while (!shown.contains(wanted)) {
        pollfd ready{master, POLLIN, 0};
        // The 30 seconds apply to each wait for more output, not to the whole call. A timeout
        // gives 0 and an error -1; both end the reading.
        if (::poll(&ready, 1, 30000) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
    }
    return shown;
}

// Asks the terminal itself, so a change the probe makes through its own descriptor is seen here
// too. If the settings cannot be read the answer is false, the same as for an echo turned off.
bool echoes(int terminal)
{
    termios settings{};
    return ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

} // namespace

// Qt Test pairs a slot whose name ends in _data with the slot of the same name without it: the
// table is filled first, then the body runs once for each row. The name init() is reserved, and it
// runs before each of these runs, not once per table.
class TestInstanceClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void passwordPromptGivesTheTerminalBack_data();
    void passwordPromptGivesTheTerminalBack();
    void commandLine_data();
    void commandLine();
    void commandLineMistakes_data();
    void commandLineMistakes();
    void statusText_data();
    void statusText();
    void statusBar_data();
    void statusBar();
    void statusJson_data();
    void statusJson();
    void tooManyClients_data();
    void tooManyClients();
    void commands_data();
    void commands();
    void notRunning();
    void watchEndsWithTheInstance();
    void watchPrintsChangesOnly_data();
    void watchPrintsChangesOnly();

private:
    TInstanceFolders folders() const;
    // Runs the client as its own process would: on another thread, while this one serves.
    TClientRun run(const QStringList& arguments);

    // Owns the directory of the current run. Replacing the pointer destroys the earlier
    // QTemporaryDir, which removes its folder and what was left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestInstanceClient::init()
{
    // The new directory is created before the old one is destroyed, so two runs in a row cannot
    // get the same path, nor the same instance name derived from it.
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here keeps the test function from running, so folders() is not used with an
    // unusable directory.
    QVERIFY(m_dir->isValid());
}

// Computed anew on each call but equal within one run, since it depends on m_dir alone. A
// directory /tmp/t-Ab12Cd gives /tmp/t-Ab12Cd/runtime/ostrel, /tmp/t-Ab12Cd/state/ostrel and the
// name ostrel-test-t-Ab12Cd.
TInstanceFolders TestInstanceClient::folders() const
{
    // An abstract name of this test's own, which no running Ostrel uses.
    return {{m_dir->filePath(QStringLiteral("runtime/ostrel")).toStdString(),
             m_dir->filePath(QStringLiteral("state/ostrel")).toStdString()},
            "ostrel-test-" + QFileInfo(m_dir->path()).fileName().toStdString()};
}

TClientRun TestInstanceClient::run(const QStringList& arguments)
{
    std::vector<std::string> parameters;
    for (const QString& argument : arguments)
        parameters.push_back(argument.toStdString());
    // Parsed as the program's parameters would be. A parse error does not reach the result, so
    // callers pass arguments that parse; the mistakes have their own test.
    const TCommandLine commandLine = ParseCommandLine(parameters);
    // Temporary files take the output without a reader at the other end, so the client cannot get
    // stuck printing while this thread is busy serving it.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Worked out before the thread starts, so that the client's thread does not touch m_dir.
    const TInstanceFolders meeting = folders();
    // The lambda holds references to this function's locals. They outlive it, because status.get()
    // below waits for the thread to finish.
    auto status = std::async(std::launch::async, [&] {
        return RunInstanceCommand(commandLine.InstanceCall(), out, err, meeting);
    });
    // A zero wait only asks whether the client is done. Simply blocking on the future would hang:
    // the instance in this thread could not accept or answer while the client waits for its reply.
    // The 10 is an upper limit in milliseconds for one round of events.
    while (status.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    TClientRun result;
    // Has to come before the files are read: after it the client writes nothing more. An exception
    // thrown in the client's thread would surface here as well.
    result.Status = status.get();
    result.Out = readAll(out);
    result.Err = readAll(err);
    return result;
}

void TestInstanceClient::commandLine_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<TInstanceCommand>("command");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("dialName");
    QTest::addColumn<QStringList>("windowOnly");
    using C = TInstanceCommand;
    // Qt Test stores a plain string literal in a row as a QString, so "" and u""_s fill these
    // columns alike. That is also why the tables with QByteArray columns wrap their literals.
    QTest::newRow("no parameters")
        << QStringList{} << false << false << C::None << false << "" << QStringList{};
    // Options are matched without regard to case; the next row adds that blanks and tabs around
    // them are dropped.
    QTest::newRow("help in capitals")
        << QStringList{u"--HELP"_s} << true << false << C::None << false << u""_s << QStringList{};
    QTest::newRow("version in mixed case, trimmed")
        << QStringList{u" --Version\t"_s} << false << true << C::None << false << u""_s
        << QStringList{};
    QTest::newRow("status as JSON") << QStringList{u"--json"_s, u"--STATUS"_s} << false << false
                                    << C::Status << true << "" << QStringList{};
    QTest::newRow("watch") << QStringList{u"--watch"_s} << false << false << C::Watch << false
                           << u""_s << QStringList{};
    // The same pair is an error in commandLineMistakes_data. Command is filled in all the same,
    // with the later option, and this table compares such fields without looking at Error.
    QTest::newRow("connect and disconnect: the later wins")
        << QStringList{u"--connect"_s, u"--disconnect"_s} << false << false << C::Disconnect
        << false << "" << QStringList{};
    QTest::newRow("dial the default")
        << QStringList{u"--dial"_s} << false << false << C::Dial << false << u""_s << QStringList{};
    // Only the option word is matched loosely. The name keeps its capitals and its leading blank,
    // because it is passed on as the name to dial.
    QTest::newRow("dial a name kept as given")
        << QStringList{u"--Dial"_s, u" Office ISDN"_s} << false << false << C::Dial << false
        << " Office ISDN" << QStringList{};
    // A following option is not swallowed as the name: DialName stays empty and --json takes
    // effect as itself.
    QTest::newRow("dial followed by an option") << QStringList{u"--dial"_s, u"--json"_s} << false
                                                << false << C::Dial << true << "" << QStringList{};
    // The word after --dial is trimmed before it is judged. Without the control character 0x1f and
    // the blank it reads /file, so it counts as a window option and not as a name, and it is
    // listed in its trimmed form.
    QTest::newRow("dial followed by a padded window option")
        << QStringList{u"--dial"_s, QStringLiteral("\x1f /file"), u"x"_s} << false << false
        << C::Dial << false << u""_s << QStringList{u"/file"_s};
    // With an equals sign the name is whatever follows, so even one that begins with a dash can be
    // given.
    QTest::newRow("dial with equals") << QStringList{u"--dial=-odd name"_s} << false << false
                                      << C::Dial << false << "-odd name" << QStringList{};
    QTest::newRow("hang up") << QStringList{u"--HANG-UP"_s} << false << false << C::HangUp << false
                             << "" << QStringList{};
    // WindowOnly keeps the spelling and the order of the options but not the blanks around them.
    // The plain words h, 1 and x are not listed, and neither is /debug.
    QTest::newRow("window options named as written")
        << QStringList{u"/S"_s,       u"h"_s,      u"/port"_s, u"1"_s,
                       u" /NoLog "_s, u"/debug"_s, u"/file"_s, u"x"_s}
        << false << false << C::None << false << u""_s
        << QStringList{u"/S"_s, u"/port"_s, u"/NoLog"_s, u"/file"_s};
    // Here /debug belongs to the command: it is not reported as a window option, and commands_data
    // shows it arriving as "debug":true in the request.
    QTest::newRow("show") << QStringList{u"--show"_s, u"/debug"_s} << false << false << C::Show
                          << false << "" << QStringList{};
}

void TestInstanceClient::commandLine()
{
    QFETCH(QStringList, parameters);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(TInstanceCommand, command);
    QFETCH(bool, json);
    QFETCH(QString, dialName);
    QFETCH(QStringList, windowOnly);
    std::vector<std::string> list;
    for (const QString& parameter : parameters)
        list.push_back(parameter.toStdString());
    const TCommandLine parsed = ParseCommandLine(list);
    QCOMPARE(parsed.Help, help);
    QCOMPARE(parsed.Version, version);
    QCOMPARE(parsed.Command, command);
    QCOMPARE(parsed.Json, json);
    QCOMPARE(QString::fromStdString(parsed.DialName), dialName);
    // Collected into a list because the order counts too: the comparison fails if the options are
    // named in another sequence than they were given.
    QStringList named;
    for (const std::string& option : parsed.WindowOnly)
        named << QString::fromStdString(option);
    QCOMPARE(named, windowOnly);
}

// This program's own "--" options are parsed strictly: a typo, two commands or a word left
// over does nothing but say so. Plain words and "/" parameters are still passed over.
void TestInstanceClient::commandLineMistakes_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::newRow("a typo") << QStringList{u"--statu"_s} << u"unknown option --statu"_s;
    // The hex escape stops before the g, which is no hex digit, so the option is --bo, an escape
    // character and gus. The message shows that one character as a single question mark.
    QTest::newRow("an unknown option, controls shown as ?")
        << QStringList{QStringLiteral("--bo\x1bgus")} << u"unknown option --bo?gus"_s;
    QTest::newRow("a word after a command")
        << QStringList{u"--status"_s, u"extra"_s} << u"unexpected argument extra after --status"_s;
    // The message names the later option first and the one it clashes with second.
    QTest::newRow("two commands") << QStringList{u"--hang-up"_s, u"--dial"_s}
                                  << "--dial cannot be given with --hang-up";
    QTest::newRow("connect and disconnect") << QStringList{u"--connect"_s, u"--disconnect"_s}
                                            << "--disconnect cannot be given with --connect";
    QTest::newRow("JSON for a dial") << QStringList{u"--dial"_s, u"--json"_s}
                                     << u"--json goes with --status, --watch or --usage"_s;
    QTest::newRow("a month without the report") << QStringList{u"--month"_s, u"2026-01"_s}
                                                << u"--csv, --month and --since go with --usage"_s;
    // Shows the limit of the strict parsing: with no "--" command given, a stray word is let
    // through, while the same kind of word after --status is an error.
    QTest::newRow("plain words and window options")
        << QStringList{u"/s"_s, u"h"_s, u"/p"_s, u"1"_s, u"word"_s} << u""_s;
    QTest::newRow("a dial with its name") << QStringList{u"--dial"_s, u"Office ISDN"_s} << u""_s;
    // The counterpart of the two rows on --json and --month: with --usage both are accepted, and
    // together.
    QTest::newRow("the report of a month as JSON")
        << QStringList{u"--usage"_s, u"--month"_s, u"2026-01"_s, u"--json"_s} << u""_s;
}

void TestInstanceClient::commandLineMistakes()
{
    QFETCH(QStringList, parameters);
    QFETCH(QString, error);
    std::vector<std::string> list;
    for (const QString& parameter : parameters)
        list.push_back(parameter.toStdString());
    QCOMPARE(QString::fromStdString(ParseCommandLine(list).Error), error);
}

void TestInstanceClient::statusText_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("line");
    // The two forms differ on purpose in what they hold: the single line leaves out the server and
    // the locks. The key hangUp is shown as hang-up.
    QTest::newRow("up") << QByteArray(R"({"server":"10.0.0.1:5000","link":"up",)"
                                      R"("connection":"Office ISDN","speed":"64000",)"
                                      R"("online":"01:02:03","locks":{"dial":true,"hangUp":true}})")
                        << "server: 10.0.0.1:5000\nlink: up\nconnection: Office ISDN\n"
                           "speed: 64000\nonline: 01:02:03\nlocks: dial, hang-up\n"
                        << "up | Office ISDN | 64000 | 01:02:03\n";
    // Missing values keep their label in the long form, so there are six lines whatever the object
    // holds. The single line drops them together with their separators, leaving the link state
    // alone.
    QTest::newRow("not connected") << QByteArray(R"({"server":"","link":"not connected"})")
                                   << "server: \nlink: not connected\nconnection: \nspeed: \n"
                                      "online: \nlocks: none\n"
                                   << "not connected\n";
    // A name from the server cannot move the cursor, clear the screen or reorder the line;
    // it is escaped as the log escapes it.
    QTest::newRow("control characters")
        << QByteArray(R"({"link":"up","connection":"a\u001b[2Jb\u202ec\r"})")
        << "server: \nlink: up\nconnection: a\\x1b[2Jb\\xe2\\x80\\xaec\\x0d\nspeed: \nonline: \n"
           "locks: none\n"
        << "up | a\\x1b[2Jb\\xe2\\x80\\xaec\\x0d\n";
    // C1 controls as a terminal reads them (OSC, ST, CSI), DEL, the marks that reorder text,
    // the line and paragraph separators, and a NUL.
    QTest::newRow("C1, DEL, bidi marks, separators, NUL")
        << QByteArray(R"({"link":"up","connection":"\u009d0;PWNED\u009c\u009b41m\u007f",)"
                      R"("speed":"\u200e\u200f\u061c\u2028\u2029\u0000x"})")
        << "server: \nlink: up\nconnection: \\xc2\\x9d0;PWNED\\xc2\\x9c\\xc2\\x9b41m\\x7f\n"
           "speed: \\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c\\xe2\\x80\\xa8\\xe2\\x80\\xa9\\x00x\n"
           "online: \nlocks: none\n"
        << "up | \\xc2\\x9d0;PWNED\\xc2\\x9c\\xc2\\x9b41m\\x7f | "
           "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c\\xe2\\x80\\xa8\\xe2\\x80\\xa9\\x00x\n";
    // Letters of any script, and tabs, are text.
    QTest::newRow("other scripts")
        << QByteArray(R"({"link":"up","connection":"B\u00fcro\t\u05d0"})")
        << QString::fromUtf8("server: \nlink: up\nconnection: B\u00fcro\t\u05d0\n"
                             "speed: \nonline: \nlocks: none\n")
        << QString::fromUtf8("up | B\u00fcro\t\u05d0\n");
    // Not a character the rule escapes: it stays, at the start too.
    QTest::newRow("a leading byte order mark")
        << QByteArray(R"({"link":"up","connection":"\ufeffOffice"})")
        << QString::fromUtf8("server: \nlink: up\nconnection: \xef\xbb\xbfOffice\nspeed: \n"
                             "online: \nlocks: none\n")
        << QString::fromUtf8("up | \xef\xbb\xbfOffice\n");
}

void TestInstanceClient::statusJson_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("json");
    // The keys come out sorted, connection before link, although the input has them the other way
    // round, because QJsonObject keeps them in order. The letter u-umlaut is printable and stays
    // as its two UTF-8 bytes.
    QTest::newRow("plain") << QByteArray(R"({"link":"up","connection":"B\u00fcro"})")
                           << QByteArray("{\"connection\":\"B\xc3\xbcro\",\"link\":\"up\"}");
    // What QJsonDocument would leave raw is written as \uXXXX: a terminal or a status bar that
    // shows the value never sees the character itself.
    QTest::newRow("C1 controls, DEL")
        << QByteArray(R"({"connection":"\u009d0;PWNED\u009c\u009b41m\u007f\u001b"})")
        << QByteArray(R"({"connection":"\u009d0;PWNED\u009c\u009b41m\u007f\u001b"})");
    // Input and expected output are the same bytes, which pins the form of the escapes as well:
    // lower-case hex, four digits, no blanks added.
    QTest::newRow("bidi marks and separators")
        << QByteArray(R"({"speed":"\u202e\u2066\u200e\u200f\u061c\u2028\u2029"})")
        << QByteArray(R"({"speed":"\u202e\u2066\u200e\u200f\u061c\u2028\u2029"})");
}

void TestInstanceClient::statusJson()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, json);
    const QJsonObject object = QJsonDocument::fromJson(status).object();
    const QByteArray printed = StatusJson(object);
    QCOMPARE(printed, json);
    // The same value for a JSON reader.
    QCOMPARE(QJsonDocument::fromJson(printed).object(), object);
}

void TestInstanceClient::statusText()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, lines);
    QFETCH(QString, line);
    const QJsonObject object = QJsonDocument::fromJson(status).object();
    QCOMPARE(StatusLines(object), lines);
    QCOMPARE(StatusLine(object), line);
}

void TestInstanceClient::statusBar_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("barClass");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    // The tooltip takes the time from "online" as text. The number beside it is the same span in
    // seconds: 1 x 3600 + 2 x 60 + 3 = 3723.
    QTest::newRow("up") << QByteArray(R"({"server":"10.0.0.1:5000","link":"up",)"
                                      R"("connection":"Office ISDN","speed":"64000",)"
                                      R"("online":"01:02:03","onlineSeconds":3723})")
                        << "up"
                        << "up: Office ISDN"
                        << "Ostrel: up\nServer: 10.0.0.1:5000\nConnection: Office ISDN\n"
                           "Speed: 64000\nOnline: 01:02:03";
    // An empty connection is treated like a missing one: no colon after the state in the text and
    // no Connection line in the tooltip.
    QTest::newRow("down") << QByteArray(R"({"server":"gw:224","link":"down","connection":""})")
                          << "down"
                          << "down"
                          << "Ostrel: down\nServer: gw:224";
    // The text keeps the blank of the state, while the class has a hyphen in its place. An empty
    // server gets no tooltip line.
    QTest::newRow("not connected, no server")
        << QByteArray(R"({"server":"","link":"not connected"})") << "not-connected"
        << "not connected"
        << "Ostrel: not connected";
    QTest::newRow("connecting") << QByteArray(R"({"server":"gw:224","link":"connecting"})")
                                << "connecting"
                                << "connecting"
                                << "Ostrel: connecting\nServer: gw:224";
    // Two states share one class: a stylesheet sees connecting, while the text and the tooltip
    // still tell logging in from it.
    QTest::newRow("logging in") << QByteArray(R"({"server":"gw:224","link":"logging in"})")
                                << "connecting"
                                << "logging in"
                                << "Ostrel: logging in\nServer: gw:224";
    QTest::newRow("dialing") << QByteArray(R"({"server":"gw:224","link":"dialing"})") << "dialing"
                             << "dialing"
                             << "Ostrel: dialing\nServer: gw:224";
    // The countdown appears in the tooltip only; class and text stay the same from second to
    // second.
    QTest::newRow("reconnecting") << QByteArray(R"({"server":"gw:224","link":"reconnecting",)"
                                                R"("reconnectIn":4})")
                                  << "reconnecting"
                                  << "reconnecting"
                                  << "Ostrel: reconnecting\nServer: gw:224\nReconnecting in 4 s";
    // Whatever the object holds, a stylesheet gets a word and the tooltip a line.
    QTest::newRow("empty object") << QByteArray("{}") << "not-connected"
                                  << "not connected"
                                  << "Ostrel: not connected";
    // The class falls back to a known word for a state it does not recognise, while the text shows
    // the state as it came.
    QTest::newRow("unknown state") << QByteArray(R"({"link":"on fire"})") << "not-connected"
                                   << "on fire"
                                   << "Ostrel: on fire";
    // A name from the server cannot add a tooltip line, drive a terminal or reorder the text.
    QTest::newRow("control characters")
        << QByteArray(R"({"link":"up","connection":"a\nb\u001b[2J\u202ec"})") << "up"
        << "up: a\\x0ab\\x1b[2J\\xe2\\x80\\xaec"
        << "Ostrel: up\nConnection: a\\x0ab\\x1b[2J\\xe2\\x80\\xaec";
}

void TestInstanceClient::statusBar()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, barClass);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    // Not const, because AddStatusBarFields writes class, text and tooltip into the object it is
    // given.
    QJsonObject object = QJsonDocument::fromJson(status).object();
    AddStatusBarFields(object);
    QCOMPARE(object.value(QLatin1String("class")).toString(), barClass);
    QCOMPARE(object.value(QLatin1String("text")).toString(), text);
    QCOMPARE(object.value(QLatin1String("tooltip")).toString(), tooltip);
    // A blank would make a stylesheet see two classes. Looking at the expected value is enough,
    // since the comparison above has found the produced one equal to it.
    QVERIFY(!barClass.contains(QLatin1Char(' ')));
}

void TestInstanceClient::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The request as the first instance saw it, in compact JSON with sorted keys. The remaining
    // columns are what the client printed and returned.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");
    // The handler in commands() replies with server and link alone; the other labels are printed
    // with nothing after them.
    QTest::newRow("status") << QStringList{u"--status"_s} << QByteArray(R"({"command":"status"})")
                            << QByteArray("server: s:1\nlink: down\nconnection: \nspeed: \n"
                                          "online: \nlocks: none\n")
                            << QByteArray() << 0;
    // The request is the same as without --json: the option changes only how the client prints the
    // reply.
    QTest::newRow("status as JSON")
        << QStringList{u"--status"_s, u"--json"_s} << QByteArray(R"({"command":"status"})")
        << QByteArray(R"({"link":"down","server":"s:1"})"
                      "\n")
        << QByteArray() << 0;
    // Print ends up on the output and PrintError on the error stream, each call ending in a
    // newline. The carriage return inside the first error also comes out as a line break, so two
    // errors make three lines. The exit status is the number passed to Finish.
    QTest::newRow("dial with the server's errors")
        << QStringList{u"--dial"_s, u"Office"_s}
        << QByteArray(R"({"command":"dial","name":"Office"})") << QByteArray("note\n")
        << QByteArray("no answer\nfrom the gateway\nbusy\n") << 1;
    QTest::newRow("show the Debug page")
        << QStringList{u"--show"_s, u"/debug"_s} << QByteArray(R"({"command":"show","debug":true})")
        << QByteArray() << QByteArray() << 0;
}

void TestInstanceClient::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);
    // Has to be claimed before run() starts the client, which otherwise finds no instance and
    // gives up as in notRunning().
    TSingleInstance first(folders());
    QCOMPARE(first.Claim(), TSingleInstance::TClaim::First);
    // Written by the handlers below, which run on this thread inside run()'s event loop, so it
    // needs no lock. It stays empty if no request arrives.
    QByteArray asked;
    // The show command arrives by a signal of its own without a request object, so its JSON is put
    // together here to fit the same column. The handler sends nothing back, and the client still
    // ends with 0.
    connect(&first, &TSingleInstance::ComeForwardRequested, this, [&](bool debugPage) {
        asked = debugPage ? R"({"command":"show","debug":true})" : R"({"command":"show"})";
    });
    connect(&first, &TSingleInstance::Requested, this, [&](TInstanceRequest* r) {
        asked = QJsonDocument(r->Body()).toJson(QJsonDocument::Compact);
        // The kind of service tells the status rows from the dial row; only the latter reaches the
        // printing below.
        if (r->Command()->Serve == TServe::Status) {
            r->Reply({{QStringLiteral("status"),
                       QJsonObject{{QStringLiteral("server"), QStringLiteral("s:1")},
                                   {QStringLiteral("link"), QStringLiteral("down")}}}});
            r->Finish(0);
            return;
        }
        r->Print(QStringLiteral("note"));
        r->PrintError(QStringLiteral("no answer\rfrom the gateway")); // a box's line break
        r->PrintError(QStringLiteral("busy"));
        r->Finish(1);
    });
    const TClientRun result = run(arguments);
    QCOMPARE(asked, request);
    QCOMPARE(result.Out, out);
    QCOMPARE(result.Err, err);
    QCOMPARE(result.Status, status);
}

void TestInstanceClient::notRunning()
{
    for (const char* command :
         {"--status", "--watch", "--connect", "--disconnect", "--dial", "--hang-up", "--show"}) {
        // No instance is claimed in this test, and init() has made the name fresh, so there is
        // nobody to connect to. Even --watch has to come back with an error instead of waiting for
        // an instance to appear.
        const TClientRun result = run({QString::fromLatin1(command)});
        QCOMPARE(result.Status, 1);
        QCOMPARE(result.Out, QByteArray());
        QCOMPARE(result.Err, QByteArray("Ostrel is not running.\n"));
    }
}

void TestInstanceClient::watchEndsWithTheInstance()
{
    // Held by a pointer so that the handler can end the instance while run() is still going.
    auto first = std::make_unique<TSingleInstance>(folders());
    QCOMPARE(first->Claim(), TSingleInstance::TClaim::First);
    int sent = 0;
    connect(first.get(), &TSingleInstance::Requested, this, [&](TInstanceRequest* r) {
        for (const char* link : {"down", "dialing", "up"})
            r->Reply({{QStringLiteral("status"),
                       QJsonObject{{QStringLiteral("link"), QLatin1String(link)}}}});
        // Set after the last reply, so the check after run() tells a handler that got this far
        // from one that was never called.
        sent = 3;
        // The instance ends while the client watches.
        QTimer::singleShot(0, this, [&] { first.reset(); });
    });
    // Returns once the client has noticed the closed connection. That counts as a normal end of a
    // watch: exit status 0 and no message.
    const TClientRun result = run({u"--watch"_s});
    QCOMPARE(sent, 3);
    QCOMPARE(result.Out, QByteArray("down\ndialing\nup\n"));
    QCOMPARE(result.Err, QByteArray());
    QCOMPARE(result.Status, 0);
}

void TestInstanceClient::watchPrintsChangesOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("statuses");
    QTest::addColumn<QByteArray>("out");
    // Each retry counts down in the object; the line shows none of it.
    const QByteArrayList retries{
        R"({"link":"reconnecting","reconnectIn":1})", R"({"link":"reconnecting","reconnectIn":2})",
        R"({"link":"reconnecting","reconnectIn":2})", R"({"link":"connecting"})",
        R"({"link":"reconnecting","reconnectIn":4})"};
    // Five statuses give three lines. The first three read the same and print once; the last
    // reconnecting is printed again because each line is compared with the one before it, not with
    // all earlier ones.
    QTest::newRow("lines") << QStringList{u"--watch"_s} << retries
                           << QByteArray("reconnecting\nconnecting\nreconnecting\n");
    // Here the countdown is part of the output, so 1 and 2 differ. Only the third status, equal to
    // the second, is dropped, which leaves four lines.
    QTest::newRow("JSON") << QStringList{u"--watch"_s, u"--json"_s} << retries
                          << QByteArray(R"({"link":"reconnecting","reconnectIn":1})"
                                        "\n"
                                        R"({"link":"reconnecting","reconnectIn":2})"
                                        "\n"
                                        R"({"link":"connecting"})"
                                        "\n"
                                        R"({"link":"reconnecting","reconnectIn":4})"
                                        "\n");
}

void TestInstanceClient::watchPrintsChangesOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, statuses);
    QFETCH(QByteArray, out);
    auto first = std::make_unique<TSingleInstance>(folders());
    QCOMPARE(first->Claim(), TSingleInstance::TClaim::First);
    connect(first.get(), &TSingleInstance::Requested, this, [&](TInstanceRequest* r) {
        for (const QByteArray& status : statuses)
            r->Reply({{QStringLiteral("status"), QJsonDocument::fromJson(status).object()}});
        // Destroying the instance inside its own signal would remove the object that is still
        // emitting. The zero timer puts it off until control is back in the event loop, after all
        // replies have been handed over.
        QTimer::singleShot(0, this, [&] { first.reset(); });
    });
    const TClientRun result = run(arguments);
    QCOMPARE(result.Out, out);
    QCOMPARE(result.Status, 0);
}

void TestInstanceClient::tooManyClients_data()
{
    QTest::addColumn<bool>("watchers"); // the places are held by watchers, or by idle clients
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");
    const QByteArray tooMany("The running Ostrel has too many clients; try again later.\n");
    QTest::newRow("watchers: one more watch") << true << "--watch" << 1 << tooMany;
    // Room is kept for short requests beside the watchers.
    QTest::newRow("watchers: a status") << true << "--status" << 0 << QByteArray();
    // Idle clients count too: connections that never sent a request fill the places, and even a
    // short status is turned away.
    QTest::newRow("idle clients: a status") << false << "--status" << 1 << tooMany;
}

void TestInstanceClient::tooManyClients()
{
    QFETCH(bool, watchers);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    TSingleInstance first(folders());
    QCOMPARE(first.Claim(), TSingleInstance::TClaim::First);
    // Leaving a watch unanswered and unfinished keeps its place taken, which the first two rows
    // rely on. Other requests are answered at once, so the status row can succeed.
    connect(&first, &TSingleInstance::Requested, this, [&](TInstanceRequest* r) {
        if (r->Command()->Serve == TServe::Watch)
            return; // a watch stays open
        r->Reply({{QStringLiteral("status"),
                   QJsonObject{{QStringLiteral("link"), QStringLiteral("down")}}}});
        r->Finish(0);
    });
    // The limits come from the class, so the test fills exactly the places there are, even if the
    // numbers change.
    const int held = watchers ? TSingleInstance::kMaxWatchers : TSingleInstance::kMaxClients;
    // Keeps the connections open until the test ends; a socket destroyed earlier would give its
    // place back.
    std::vector<std::unique_ptr<TLocalSocket>> clients;
    for (int i = 0; i < held; ++i) {
        clients.push_back(std::make_unique<TLocalSocket>());
        QVERIFY(TSingleInstance::ConnectToRunning(*clients.back(), folders()));
        // The newline ends the request. Without it the client would be one more idle connection,
        // not a watcher.
        if (watchers)
            clients.back()->write("{\"command\":\"watch\"}\n");
        clients.back()->flush();
        // The first accepts as it would in its own process.
        QCoreApplication::processEvents();
    }
    // Connecting and writing do not mean that the instance has taken note of it yet. Waiting for
    // its own count makes sure the places are full before the one client too many arrives.
    if (watchers)
        QTRY_COMPARE_WITH_TIMEOUT(first.Watchers(), held, 30000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(first.Clients(), held, 30000);
    const TClientRun result = run({command});
    QCOMPARE(result.Err, err);
    QCOMPARE(result.Status, status);
}

void TestInstanceClient::passwordPromptGivesTheTerminalBack_data()
{
    QTest::addColumn<QByteArray>("typed");
    // Zero means the probe ends by itself with status 0. SIGINT and SIGHUP are the signals it has
    // to die from. SIGTSTP only stops it: the probe is continued, answered, and then has to end
    // like the first row.
    QTest::addColumn<int>("endingSignal");
    QTest::newRow("a password typed") << QByteArray("secret\n") << 0;
    // Ctrl+C at the question: the echo comes back before the interrupt ends the program.
    QTest::newRow("interrupted") << QByteArray("\x03") << int(SIGINT);
    // Nothing is typed in this row; the test sends the signal to the probe itself.
    QTest::newRow("terminal hung up") << QByteArray() << int(SIGHUP);
    // Ctrl+Z: the shell gets its echo back; on `fg` the question is asked again, unseen.
    QTest::newRow("stopped and continued") << QByteArray("\x1a") << int(SIGTSTP);
}

// The question for a password turns the terminal's echo off, and leaves it on again however
// the answer ends.
void TestInstanceClient::passwordPromptGivesTheTerminalBack()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, endingSignal);
    int master = -1;
    // The child gets the new terminal as its controlling terminal and as its standard streams, and
    // the parent holds the master side: what is written there arrives as typing, what is read
    // there is what a user would see.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    if (child == 0) {
        // What the test runner ignores or blocks is not the probe's.
        for (const int s : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU})
            std::signal(s, SIG_DFL);
        // A blocked signal stays blocked across exec, just as an ignored one stays ignored, so
        // both have to be undone before the probe is started.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A stop needs a shell's job control around the question: the probe plays the shell.
        if (endingSignal == SIGTSTP)
            ::execl(TERMINAL_PROBE, TERMINAL_PROBE, "--job", static_cast<char*>(nullptr));
        else
            ::execl(TERMINAL_PROBE, TERMINAL_PROBE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Once waitpid has collected the child, its number may belong to another process. The guard
    // below must then neither signal nor wait for it.
    bool reaped = false;
    // The check macros return from the function when they fail, so only a guard makes sure that
    // the probe is not left running and the master is closed.
    const auto cleanUp = qScopeGuard([&] {
        if (!reaped) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::close(master);
    });
    // The probe's end, waited for with a bound.
    int status = 0;
    // With WNOHANG waitpid gives 0 while the probe runs and its number once it has ended, after
    // which the status is filled in. That success comes only once, so this must not be called
    // again after it has returned true.
    auto ended = [&] {
        return QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000);
    };
    // The terminal as the probe has it, kept open past the probe's end.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    const auto closeTerminal = qScopeGuard([terminal] { ::close(terminal); });
    // The prompt shows that the probe has reached its question; nothing may be typed before that.
    QVERIFY(readUntil(master, "Password: ").contains("Password: "));
    // Tried repeatedly, because the prompt and the change of the echo need not become visible at
    // the same moment. Typing before the echo is off would put the secret on the screen and fail
    // the check at the end.
    QTRY_VERIFY_WITH_TIMEOUT(!echoes(terminal), 30000);
    if (!typed.isEmpty())
        QCOMPARE(::write(master, typed.constData(), size_t(typed.size())), ssize_t(typed.size()));
    if (endingSignal == SIGHUP)
        QCOMPARE(::kill(child, SIGHUP), 0);
    if (endingSignal == SIGTSTP) {
        // Stopped with the echo on again; continued, the question hides what is typed.
        QVERIFY(readUntil(master, "stopped").contains("stopped"));
        QVERIFY(echoes(terminal));
        // Typed for the shell's part of the probe, which brings the question back to the
        // foreground.
        QCOMPARE(::write(master, "fg\n", 3), ssize_t(3));
        QTRY_VERIFY_WITH_TIMEOUT(!echoes(terminal), 30000);
        QCOMPARE(::write(master, "secret\n", 7), ssize_t(7));
    }
    // In these two rows the probe gets a whole password and reports it; in the others it dies at
    // the question and there is no report to wait for.
    const bool answered = endingSignal == 0 || endingSignal == SIGTSTP;
    // The six letters of "secret" without the newline. The text gathered up to this report also
    // holds whatever was echoed while the password was typed, so it can be searched for a leak.
    const QByteArray shown = answered ? readUntil(master, "read 6") : QByteArray();
    QVERIFY(ended());
    // Set directly after the successful wait, before any check that could return and run the
    // guard. If the wait timed out it stays false, and the guard kills the probe.
    reaped = true;
    if (answered) {
        // The shown text doubles as the failure message, so a failing run prints what the terminal
        // displayed.
        QVERIFY2(shown.contains("read 6") && !shown.contains("secret"), shown.constData());
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        // The probe has to die from the signal itself. Restoring the echo and then exiting with a
        // status of its own would not pass.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), endingSignal);
    }
    // Checked for all rows, after the probe is gone, through the descriptor this test kept open:
    // nothing the probe does later can still restore the echo.
    QVERIFY(echoes(terminal));
}

// Supplies a main() with a QCoreApplication, whose event loop run() and the waiting macros need,
// and without a display.
QTEST_GUILESS_MAIN(TestInstanceClient)
#include "test_instanceclient.moc"
