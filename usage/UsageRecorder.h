#pragma once

#include "UsageRecord.h"

#include <cstdint>
#include <optional>
#include <string>

// What one poll of the link showed.
struct TLinkObservation
{
    enum class TLink
    {
        Unknown, // no state known: not connected to the server, or no answer yet
        Up,
        Down,
    };
    TLink Link = TLink::Unknown;
    std::string Connection; // the server's bytes
    std::string Speed;
    int OnlineSeconds = -1;                      // the server's time online; -1 when not known
    std::string Server;                          // "host:port"
    TUsageOrigin Origin = TUsageOrigin::FoundUp; // who began it, should this begin a session
};

// The two clocks at one moment: the wall clock for the record, and a monotonic clock (in
// milliseconds) for durations, so that setting the clock never stretches or shrinks a session.
struct TUsageClock
{
    int64_t WallUtc = 0;
    int64_t MonotonicMs = 0;
};

// Where the recorder's sessions go: the database, or a test's list.
class IUsageSink
{
public:
    virtual ~IUsageSink() = default;
    // A session begins; returns its id (0 when it could not be stored).
    virtual int64_t BeginSession(const TUsageSession& session) = 0;
    // The session's end (and speed) as they are now; Open false when it has ended.
    virtual void UpdateSession(const TUsageSession& session) = 0;
};

// Turns the link's observations into sessions. Pure: no clock, no database of its own; the
// caller gives the time of each observation.
class TUsageRecorder final
{
public:
    // How often the end of an open session is written while the link stays up: a crash or a
    // power cut loses at most this much of it.
    static constexpr int64_t kFlushSeconds = 60;
    // A time online this much smaller than the last one is a new link of the same name.
    static constexpr int64_t kRestartSlack = 5;
    // The longest time online taken from the server for a link found up: a year and a bit.
    static constexpr int64_t kLongestFoundUp = 400 * 86400;

    explicit TUsageRecorder(IUsageSink& sink) : m_sink(sink) {}
    TUsageRecorder(const TUsageRecorder&) = delete;
    TUsageRecorder& operator=(const TUsageRecorder&) = delete;

    void Observe(const TLinkObservation& seen, TUsageClock now);
    // The connection to the server ended, or Ostrel exits: the open session ends where it was
    // last seen up, as "at least".
    void ConnectionEnded();
    void Exiting() { ConnectionEnded(); }

    // The session going on, if any.
    const std::optional<TUsageSession>& Current() const { return m_open; }
    // Its length at the last poll that saw it up (its stored end may lag by up to a minute).
    int64_t SeenSeconds() const { return m_open ? m_seenSeconds : 0; }

private:
    void Begin(const TLinkObservation& seen, TUsageClock now);
    void End(int64_t seconds, bool atLeast);
    // The open session's length at `now`: its length when first seen plus the time since by
    // the monotonic clock, or the server's time online when that is longer (a suspend stops
    // the monotonic clock); never less than it was.
    int64_t SecondsAt(TUsageClock now, int onlineSeconds) const;

    IUsageSink& m_sink;
    std::optional<TUsageSession> m_open;
    int64_t m_baseSeconds = 0; // its length when first seen
    int64_t m_anchorMs = 0;    // the monotonic clock then
    int64_t m_seenSeconds = 0; // its length at the last poll that saw it up
    int64_t m_writtenSeconds = 0;
    int m_lastOnline = -1;
};
