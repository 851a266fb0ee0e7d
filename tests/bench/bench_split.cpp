// Prints how long SplitText takes on a 10 MB text with 500,000 line ends, next to a plain memchr
// split of the same text.
#include "BenchTools.h"
#include "common/Common.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string makeText()
{
    std::string text;
    text.reserve(10'000'000);
    // 500,000 pieces of 20 bytes: 10 MB.
    for (int i = 0; i < 500'000; ++i) {
        std::string piece = "  piece " + std::to_string(i);
        piece.resize(19, 'x');
        text += piece;
        text += '\n';
    }
    return text;
}

} // namespace

int main()
{
    const std::string text = makeText();
    TStringList list;
    const double split = BestOf(5, [&] { SplitText('\n', text, list); });
    std::vector<std::string> plain;
    const double baseline = BestOf(5, [&] {
        plain.clear();
        const char* p = text.data();
        const char* end = p + text.size();
        while (const char* hit = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
            plain.emplace_back(p, hit);
            p = hit + 1;
        }
        plain.emplace_back(p, end);
    });
    std::printf("text: %zu bytes, %zu pieces\n", text.size(), list.size());
    std::printf("SplitText:   %8.2f ms\n", split * 1000);
    std::printf("memchr split: %8.2f ms\n", baseline * 1000);
    std::printf("ratio: %.2f\n", split / baseline);
    return 0;
}
