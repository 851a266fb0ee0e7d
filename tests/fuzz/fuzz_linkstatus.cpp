// A link logged in to a server whose replies are arbitrary bytes, cut into arbitrary reads, with
// poll ticks and turns of the event loop between them; after each step its status is printed as
// the command line prints it (text, the watch line, JSON) and as the session bus hands out its
// strings. Checked: no character that the one escaping rule escapes leaves raw, no line break is
// added, nothing is cut inside a character, and the JSON form keeps the server's text.
#include "PrintedText.h"
#include "conversation/LinkClient.h"
#include "instance/InstanceClient.h"
#include "instance/LinkCommands.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

struct Input
{
    const uint8_t* Data;
    size_t Size;

    bool Empty() const { return Size == 0; }
    uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    std::string_view Bytes(size_t count)
    {
        count = std::min(count, Size);
        const std::string_view bytes(reinterpret_cast<const char*>(Data), count);
        Data += count;
        Size -= count;
        return bytes;
    }
};

// A connection that always succeeds and takes whatever is sent.
struct Transport final : ILinkTransport
{
    bool IsOpen() const override { return Open_; }
    void Send(const std::string&) override {}
    void Open() override { Attempting = true; }
    void Close() override {}
    bool ClosedByPeer() const override { return false; }
    bool Open_ = false;
    bool Attempting = false;
};

void checkStatus(const LinkClient& link)
{
    const QJsonObject status = LinkStatus(link.snapshot());
    const QString lines = StatusLines(status);
    CheckPrinted(lines, true);
    if (lines.count(QLatin1Char('\n')) != 6)
        PrintFailure("the status is not six lines", lines);
    const QString line = StatusLine(status);
    CheckPrinted(line, true);
    if (line.count(QLatin1Char('\n')) != 1)
        PrintFailure("the watch line is not one line", line);
    const QByteArray json = StatusJson(status);
    CheckPrinted(QString::fromUtf8(json), false);
    const QJsonObject read = QJsonDocument::fromJson(json).object();
    if (read.keys() != status.keys())
        PrintFailure("the JSON form changed the status", QString::fromUtf8(json));
    for (const char* key : {"server", "link", "connection", "speed", "online"}) {
        const QString text = status.value(QLatin1String(key)).toString();
        if (!SameJsonText(text, read.value(QLatin1String(key)).toString()))
            PrintFailure("the JSON form changed a value", QString::fromUtf8(json));
        // The session bus's strings.
        CheckEscaped(text, EscapedText(text));
    }
    for (const QString& name : link.connections())
        CheckEscaped(name, EscapedText(name));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    Transport transport;
    LinkClient link;
    LinkClient::Options options;
    options.Server = "127.0.0.1";
    options.PortText = "1";
    link.setOptions(options);
    link.setTransport(&transport);
    link.connectToServer();
    if (!transport.Attempting)
        return 0;
    transport.Open_ = true;
    link.Socket1Connect();
    while (!in.Empty()) {
        switch (in.Byte() % 4) {
        case 0: // a read of up to 255 bytes
            link.HandleReceived(in.Bytes(in.Byte()));
            break;
        case 1: // a poll tick
            if (link.pollTimer()->isActive())
                link.Timer1Timer();
            break;
        case 2: // the event loop turns
            link.Conversation().EventLoopTurned();
            break;
        case 3: // a held "READY" has waited its quiet time, what is left is read
            link.Conversation().QuietTimeElapsed();
            link.Conversation().FinishReads();
            break;
        }
        checkStatus(link);
    }
    transport.Open_ = false;
    link.Shutdown();
    return 0;
}
