#include "ActivityLog.h"

#include "Files.h"
#include "Paths.h"
#include "common/Errors.h"
#include "common/LogText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(int code)
{
    throw EInOutError(code);
}

// A descriptor closed when it goes out of scope, unless released.
class FileHandle final
{
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

int openAt(int folder, const std::string& name, int flags)
{
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno);
    return fd;
}

// One writer at a time: a second instance appending and trimming under the first would cut the
// first one's lines away.
void lockExclusive(int fd)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        fail(errno);
}

void preadAll(int fd, char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno);
        if (got == 0)
            fail(EIO);
        data += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
}

off_t fileSize(int fd)
{
    struct stat info
    {};
    if (::fstat(fd, &info) != 0)
        fail(errno);
    return info.st_size;
}

// Copies the newer half of the log in `from` to `to`: from the first line that ends beyond
// byte (H - 1) * 128, H being half the log's size in whole units of 128 bytes.
void copyNewerHalf(int from, int to)
{
    const off_t size = fileSize(from);
    const off_t half = size / TActivityLog::kUnit / 2;
    // The kept part starts just after the last line end before that byte.
    off_t start = 0;
    const off_t boundary = (half - 1) * TActivityLog::kUnit;
    std::vector<char> chunk(64 * 1024);
    for (off_t end = boundary; end > 0 && start == 0;) {
        const off_t begin = std::max<off_t>(0, end - static_cast<off_t>(chunk.size()));
        preadAll(from, chunk.data(), static_cast<size_t>(end - begin), begin);
        if (const void* lineEnd = ::memrchr(chunk.data(), '\n', static_cast<size_t>(end - begin)))
            start = begin + (static_cast<const char*>(lineEnd) - chunk.data()) + 1;
        end = begin;
    }
    char last = '\n';
    for (off_t at = start; at < size;) {
        const size_t count = static_cast<size_t>(std::min<off_t>(size - at, chunk.size()));
        preadAll(from, chunk.data(), count, at);
        if (const int error = WriteAll(to, chunk.data(), count))
            fail(error);
        last = chunk[count - 1];
        at += static_cast<off_t>(count);
    }
    // A last line without its line end is ended, so that new lines start on their own.
    if (last != '\n') {
        if (const int error = WriteAll(to, "\r\n", 2))
            fail(error);
    }
}

} // namespace

