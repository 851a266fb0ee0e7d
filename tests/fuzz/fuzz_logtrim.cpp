// An activity log of arbitrary content and size, opened (and trimmed) and written to: opening
// keeps a tail of the old content that starts at the line the trim rule names, and the lines
// written after it end the log.
#include "FuzzFolder.h"
#include "platform/ActivityLog.h"

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string readFile(const std::string& path)
{
    std::string content;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        while (size_t got = std::fread(chunk, 1, sizeof chunk, file))
            content.append(chunk, got);
        std::fclose(file);
    }
    return content;
}

void writeFile(const std::string& path, const std::string& content)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
}

} // namespace

// Input: two bytes for the log's size in units of 8 bytes (up to 512 KiB), one byte for the
// number of lines written after the opening, then the bytes the old log repeats; the lines are
// pieces of those bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t logSize = (size_t{data[0]} << 8 | data[1]) * 8;
    const size_t lines = data[2] % 32;
    const std::string pattern(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string old;
    if (!pattern.empty()) {
        old.reserve(logSize);
        while (old.size() < logSize)
            old.append(pattern, 0, std::min(pattern.size(), logSize - old.size()));
    }
    const std::string path = FuzzFolder() + "/ostrel.log";
    writeFile(path, old);

    static const QDateTime moment(QDate(2026, 12, 17), QTime(1, 2, 3));
    TActivityLog log(path, [] { return moment; });
    log.Open();
    const std::string kept = readFile(path);
    // A tail of the old log from the start of a line, its last line ended if it was not.
    std::string tail = kept;
    if (!old.empty() && old.back() != '\n' && tail.size() >= 2 &&
        tail.compare(tail.size() - 2, 2, "\r\n") == 0)
        tail.resize(tail.size() - 2);
    if (tail.size() > old.size() || old.compare(old.size() - tail.size(), tail.size(), tail) != 0)
        std::abort();
    const size_t start = old.size() - tail.size();
    if (start > 0 && old[start - 1] != '\n')
        std::abort();
    // A log past its limit keeps what follows the last line end before the middle unit.
    const auto unit = static_cast<size_t>(TActivityLog::kUnit);
    const auto limit = static_cast<size_t>(TActivityLog::kLimitUnits) * unit;
    if (old.size() / unit > static_cast<size_t>(TActivityLog::kLimitUnits)) {
        const size_t boundary = (old.size() / unit / 2 - 1) * unit;
        const size_t lineEnd = old.rfind('\n', boundary - 1);
        if (start != (lineEnd == std::string::npos ? 0 : lineEnd + 1))
            std::abort();
    } else if (start != 0) {
        std::abort();
    }

    size_t written = 0;
    for (size_t i = 0; i < lines; ++i) {
        const size_t from = pattern.empty() ? 0 : (i * 7919) % pattern.size();
        const std::string message = pattern.substr(from, i * 131 % 4096);
        log.Write(message);
        written += message.size();
    }
    log.Close();
    const std::string after = readFile(path);
    // The lines written are at the end, each stamped and ended; the log stays bounded.
    if (lines > 0 && (after.size() < 2 || after.compare(after.size() - 2, 2, "\r\n") != 0))
        std::abort();
    if (after.size() > kept.size() + 4 * written + lines * 64 && after.size() > 2 * limit)
        std::abort();
    return 0;
}
