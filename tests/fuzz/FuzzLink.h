#pragma once

// What the targets that drive a link share: the fuzzer's bytes taken as operations and their
// arguments, a connection that the input opens and closes, and the printed status checked.
#include "PrintedText.h"
#include "conversation/LinkClient.h"
#include "instance/InstanceClient.h"
#include "instance/LinkCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The fuzzer's bytes, read one operation at a time.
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

// The link's connection as the input has it: an attempt waits until the input lets it succeed
// or fail, whatever is sent is taken, and a close is the disconnect at once, as the socket
// makes it.
class FuzzTransport final : public ILinkTransport
{
public:
    explicit FuzzTransport(LinkClient& link) : m_link(link) {}

    bool IsOpen() const override { return m_open; }
    void Send(const std::string&) override {}
    void Open() override
    {
        m_attempting = true;
        ++Opened;
    }
    // As the socket's: an attempt under way goes on.
    void Close() override
    {
        if (!m_open)
            return;
        m_open = false;
        m_link.Socket1Disconnect();
    }
    bool ClosedByPeer() const override { return m_peerClosed; }

    bool Attempting() const { return m_attempting; }
    // The attempt under way succeeds or is refused.
    void Connected()
    {
        if (!m_attempting)
            return;
        m_attempting = false;
        m_open = true;
        m_link.Socket1Connect();
    }
    void Refused()
    {
        if (!m_attempting)
            return;
        m_attempting = false;
        int code = 10061;
        m_link.Socket1Error(code);
    }
    // The server goes.
    void PeerClosed()
    {
        if (!m_open)
            return;
        m_open = false;
        m_peerClosed = true;
        m_link.Socket1Disconnect();
        m_peerClosed = false;
    }

    // Attempts started, all told.
    int Opened = 0;

private:
    LinkClient& m_link;
    bool m_open = false;
    bool m_attempting = false;
    bool m_peerClosed = false;
};

// The link's status as the command line prints it (text, the watch line, JSON) and as the
// session bus hands out its strings: nothing that the one escaping rule escapes leaves raw, no
// line break is added, nothing is cut inside a character, and the JSON form keeps the server's
// text.
inline void CheckStatus(const LinkClient& link)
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
