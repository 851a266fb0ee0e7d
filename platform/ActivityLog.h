#pragma once

#include "common/LogText.h"

#include <QDateTime>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

// The time-stamped activity log, one line per entry, each in the file as soon as it is written.
// It trims itself to its newer half whenever it holds 801 or more units of 128 bytes: when it is
// opened, and after a line takes it there. A failure to open it throws EInOutError with the
// system's error number, the log's path and the system's reason; a line that cannot be written is
// lost and reported once.
class TActivityLog final
{
public:
    using Clock = std::function<QDateTime()>;
    // Told the system's error number of a line that could not be written.
    using FailureReport = std::function<void(int errorCode)>;

    explicit TActivityLog(std::string path, Clock clock = &QDateTime::currentDateTime);
    ~TActivityLog();
    TActivityLog(const TActivityLog&) = delete;
    TActivityLog& operator=(const TActivityLog&) = delete;

    // Logging off: the file is never created, written or closed.
    void SetNoLog(bool noLog) { m_noLog = noLog; }
    bool NoLog() const { return m_noLog; }

    // Called for the first line after an opening that cannot be written (a full disk, say); the
    // log goes on, and later failures are not reported again until the log is next opened.
    void SetFailureReport(FailureReport report) { m_report = std::move(report); }

    // Opens the log for appending, creating it owner-only, and trims it when it has grown past
    // the limit. The folder must be the user's own and writable by no one else, the log may not
    // be a symbolic link, and a log that another writer holds is refused (EWOULDBLOCK).
    void Open();
    // Appends one line, opening the log first when it is not open. The message is escaped and
    // cut as LogMessageText says, so that a line stays one entry whatever the message holds.
    void Write(const std::string& message);
    // Appends one line per message, `prefix` before each, as that many calls of Write would, but
    // in as few writes to the file as the trim rule allows: a flood of short lines costs the
    // system a call per batch, not two per line.
    void WriteLines(std::string_view prefix, std::span<const std::string> messages);
    // Closes the log; a failure is ignored and the log counts as closed all the same.
    void Close();

    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    std::string OldPath() const;

    // The line prefix for a moment, as LogStamp gives it.
    static std::string Stamp(const QDateTime& moment);

    static constexpr long long kUnit = 128;
    static constexpr long long kLimitUnits = 800;
    // The longest message text written, after escaping.
    static constexpr size_t kMaxMessage = kMaxLogMessage;

    // The name of the file a trim builds beside the log starts with this.
    static std::string TrimPrefix() { return ".trim-"; }

private:
    // The system's error number when the trim could not be made; the log is then as it was.
    int Trim();
    // The stamp for lines written now.
    const std::string& CurrentStamp();
    // Appends the bytes whole or not at all; the system's error number, or 0. `size` is then the
    // file's new size.
    int Append(const std::string& bytes, off_t& size);
    // Appends a batch of lines and trims the log when they took it past its limit; `size` is
    // then the file's size, or -1 when not known.
    void Flush(std::string& batch, off_t& size);
    void ReportFailure(int errorCode);
    void OpenFiles();
    void CloseFiles();

    std::string m_path;
    std::string m_folder;
    std::string m_name;
    Clock m_clock;
    FailureReport m_report;
    bool m_noLog = false;
    bool m_open = false;
    bool m_reported = false;
    bool m_trimFailed = false;
    int m_folderFd = -1;
    int m_fd = -1;
    std::string m_stamp;
    qint64 m_stampSecond = 0;
};
