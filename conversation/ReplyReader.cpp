#include "ReplyReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kReady = "READY";

// A CR right before an LF belongs to the line end; the read's last line lost its CR with the
// trim already. A CR anywhere else stays in its line.
void DropLineEndCRs(TStringList& lines)
{
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
}

} // namespace

size_t TReplyReader::Read(std::string_view bytes, TStringList& lines)
{
    const size_t whole = bytes.size();
    size_t lead = 0;
    while (lead < bytes.size() && IsBlankOrControl(bytes[lead]))
        ++lead;
    if (m_afterEarlyReady) {
        bytes.remove_prefix(lead);
        lead = 0;
        if (bytes.empty()) {
            lines.clear();
            return whole;
        }
        m_afterEarlyReady = false;
    }
    if (HeldIsReady()) {
        const std::string_view run = bytes.substr(0, lead);
        if (run.find('\n') != std::string_view::npos) {
            // A new line begins: the held "READY" was a line of its own.
            TakeHeldReady(lines);
            return whole - bytes.size() + lead;
        }
    }
    const void* hit = bytes.empty() ? nullptr : memrchr(bytes.data(), '\n', bytes.size());
    if (!hit) {
        if (m_pending.empty() && bytes.empty()) {
            SplitText('\n', std::string(), lines); // an empty read gives one empty line
            return whole;
        }
        // No line ends in this read: the text continues the held line.
        Hold(bytes);
        lines.clear();
        if (m_pending.size() > m_maxUnfinished) {
            lines.emplace_back(TrimControls(m_pending));
            Reset();
        }
        return whole;
    }

    const size_t lastLineEnd = static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
    std::string text;
    text.reserve(m_pending.size() + bytes.size());
    text.append(m_pending).append(bytes.substr(0, lastLineEnd + 1));
    Reset();
    Hold(bytes.substr(lastLineEnd + 1));
    if (m_leadOpen || m_pending.size() > m_maxUnfinished) {
        // The read ends at a line end (what follows it is trimmed away), or past the bound.
        text.append(m_pending);
        Reset();
    }
    SplitText('\n', std::string(TrimControls(text)), lines);
    DropLineEndCRs(lines);
    return whole;
}

void TReplyReader::TakeHeldReady(TStringList& lines)
{
    lines.clear();
    if (!HeldIsReady())
        return;
    lines.emplace_back(kReady);
    Reset();
    m_afterEarlyReady = true;
}

void TReplyReader::TakeHeld(TStringList& lines)
{
    if (HeldIsReady()) {
        TakeHeldReady(lines);
        return;
    }
    lines.clear();
    if (HasUnfinishedLine())
        lines.emplace_back(TrimControls(m_pending));
    Reset();
}

void TReplyReader::Hold(std::string_view bytes)
{
    m_pending.append(bytes);
    if (m_leadOpen) {
        while (m_pendingLead < m_pending.size() && IsBlankOrControl(m_pending[m_pendingLead]))
            ++m_pendingLead;
        m_leadOpen = m_pendingLead == m_pending.size();
    }
    if (m_leadOpen || m_notReady)
        return;
    const size_t body = m_pending.size() - m_pendingLead;
    const size_t compared = std::min(body, kReady.size());
    if (m_pending.compare(m_pendingLead, compared, kReady.data(), compared) != 0) {
        m_notReady = true;
        return;
    }
    for (size_t i = std::max(m_checkedUpTo, m_pendingLead + kReady.size()); i < m_pending.size();
         ++i) {
        if (!IsBlankOrControl(m_pending[i])) {
            m_notReady = true;
            return;
        }
    }
    m_checkedUpTo = m_pending.size();
}

bool TReplyReader::HeldIsReady() const
{
    return !m_leadOpen && !m_notReady && m_pending.size() - m_pendingLead >= kReady.size();
}

void TReplyReader::Reset()
{
    m_afterEarlyReady = false;
    m_pending.clear();
    m_pendingLead = 0;
    m_leadOpen = true;
    m_notReady = false;
    m_checkedUpTo = 0;
}

bool IsReplyComplete(const TStringList& replyLines, const TReplyReader& reader)
{
    return !reader.HasUnfinishedLine() && !replyLines.empty() && replyLines.back() == kReady;
}