TActivityLog::TActivityLog(std::string path, Clock clock)
    : m_path(std::move(path)), m_clock(std::move(clock))
{
    const size_t slash = m_path.rfind('/');
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

TActivityLog::~TActivityLog()
{
    CloseFiles();
}

std::string TActivityLog::OldPath() const
{
    const size_t slash = m_path.rfind('/');
    const size_t dot = m_path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return m_path + ".old";
    return m_path.substr(0, dot) + ".old";
}

std::string TActivityLog::Stamp(const QDateTime& moment)
{
    return LogStamp(moment);
}

void TActivityLog::Open()
{
    if (m_noLog) {
        m_open = false;
        return;
    }
    Close();
    try {
        OpenFiles();
    } catch (const EInOutError& failure) {
        // The message tells which file and why.
        throw EInOutError(failure.ErrorCode(), FileErrorText(m_path, failure.ErrorCode()));
    }
}

void TActivityLog::OpenFiles()
{
    int error = 0;
    FileHandle folder(OpenOwnFolder(m_folder, error));
    if (folder.get() < 0)
        fail(error);
    // Without blocking, so that a FIFO planted as the log cannot hold the program up.
    FileHandle file(openAt(folder.get(), m_name, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK));
    struct stat info
    {};
    if (::fstat(file.get(), &info) != 0)
        fail(errno);
    if (!S_ISREG(info.st_mode))
        fail(EINVAL);
    if (::fcntl(file.get(), F_SETFL, O_APPEND) != 0)
        fail(errno);
    lockExclusive(file.get());
    m_folderFd = folder.release();
    m_fd = file.release();
    // The log is the user's alone, whatever mode it was found with.
    if ((info.st_mode & 07777) != (S_IRUSR | S_IWUSR))
        ::fchmod(m_fd, S_IRUSR | S_IWUSR);
    // A trim that fails keeps the log whole; appending goes on, and the next opening tries
    // again.
    m_trimFailed = false;
    if (info.st_size / kUnit > kLimitUnits)
        m_trimFailed = Trim() != 0;
    m_open = true;
    m_reported = false;
}

int TActivityLog::Trim()
{
    // The newer half is built in a file of its own beside the log, which then takes the log's
    // place in one step: a kill at any moment leaves the whole log or the trimmed one, and a
    // trim that cannot be written (a full disk) leaves the log as it was. The lock on the log
    // keeps other instances from trimming at the same time, so one fixed name serves.
    const std::string name = TrimPrefix() + m_name;
    ::unlinkat(m_folderFd, name.c_str(), 0); // what a killed trim left
    FileHandle fresh;
    try {
        fresh.reset(openAt(m_folderFd, name, O_RDWR | O_APPEND | O_CREAT | O_EXCL));
        lockExclusive(fresh.get());
        copyNewerHalf(m_fd, fresh.get());
        if (::fsync(fresh.get()) != 0)
            fail(errno);
        if (::renameat(m_folderFd, name.c_str(), m_folderFd, m_name.c_str()) != 0)
            fail(errno);
    } catch (const EInOutError& failure) {
        ::unlinkat(m_folderFd, name.c_str(), 0);
        return failure.ErrorCode();
    }
    // The new name itself reaches the disk, as a settings save makes sure of.
    ::fsync(m_folderFd);
    ::close(m_fd);
    m_fd = fresh.release();
    return 0;
}

void TActivityLog::Write(const std::string& message)
{
    WriteLines({}, std::span<const std::string>(&message, 1));
}

const std::string& TActivityLog::CurrentStamp()
{
    // Formatting a stamp is costly next to a line; lines of the same second share one.
    const QDateTime moment = m_clock();
    const qint64 second = moment.toSecsSinceEpoch();
    if (second != m_stampSecond || m_stamp.empty()) {
        m_stamp = Stamp(moment);
        m_stampSecond = second;
    }
    return m_stamp;
}

void TActivityLog::WriteLines(std::string_view prefix, std::span<const std::string> messages)
{
    if (m_noLog || messages.empty())
        return;
    if (!m_open)
        Open();
    const std::string& stamp = CurrentStamp();
    // A batch goes out when it is this long, or as soon as its last line takes the log past its
    // limit, so that the log is trimmed after the very line that a line-by-line write would
    // trim after.
    constexpr size_t kBatch = 64 * 1024;
    std::string batch;
    std::string message;
    off_t size = -1;
    for (const std::string& text : messages) {
        if (size < 0) {
            struct stat info
            {};
            if (::fstat(m_fd, &info) != 0) {
                ReportFailure(errno);
                return;
            }
            size = info.st_size;
        }
        message.assign(prefix).append(text);
        batch += stamp;
        batch += LogMessageText(message);
        batch += "\r\n";
        if ((size + static_cast<off_t>(batch.size())) / kUnit > kLimitUnits ||
            batch.size() >= kBatch)
            Flush(batch, size);
    }
    Flush(batch, size);
}

void TActivityLog::Flush(std::string& batch, off_t& size)
{
    if (batch.empty())
        return;
    const int appendError = Append(batch, size);
    batch.clear();
    if (appendError != 0) {
        ReportFailure(appendError);
        size = -1;
        return;
    }
    if (size / kUnit <= kLimitUnits)
        return;
    size = -1;
    // Once a trim has failed, lines go on without one until the log is next opened, rather
    // than each copying half the log in vain.
    if (m_trimFailed)
        return;
    if (const int error = Trim()) {
        m_trimFailed = true;
        ReportFailure(error);
    }
}

int TActivityLog::Append(const std::string& bytes, off_t& size)
{
    struct stat info
    {};
    if (::fstat(m_fd, &info) != 0)
        return errno;
    const int error = WriteAll(m_fd, bytes.data(), bytes.size());
    if (error != 0) {
        // A line cut short would run into the next one: what got out is taken back.
        [[maybe_unused]] const int ignored = ::ftruncate(m_fd, info.st_size);
        return error;
    }
    size = info.st_size + static_cast<off_t>(bytes.size());
    return 0;
}

void TActivityLog::ReportFailure(int errorCode)
{
    if (m_reported)
        return;
    m_reported = true;
    if (m_report)
        m_report(errorCode);
}

void TActivityLog::Close()
{
    if (!m_noLog)
        CloseFiles();
    m_open = false;
}

void TActivityLog::CloseFiles()
{
    // Closing also releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_fd = -1;
    m_folderFd = -1;
}
