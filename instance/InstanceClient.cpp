/*
 * Sends one command to the running instance as a line of JSON over a local socket and prints what
 * comes back, a JSON object per line, until one carries an exit status or the connection ends.
 * RunInstanceCommand drives this: it looks the command up in the table, builds the request from
 * that entry, then reads answers that may hold "exit", "password", "out", "err" or "status". A
 * status passes through one of three formatters, chosen by the call and the command. Text from the
 * instance is escaped on its way to the terminal.
 */
#include "InstanceClient.h"

#include "common/BudgetStatus.h"
#include "common/LogText.h"
#include "common/Text.h"
#include "instance/SingleInstance.h"
#include "platform/LocalSocket.h"
#include "platform/Memory.h"
#include "platform/Terminal.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>

namespace {

// An answer line longer than this is not one the instance sends.
constexpr qint64 kMaxLine = 1024 * 1024;

// A missing value or one that is no string gives empty text, so a formatter needs no check of its
// own.
QString plain(const QJsonValue& value)
{
    return EscapedText(value.toString());
}

QString locksText(const QJsonObject& status)
{
    // A status without "locks" gives an empty object here: both flags then read as false and the
    // text is "none". With both set it is "dial, hang-up".
    const QJsonObject locks = status.value(QLatin1String("locks")).toObject();
    QStringList held;
    if (locks.value(QLatin1String("dial")).toBool())
        held << QStringLiteral("dial");
    if (locks.value(QLatin1String("hangUp")).toBool())
        held << QStringLiteral("hang-up");
    return held.isEmpty() ? QStringLiteral("none") : held.join(QStringLiteral(", "));
}

QByteArray request(const TInstanceCommandInfo& command, const TInstanceCall& call)
{
    // The name is a string_view, which promises no terminating zero, so its size is passed along.
    QJsonObject body{{QStringLiteral("command"),
                      QString::fromLatin1(command.Name.data(), qsizetype(command.Name.size()))}};
    if (command.TakesName)
        body.insert(QStringLiteral("name"), QString::fromStdString(call.DialName));
    if (command.Serve == TServe::Show && call.DebugPage)
        body.insert(QStringLiteral("debug"), true);
    // Someone at a terminal can be asked for a password the login needs.
    if (command.MayAsk && InputIsTerminal())
        body.insert(QStringLiteral("interactive"), true);
    // The newline ends the request: the instance reads nothing until a whole line is there.
    // Compact JSON holds no raw newline, so one object is one line.
    return QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n';
}

// Asks for a password on the terminal without echo, as other command-line tools ask; nothing
// when the input ends.
std::optional<std::string> readPassword(std::FILE* err, const QJsonObject& question)
{
    // The question goes to `err`, so that `out` carries only the command's own output.
    PrintText(err, QCoreApplication::translate("CommandLine", "Password for %1 on %2: ")
                       .arg(plain(question.value(QLatin1String("user"))),
                            plain(question.value(QLatin1String("server")))));
    std::optional<std::string> typed = ReadHiddenLine(4096);
    // The Enter that ended the input was not echoed, so the cursor still stands behind the
    // question.
    std::fputc('\n', err);
    return typed;
}

} // namespace

QString StatusLines(const QJsonObject& status)
{
    QString lines;
    // An unknown value keeps its line with nothing after the colon, so these five lines stay in
    // place for a reader that counts them.
    for (const char* key : {"server", "link", "connection", "speed", "online"})
        lines += QLatin1String(key) + QLatin1String(": ") +
                 plain(status.value(QLatin1String(key))) + QLatin1Char('\n');
    return lines + QStringLiteral("locks: ") + locksText(status) + QLatin1Char('\n') +
           BudgetStatusLine(status);
}

QString StatusLine(const QJsonObject& status)
{
    // The link's word comes first even when empty; the other parts are left out when empty. "up",
    // "Home", no speed and "00:05:00" give "up | Home | 00:05:00".
    QStringList parts{plain(status.value(QLatin1String("link")))};
    for (const char* key : {"connection", "speed", "online"}) {
        const QString part = plain(status.value(QLatin1String(key)));
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" | ")) + QLatin1Char('\n');
}

