#pragma once

#include <QDateTime>

#include <functional>
#include <string>

// The time-stamped activity log. It trims itself to its newer half when it is opened at 801 or
// more units of 128 bytes, and passes its lines through a write buffer. File errors throw
// EInOutError with the system's error number.
class TActivityLog final
{
public:
    using Clock = std::function<QDateTime()>;

    explicit TActivityLog(std::string path, Clock clock = &QDateTime::currentDateTime);
    ~TActivityLog();
    TActivityLog(const TActivityLog&) = delete;
    TActivityLog& operator=(const TActivityLog&) = delete;

    // Logging off: the file is never created, written or closed.
    void SetNoLog(bool noLog) { m_noLog = noLog; }
    bool NoLog() const { return m_noLog; }

    // Opens the log for appending, creating it owner-only, and trims it when it has grown past
    // the limit.
    void Open();
    // Appends one line, opening the log first when it is not open.
    void Write(const std::string& message);
    // Closes the log; a failure is ignored and the log counts as closed all the same.
    void Close();
    // Hands the buffered lines to the file.
    void Flush();

    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    std::string OldPath() const;

    // The line prefix for a moment: the locale's short date, a blank and its long time (both
    // left out at exactly midnight), then " - ".
    static std::string Stamp(const QDateTime& moment);

    static constexpr long long kUnit = 128;
    static constexpr long long kLimitUnits = 800;
    static constexpr size_t kBufferSize = 4096;

private:
    void Trim();
    void WriteOut(const char* data, size_t size);

    std::string m_path;
    Clock m_clock;
    bool m_noLog = false;
    bool m_open = false;
    int m_fd = -1;
    std::string m_buffer;
    std::string m_stamp;
    qint64 m_stampSecond = 0;
};
