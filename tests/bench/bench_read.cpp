// Prints the throughput of the read path (reassembly, trim, split, append, completion check) for
// a reply of 10 MB in 200,000 lines arriving in 64 KB reads, next to a plain memchr line split of
// the same bytes.
#include "BenchTools.h"
#include "conversation/ReplyReader.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The loop stops at the first size of 9,999,936 or more: 199,999 lines of 50 bytes make 9,999,950,
// and the closing READY line brings the reply to 9,999,956 bytes in 200,000 lines.
std::string makeReply()
{
    std::string text;
    text.reserve(10'200'000);
    int i = 0;
    while (text.size() < 10'000'000 - 64) {
        std::string line = "CINFO line " + std::to_string(i++) + ": ";
        // The text before the padding is at most 19 characters, so this only ever lengthens the
        // line.
        line.resize(49, 'x');
        text += line;
        text += '\n';
    }
    text += "READY\n";
    return text;
}

} // namespace

int main()
{
    const std::string reply = makeReply();
    constexpr size_t kRead = 64 * 1024;
    size_t lineCount = 0;
    const double readPath = BestOf(5, [&] {
        // Built anew in each run, so no partial line or earlier reply carries over.
        TReplyReader reader;
        TStringList replyLines;
        TStringList readLines;
        // 65,536 is not a multiple of 50, so most reads end inside a line, which the reader has to
        // join up.
        for (size_t at = 0; at < reply.size(); at += kRead) {
            std::string_view bytes = std::string_view(reply).substr(at, kRead);
            do {
                // Read returns how many bytes it took, which may be fewer than given; the loop
                // offers it the rest.
                bytes.remove_prefix(reader.Read(bytes, readLines));
                replyLines.insert(replyLines.end(), std::make_move_iterator(readLines.begin()),
                                  std::make_move_iterator(readLines.end()));
            } while (!bytes.empty());
            // Runs after each read on all lines so far, so its cost is part of the figure.
            if (IsReplyComplete(replyLines, reader))
                break;
        }
        lineCount = replyLines.size();
    });
    const double baseline = BestOf(5, [&] {
        std::vector<std::string> lines;
        const char* p = reply.data();
        const char* end = p + reply.size();
        // The reply ends in a line end, so no tail is left over; at the end the length is 0 and
        // memchr returns null.
        while (const char* hit = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
            lines.emplace_back(p, hit);
            p = hit + 1;
        }
    });
    const double mb = reply.size() / 1e6;
    std::printf("reply: %.1f MB, %zu lines, 64 KB reads\n", mb, lineCount);
    std::printf("read path:    %8.1f MB/s\n", mb / readPath);
    std::printf("memchr split: %8.1f MB/s\n", mb / baseline);
    // Times divide inversely to speeds: 0.02 s against a baseline of 0.01 s prints 0.50, half as
    // fast.
    std::printf("read path / memchr: %.2f\n", baseline / readPath);
    return 0;
}
