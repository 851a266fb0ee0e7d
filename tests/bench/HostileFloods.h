#pragma once

// The floods of the hostile suite, shared by the test that bounds what they leave behind and
// the benchmark that prints how long the window's event loop waits under each.
#include <QByteArray>
#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <vector>

// A flood: a head, then `Count` times a body (random bytes of its size when `Random`), then a
// tail, handed out a piece at a time.
struct Flood
{
    QByteArray Head;
    QByteArray Body;
    int Count = 0;
    bool Random = false;
    QByteArray Tail;
};

inline std::function<QByteArray()> FloodPieces(const Flood& flood)
{
    // Random pieces are cut from one block, so that the server spends little time on them.
    QByteArray pool;
    if (flood.Random) {
        QRandomGenerator random(42);
        pool.resize(flood.Body.size() * 2);
        for (char& c : pool)
            c = static_cast<char>(random.bounded(256));
    }
    auto at = std::make_shared<int>(flood.Head.isEmpty() ? 0 : -1);
    return [flood, pool, at]() -> QByteArray {
        const int i = (*at)++;
        if (i < 0)
            return flood.Head;
        if (i < flood.Count) {
            if (!flood.Random)
                return flood.Body;
            return pool.mid((i * 7919) % flood.Body.size(), flood.Body.size());
        }
        return i == flood.Count ? flood.Tail : QByteArray();
    };
}

// A server that answers a command with a flood, or sends one unasked (`Command` empty).
struct HostileFlood
{
    const char* Name;
    QByteArray Command;
    Flood Bytes;
};

inline std::vector<HostileFlood> HostileFloods()
{
    const QByteArray piece(64 * 1024, 'x'); // sixteen to a MiB
    return {
        {"dial error line of 1 MiB, every redial",
         "DIAL:Office",
         {"ERROR ", piece, 16, false, "\nREADY\n"}},
        {"who list of 1 MiB", "WHO", {"ann", ":10.0.0.1", 116508, false, "\nREADY\n"}},
        {"version line of 1 MiB", "VERSION", {"v", piece, 16, false, "\nREADY\n"}},
        {"history of 1,000 lines of 16 KiB",
         "HISTORY",
         {"History\n", QByteArray(16 * 1024 - 1, 'h') + '\n', 1000, false, "END\nREADY\n"}},
        {"licence of 1 MiB in short lines",
         "LICENSE",
         {"Licence\n", "clause\n", 150000, false, "READY\n"}},
        {"2 MiB of one-letter lines",
         "HISTORY",
         {"History\n", QByteArray(32 * 1024, 'x').replace("x", "x\n"), 32, false, "END\nREADY\n"}},
        {"20 MiB of random bytes, unasked",
         {},
         {{}, QByteArray(64 * 1024, 0), 320, true, "\nREADY\n"}},
    };
}

// 50 MB of 500-byte lines in answer to "HISTORY".
inline Flood FiftyMegabyteHistory()
{
    QByteArray lines;
    for (int i = 0; i < 128; ++i)
        lines += QByteArray(499, 'x') + '\n';
    return {"History\n", lines, int(50 * 1024 * 1024 / lines.size()) + 1, false, "END\nREADY\n"};
}
