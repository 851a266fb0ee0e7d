// Feeds arbitrary bytes to the single-instance socket as a client would: cut into a few writes,
// the client then leaving at once or waiting for the answer. The link's command handler answers
// as in the running program, on a link whose socket is a stand-in that never connects. Checked:
// every answer is lines of JSON objects, the last one {"exit": N} when the request ended; a
// client that has gone is no longer counted; nothing is sent to a server.
#include "FuzzFolder.h"
#include "conversation/LinkClient.h"
#include "instance/LinkCommands.h"
#include "instance/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

namespace {

[[noreturn]] void fail()
{
    std::abort();
}

struct NoServer final : ILinkTransport
{
    bool IsOpen() const override { return false; }
    void Send(const std::string&) override { fail(); }
    void Open() override {}
    void Close() override {}
    bool ClosedByPeer() const override { return false; }
};

struct Served
{
    NoServer Transport;
    LinkClient Link;
    TSingleInstance Instance;
    TLinkCommands Commands;
    QString Path;

    explicit Served(const TInstanceFolders& folders)
        : Instance(folders, 1000), Commands(Link, Instance)
    {
        Link.setTransport(&Transport);
        // A client that stops short of a whole request is dropped soon, not after seconds.
        Instance.SetRequestWaitMs(20);
        if (Instance.Claim() != TSingleInstance::TClaim::First)
            fail();
        Path = Instance.ServerPaths().value(0);
        if (Path.isEmpty())
            fail();
    }
};

Served* served = nullptr;

// Runs the event loop until `done` holds or the time is up.
template <typename Done>
bool turnUntil(Done done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    const std::string folder = FuzzFolder() + "/instance";
    ::mkdir(folder.c_str(), 0700);
    static Served instance(TInstanceFolders{{folder}, {}});
    served = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    {
        QLocalSocket client;
        client.connectToServer(served->Path);
        if (!client.waitForConnected(2000))
            fail();
        // Up to four writes, cut where the input says.
        const int writes = 1 + flags % 4;
        qsizetype at = 0;
        for (int i = 0; i < writes && at < bytes.size(); ++i) {
            const qsizetype piece =
                i + 1 == writes ? bytes.size() - at : (bytes.size() - at) / (writes - i);
            client.write(bytes.mid(at, piece));
            client.flush();
            at += piece;
            QCoreApplication::processEvents();
        }
        QByteArray answer;
        // A whole request is answered at once; one cut short is only ever dropped.
        if ((flags & 0x10) && bytes.contains('\n')) {
            // Waits for the answer's end, a while at most (a watch never ends by itself).
            turnUntil(
                [&] {
                    answer += client.readAll();
                    return client.state() != QLocalSocket::ConnectedState ||
                           answer.contains("\"exit\"");
                },
                100);
            answer += client.readAll();
        }
        // A line that the wait's end (or a client too slow to read) cut short is not judged.
        const qsizetype judged = answer.lastIndexOf('\n') + 1;
        bool exited = false;
        for (const QByteArray& line : answer.first(judged).split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonDocument message = QJsonDocument::fromJson(line);
            // Objects, and nothing after the exit code.
            if (!message.isObject() || exited)
                fail();
            const QJsonValue exitCode = message.object().value(QStringLiteral("exit"));
            exited = !exitCode.isUndefined();
            if (exited && !exitCode.isDouble())
                fail();
        }
    }
    // The client has gone: its connection is let go.
    if (!turnUntil([] { return served->Instance.Clients() == 0; }, 5000))
        fail();
    return 0;
}