QByteArray StatusJson(const QJsonObject& status)
{
    // Escaped after it is serialised: a backslash put into a value beforehand would be doubled by
    // toJson.
    return JsonEscapedText(QJsonDocument(status).toJson(QJsonDocument::Compact));
}

int RunInstanceCommand(const TInstanceCall& call, std::FILE* out, std::FILE* err,
                       const TInstanceFolders& folders)
{
    const TInstanceCommandInfo* command = InstanceCommandInfo(call.Command);
    // TInstanceCommand::None has no entry, so it ends here with 2, before a connection is tried.
    if (!command)
        return 2;
    // A status-bar module that closes the pipe ends `--watch`; that is no failure.
    std::signal(SIGPIPE, SIG_IGN);
    TLocalSocket socket;
    if (!TSingleInstance::ConnectToRunning(socket, folders)) {
        PrintText(err, QCoreApplication::translate("CommandLine", "Ostrel is not running.\n"));
        return 1;
    }
    socket.write(request(*command, call));
    const bool watching = command->Serve == TServe::Watch;
    // A bar redraws at every line: a watch prints one only when what it prints has changed.
    QString printed;
    while (true) {
        // Takes every complete line before the connection's state is looked at below. A line that
        // is not a JSON object becomes an empty one, matches no key and is passed over.
        while (socket.canReadLine()) {
            const QJsonObject answer = QJsonDocument::fromJson(socket.readLine(kMaxLine)).object();
            // Looked at first: the exit status ends the run, and nothing after it is read. One
            // that is no number counts as 1.
            if (answer.contains(QLatin1String("exit")))
                return answer.value(QLatin1String("exit")).toInt(1);
            if (answer.value(QLatin1String("password")).isObject()) {
                std::optional<std::string> typed =
                    readPassword(err, answer.value(QLatin1String("password")).toObject());
                QJsonObject reply;
                // Null tells the instance that the input ended without a password; an empty string
                // is still a typed one.
                reply.insert(QStringLiteral("password"),
                             typed ? QJsonValue(QString::fromStdString(*typed)) : QJsonValue());
                QByteArray line = QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
                socket.write(line);
                socket.flush();
                line.fill('\0');
                if (typed)
                    WipeText(*typed);
            }
            if (answer.contains(QLatin1String("out")))
                PrintText(out, EscapedLines(answer.value(QLatin1String("out")).toString()) +
                                   QLatin1Char('\n'));
            if (answer.contains(QLatin1String("err")))
                PrintText(err, EscapedLines(answer.value(QLatin1String("err")).toString()) +
                                   QLatin1Char('\n'));
            if (answer.contains(QLatin1String("status"))) {
                const QJsonObject status = answer.value(QLatin1String("status")).toObject();
                // JSON goes before the watch's own form: with both asked for, each change is
                // printed as one JSON object on a line.
                const QString text = call.Json
                                         ? QString::fromUtf8(StatusJson(status)) + QLatin1Char('\n')
                                     : watching ? StatusLine(status)
                                                : StatusLines(status);
                // The printed text is compared, not the status: a lock that changes sends a new
                // status, yet StatusLine shows no locks, so its line would only be repeated.
                if (watching && text == printed)
                    continue;
                printed = text;
                if (!PrintText(out, text))
                    return 0; // the reader has gone
            }
        }
        // The complete lines are gone by now, so what is left is the start of one unfinished line;
        // past 1 MiB it is given up as if the connection had ended.
        if (socket.bytesAvailable() > kMaxLine || socket.state() != TLocalSocket::ConnectedState)
            break;
        // Returns at new bytes or at the end of the connection; what came before the end is
        // still read above.
        socket.waitForReadyRead(-1);
    }
    // The instance ended: the normal end of a watch.
    if (watching)
        return 0;
    // A command that was answered has returned inside the loop at its "exit" line, so only a
    // connection that ended before that line gets here.
    PrintText(err,
              QCoreApplication::translate("CommandLine", "Ostrel ended before it answered.\n"));
    return 1;
}
