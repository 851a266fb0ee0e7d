// Feeds the command-line client's printing (`ostrel --status`, `--watch`, their `--json` forms
// and the text of a box) with a status whose texts are arbitrary bytes, decoded as the link
// decodes the server's text, and with arbitrary JSON as the instance could send it. Checked: no
// character that the one escaping rule escapes is printed raw, no line break is added, nothing is
// cut inside a character, and the JSON form means what it was given.
#include "PrintedText.h"
#include "common/LogText.h"
#include "common/Text.h"
#include "instance/InstanceClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

constexpr const char* kTexts[] = {"server", "link", "connection", "speed", "online"};

void checkStatus(const QJsonObject& status)
{
    const QString lines = StatusLines(status);
    CheckPrinted(lines, true);
    if (lines.count(QLatin1Char('\n')) != 6 || !lines.endsWith(QLatin1Char('\n')))
        PrintFailure("the status is not six lines", lines);
    const QString line = StatusLine(status);
    CheckPrinted(line, true);
    if (line.count(QLatin1Char('\n')) != 1 || !line.endsWith(QLatin1Char('\n')))
        PrintFailure("the watch line is not one line", line);
    const QByteArray json = StatusJson(status);
    CheckPrinted(QString::fromUtf8(json), false);
    const QJsonObject read = QJsonDocument::fromJson(json).object();
    // What the printed form must mean is what Qt's own form of the status means: an object read
    // from odd JSON may hold a value that Qt writes other than its text reads (a "\u0000" under
    // a key with a byte order mark before it).
    const QJsonObject meant =
        QJsonDocument::fromJson(QJsonDocument(status).toJson(QJsonDocument::Compact)).object();
    for (const char* key : kTexts) {
        const QString text = meant.value(QLatin1String(key)).toString();
        if (!SameJsonText(text, read.value(QLatin1String(key)).toString()))
            PrintFailure("the JSON form changed a value",
                         QLatin1String(key) + QLatin1String(": ") + text + QLatin1String(" -> ") +
                             read.value(QLatin1String(key)).toString());
        CheckEscaped(text, EscapedText(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The texts as the link holds them: pieces of the input, cut at the byte 0x01.
    QJsonObject status;
    size_t at = 0;
    for (const char* key : kTexts) {
        const size_t end = std::min(input.find('\x01', at), input.size());
        status.insert(QLatin1String(key), ToQ(input.substr(at, end - at)));
        at = std::min(end + 1, input.size());
    }
    checkStatus(status);
    // A box's text, whatever its line breaks.
    const QString box = ToQ(input);
    const QString printed = EscapedLines(box);
    CheckPrinted(printed, true);
    QString flat = box;
    flat.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (printed.count(QLatin1Char('\n')) != flat.count(QLatin1Char('\n')))
        PrintFailure("a box's lines changed", printed);
    // What an instance could send, as it is read.
    const QJsonDocument sent =
        QJsonDocument::fromJson(QByteArray(input.data(), qsizetype(input.size())));
    if (sent.isObject())
        checkStatus(sent.object());
    return 0;
}
