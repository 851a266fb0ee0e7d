/*
 * Keeps the tail of an echo within a line bound and a byte bound. Append skips the front of a
 * large text, stores the remaining lines and drops the oldest until both bounds hold; Take joins
 * what is left and empties the buffer. `m_bytes` must follow each change to `m_lines`.
 */
#include "EchoBuffer.h"

void TEchoBuffer::Append(std::string_view text)
{
    // Lines that could not stay are skipped, counted from the end, so a flood is never copied.
    size_t start = 0;
    size_t lines = 0;
    for (size_t at = text.size(); at > 0;) {
        const size_t lineEnd = text.rfind('\n', at - 1);
        if (lineEnd == std::string_view::npos)
            break;
        // With two lines allowed, "a\nb\nc" is scanned back to the second LF from the end, and
        // copying starts at "b".
        if (++lines == m_maxLines || text.size() - (lineEnd + 1) > m_maxBytes) {
            start = lineEnd + 1;
            break;
        }
        at = lineEnd;
    }
    for (size_t at = start;;) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        const std::string_view line = text.substr(at, std::min(end - at, m_maxBytes));
        m_lines.emplace_back(line);
        m_bytes += line.size();
        if (last)
            break;
        at = end + 1;
    }
    // With a bound of 5 bytes, "abc" and "de" followed by "fg" make 7, so "abc" goes and 4 remain.
    while (m_lines.size() > m_maxLines || (m_bytes > m_maxBytes && m_lines.size() > 1)) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
    }
}

void TEchoBuffer::Clear()
{
    // Swapping with an empty deque releases the storage, which clear() need not do.
    std::deque<std::string>().swap(m_lines);
    m_bytes = 0;
}

std::string TEchoBuffer::Take()
{
    std::string text;
    text.reserve(m_bytes + m_lines.size());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_lines[i];
    }
    Clear();
    return text;
}
