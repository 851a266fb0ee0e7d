#include "UsageRecorder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<TUsageOrigin, std::string_view>, 6> kOriginNames{{
    {TUsageOrigin::Window, "window"},
    {TUsageOrigin::Tray, "tray"},
    {TUsageOrigin::CommandLine, "command-line"},
    {TUsageOrigin::DBus, "dbus"},
    {TUsageOrigin::AutoDial, "auto-dial"},
    {TUsageOrigin::FoundUp, "found-up"},
}};

} // namespace

std::string_view UsageOriginName(TUsageOrigin origin)
{
    for (const auto& [value, name] : kOriginNames) {
        if (value == origin)
            return name;
    }
    return "found-up";
}

std::optional<TUsageOrigin> UsageOriginFromName(std::string_view name)
{
    for (const auto& [value, known] : kOriginNames) {
        if (known == name)
            return value;
    }
    return std::nullopt;
}

void TUsageRecorder::Observe(const TLinkObservation& seen, TUsageClock now)
{
    using TLink = TLinkObservation::TLink;
    if (seen.Link == TLink::Unknown) {
        ConnectionEnded();
        return;
    }
    if (seen.Link == TLink::Down) {
        // It went down since the last poll: at the latest now.
        if (m_open)
            End(SecondsAt(now, -1), false);
        return;
    }
    // A link up without a name is a server that has not said which one yet.
    if (seen.Connection.empty())
        return;
    if (m_open) {
        // Down and up again between two polls: a new name, another server, or the server's
        // time online starting again.
        const bool restarted = seen.OnlineSeconds >= 0 && m_lastOnline >= 0 &&
                               int64_t{seen.OnlineSeconds} + kRestartSlack < m_lastOnline;
        if (seen.Connection != m_open->Connection || seen.Server != m_open->Server || restarted)
            End(m_seenSeconds, true);
    }
    if (!m_open) {
        Begin(seen, now);
        return;
    }
    bool startMoved = false;
    if (m_lastOnline < 0 && seen.OnlineSeconds >= 0) {
        // The time online comes in a later reply than the link state: a link found up gets its
        // true start as soon as it is known.
        const int64_t online = std::min<int64_t>(seen.OnlineSeconds, kLongestFoundUp);
        const int64_t seconds = SecondsAt(now, -1);
        if (online > seconds) {
            const int64_t earlier = std::min(online - seconds, m_open->StartUtc);
            m_open->StartUtc -= earlier;
            m_baseSeconds += earlier;
            m_seenSeconds += earlier;
            startMoved = earlier > 0;
        }
    }
    m_seenSeconds = SecondsAt(now, seen.OnlineSeconds);
    if (seen.OnlineSeconds >= 0)
        m_lastOnline = seen.OnlineSeconds;
    m_open->Speed = seen.Speed;
    if (startMoved || m_seenSeconds - m_writtenSeconds >= kFlushSeconds) {
        m_open->EndUtc = m_open->StartUtc + m_seenSeconds;
        m_writtenSeconds = m_seenSeconds;
        m_sink.UpdateSession(*m_open);
    }
}

void TUsageRecorder::ConnectionEnded()
{
    if (m_open)
        End(m_seenSeconds, true);
}

void TUsageRecorder::Begin(const TLinkObservation& seen, TUsageClock now)
{
    TUsageSession session;
    // The server's time online gives the true start of a link that was up before we saw it.
    m_baseSeconds = std::clamp<int64_t>(seen.OnlineSeconds, 0, kLongestFoundUp);
    session.StartUtc = std::max<int64_t>(now.WallUtc - m_baseSeconds, 0);
    m_baseSeconds = now.WallUtc - session.StartUtc;
    session.EndUtc = now.WallUtc;
    session.EndAtLeast = true;
    session.Open = true;
    session.Connection = seen.Connection;
    session.Speed = seen.Speed;
    session.Server = seen.Server;
    session.Origin = seen.Origin;
    m_anchorMs = now.MonotonicMs;
    m_seenSeconds = m_baseSeconds;
    m_writtenSeconds = m_baseSeconds;
    m_lastOnline = seen.OnlineSeconds;
    session.Id = m_sink.BeginSession(session);
    m_open = std::move(session);
}

void TUsageRecorder::End(int64_t seconds, bool atLeast)
{
    TUsageSession session = std::move(*m_open);
    m_open.reset();
    session.EndUtc = session.StartUtc + seconds;
    session.EndAtLeast = atLeast;
    session.Open = false;
    m_sink.UpdateSession(session);
}

int64_t TUsageRecorder::SecondsAt(TUsageClock now, int onlineSeconds) const
{
    const int64_t elapsedMs = std::max<int64_t>(now.MonotonicMs - m_anchorMs, 0);
    int64_t seconds = m_baseSeconds + elapsedMs / 1000;
    // The server's count, never past the wall clock: its bytes are not to be trusted further.
    if (onlineSeconds >= 0 && m_open)
        seconds = std::max<int64_t>(
            seconds, std::min<int64_t>(onlineSeconds, now.WallUtc - m_open->StartUtc));
    return std::max(seconds, m_seenSeconds);
}
