#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// The newest lines of an echo, at most a number of lines and of bytes: older lines give way, and
// a line longer than the whole byte bound keeps only its start.
class TEchoBuffer final
{
public:
    TEchoBuffer(size_t maxLines, size_t maxBytes) : m_maxLines(maxLines), m_maxBytes(maxBytes) {}

    // One or more lines, separated by LF.
    void Append(std::string_view text);
    void Clear();
    // The lines held, joined by LF; the buffer is then empty and gives its memory back.
    std::string Take();

    bool Empty() const { return m_lines.empty(); }
    size_t Lines() const { return m_lines.size(); }
    // The bytes of the lines held, without separators.
    size_t Bytes() const { return m_bytes; }

private:
    size_t m_maxLines;
    size_t m_maxBytes;
    std::deque<std::string> m_lines;
    size_t m_bytes = 0;
};
