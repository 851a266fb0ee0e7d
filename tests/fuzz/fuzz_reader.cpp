// Feeds arbitrary byte streams, cut at arbitrary points, to the reply reader and the router.
// The first byte of each chunk header says where the next read ends.
#include "conversation/Protocol.h"
#include "conversation/ReplyReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TReplyReader reader;
    TStringList reply;
    TStringList read;
    size_t readsWithoutEnd = 0;
    while (size > 0) {
        const size_t cut = std::min<size_t>(size - 1, data[0]);
        std::string_view bytes(reinterpret_cast<const char*>(data + 1), cut);
        do {
            bytes.remove_prefix(reader.Read(bytes, read));
            reply.insert(reply.end(), read.begin(), read.end());
        } while (!bytes.empty());
        // A cut of zero stands for the quiet time passing.
        if (cut == 0) {
            reader.TakeHeldReady(read);
            reply.insert(reply.end(), read.begin(), read.end());
        }
        if (IsReplyComplete(reply, reader)) {
            // Route by every line, as typed commands would be, and run the recognisers.
            for (const std::string& line : reply) {
                (void)RouteReply(line);
                (void)ContainsError(line);
                (void)ContainsConnectedTo(line);
                TStringList fields;
                SplitText(':', line, fields);
                if (fields.empty())
                    __builtin_trap();
            }
            reply.clear();
        }
        if (++readsWithoutEnd > 1'000'000)
            break;
        data += cut + 1;
        size -= cut + 1;
    }
    for (const std::string& line : reply) {
        if (line.find('\n') != std::string::npos)
            __builtin_trap(); // a line never holds a line end
    }
    return 0;
}
