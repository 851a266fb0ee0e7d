#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Who began a link session.
enum class TUsageOrigin
{
    Window,
    Tray,
    CommandLine,
    DBus,
    AutoDial,
    FoundUp, // up when Ostrel first saw it, or dialled by someone else
};

// The origin as the database, the CSV and the JSON write it; nothing for an unknown word.
std::string_view UsageOriginName(TUsageOrigin origin);
std::optional<TUsageOrigin> UsageOriginFromName(std::string_view name);

// One link session. Times are seconds since the epoch, UTC.
struct TUsageSession
{
    int64_t Id = 0; // the database's row; 0 before it is stored
    int64_t StartUtc = 0;
    int64_t EndUtc = 0;
    // The end is the last time the link was seen up, not the time it went down: the connection
    // to the server or Ostrel ended first.
    bool EndAtLeast = false;
    // Still going: its end is brought forward while the link stays up.
    bool Open = false;
    std::string Connection; // the server's bytes
    std::string Speed;
    std::string Server; // "host:port"
    TUsageOrigin Origin = TUsageOrigin::FoundUp;

    int64_t Seconds() const { return EndUtc > StartUtc ? EndUtc - StartUtc : 0; }
    bool operator==(const TUsageSession&) const = default;
};
