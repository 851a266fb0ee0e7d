// Prints the time per MB of the whole read handling (reading, echo on the Debug page, log,
// status panel, reply handling) for a reply of 100,000 lines in 64 KB reads while the Debug
// page shows, next to the bare read path on the same bytes.
#include "BenchTools.h"
#include "app/Dialer1.h"
#include "conversation/ReplyReader.h"
#include "ui/Application.h"
#include "ui/SecondaryWindows.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

std::string makeReply()
{
    std::string text = "History\n";
    for (int i = 0; i < 100'000; ++i)
        text += "2026-12-17T01:02:03 dial of Office ISDN number " + std::to_string(i) + "\n";
    text += "END\nREADY\n";
    return text;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const HeadlessFolders headless;
    QApplication app(argc, argv);
    BenchWindow window({QStringLiteral("/debug")});
    TfrmMain& form = window.Form;
    form.show();

    const std::string reply = makeReply();
    constexpr size_t kRead = 64 * 1024;

    // The full handling: a typed command whose reply is echoed, logged and routed.
    form.Link().sendCommand("HISTORY");
    auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < reply.size(); at += kRead)
        form.Link().HandleReceived(std::string_view(reply).substr(at, kRead));
    // Reads are handled a slice per turn of the event loop, up to the reply's end.
    while (form.Conversation().ReadPending())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double full = seconds(start);

    start = std::chrono::steady_clock::now();
    TReplyReader reader;
    TStringList lines;
    TStringList all;
    for (size_t at = 0; at < reply.size(); at += kRead) {
        std::string_view bytes = std::string_view(reply).substr(at, kRead);
        do {
            bytes.remove_prefix(reader.Read(bytes, lines));
            all.insert(all.end(), lines.begin(), lines.end());
        } while (!bytes.empty());
    }
    const double bare = seconds(start);

    const double mb = reply.size() / 1e6;
    std::printf("reply: %.1f MB, %zu lines, 64 KB reads, Debug page shown\n", mb, all.size());
    std::printf("whole read handling: %8.1f ms per MB\n", full * 1000 / mb);
    std::printf("bare read path:      %8.1f ms per MB\n", bare * 1000 / mb);
    std::printf("ratio: %.1f\n", full / bare);
    return 0;
}
