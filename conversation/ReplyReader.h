#pragma once

#include "Limits.h"
#include "common/Common.h"

#include <string>
#include <string_view>

// Cuts the bytes of each read into reply lines.
//
// A read that ends at a line end is cut as a whole: blanks and control characters are removed
// from both ends of its text, the text is split at LF, and every line after the first loses its
// leading blanks and tabs. A CR right before an LF is part of the line end and leaves the line;
// a CR anywhere else stays.
//
// TCP may cut a line anywhere, so the text after a read's last LF is an unfinished line: it is
// held, and the next read continues it, as if both had come in one read. A held text that is
// "READY" once trimmed may be the reply's last line sent without a line end, or the start of a
// longer line such as "READYNET": it ends as a line "READY" when the next bytes begin a new line
// (an LF before any other text), or when the caller finds that nothing followed it for a while
// (TakeHeldReady); text that follows it first continues the line.
//
// A "READY" taken without its line end swallows the blanks, control characters and line ends
// that follow it up to the next text, as a read holding both would have trimmed them.
//
// A reply is complete when its last line is exactly "READY" and no unfinished line is held:
// "READY" followed by more text does not end a reply.
class TReplyReader final
{
public:
    // An unfinished line longer than `maxUnfinished` is taken as a line of its own.
    explicit TReplyReader(size_t maxUnfinished = kMaxUnfinishedLine)
        : m_maxUnfinished(maxUnfinished)
    {}

    // The lines that this read completes replace the content of `lines` (possibly none). Gives
    // the number of bytes taken: all of them, except when a held "READY" ends at their start,
    // so that the reply it ends is handled before the rest is read.
    [[nodiscard]] size_t Read(std::string_view bytes, TStringList& lines);

    // A held "READY" waits to learn whether its line goes on.
    bool HoldsReady() const { return HeldIsReady(); }
    // Nothing has followed a held "READY": it becomes the line "READY" in `lines`. Otherwise
    // `lines` is emptied.
    void TakeHeldReady(TStringList& lines);

    // Nothing more will come (the peer has closed): what is held becomes a line of its own in
    // `lines`, a held "READY" the line "READY". Otherwise `lines` is emptied.
    void TakeHeld(TStringList& lines);

    // Text other than blanks and control characters is held that has not yet ended in a line end.
    bool HasUnfinishedLine() const { return !m_leadOpen; }
    size_t UnfinishedLength() const { return m_pending.size(); }

    // Forgets an unfinished line, when a new connection starts.
    void Reset();

private:
    // Adds to the unfinished line, looking only at the new bytes.
    void Hold(std::string_view bytes);
    // The unfinished line is "READY" with nothing but blanks and control characters around it.
    bool HeldIsReady() const;

    size_t m_maxUnfinished;
    std::string m_pending;
    // What is known of the held text, kept as bytes arrive so that no read looks at the held
    // text again: its leading blanks and control characters, whether they may go on, and
    // whether it can still be "READY".
    size_t m_pendingLead = 0;
    bool m_leadOpen = true;
    bool m_notReady = false;
    size_t m_checkedUpTo = 0;
    bool m_afterEarlyReady = false;
};

// The reply's last line is "READY" and the reader holds nothing more of it.
bool IsReplyComplete(const TStringList& replyLines, const TReplyReader& reader);
