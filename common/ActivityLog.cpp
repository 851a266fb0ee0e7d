#include "ActivityLog.h"

#include "Errors.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(int code)
{
    throw EInOutError(code);
}

int openFile(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno);
    return fd;
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

size_t readSome(int fd, char* data, size_t size)
{
    while (true) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            fail(errno);
    }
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

// Creates the folder and its parents owner-only when missing.
void makeFolders(const std::string& filePath)
{
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = filePath.substr(0, slash);
    struct stat info
    {};
    if (::stat(folder.c_str(), &info) == 0)
        return;
    makeFolders(folder);
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        fail(errno);
}

// The long time format without its time-zone field, which the log has no use for.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace

TActivityLog::TActivityLog(std::string path, Clock clock)
    : m_path(std::move(path)), m_clock(std::move(clock))
{}

TActivityLog::~TActivityLog()
{
    // Lines still buffered reach the file when the program ends.
    if (m_open && !m_noLog) {
        try {
            Flush();
        } catch (const EInOutError&) {
        }
        ::close(m_fd);
    }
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
    const QLocale locale = QLocale::system();
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() != QTime(0, 0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), longTimeFormat(locale));
    return text.toLocal8Bit().toStdString() + " - ";
}

void TActivityLog::Open()
{
    if (m_noLog) {
        m_open = false;
        return;
    }
    if (m_open) {
        Flush();
        ::close(m_fd);
        m_open = false;
    }
    makeFolders(m_path);
    m_fd = openFile(m_path, O_WRONLY | O_APPEND | O_CREAT);
    try {
        if (fileSize(m_fd) / kUnit > kLimitUnits)
            Trim();
    } catch (...) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw;
    }
    m_open = true;
}

void TActivityLog::Trim()
{
    ::close(m_fd);
    m_fd = -1;
    const std::string old = OldPath();
    if (::rename(m_path.c_str(), old.c_str()) != 0) {
        // The log could not be set aside: it is kept whole and appended to, and the next
        // opening tries the trim again.
        m_fd = openFile(m_path, O_WRONLY | O_APPEND | O_CREAT);
        return;
    }
    const int in = openFile(old, O_RDONLY);
    try {
        m_fd = openFile(m_path, O_WRONLY | O_APPEND | O_CREAT | O_TRUNC);
        const off_t size = fileSize(in);
        const off_t half = size / kUnit / 2;
        // The kept part starts at the first line that ends beyond byte (half - 1) * 128: just
        // after the last line end before that byte.
        off_t start = 0;
        const off_t boundary = (half - 1) * kUnit;
        std::vector<char> chunk(64 * 1024);
        for (off_t end = boundary; end > 0 && start == 0;) {
            const off_t from = std::max<off_t>(0, end - static_cast<off_t>(chunk.size()));
            preadAll(in, chunk.data(), static_cast<size_t>(end - from), from);
            for (off_t i = end - from; i > 0; --i) {
                if (chunk[static_cast<size_t>(i - 1)] == '\n') {
                    start = from + i;
                    break;
                }
            }
            end = from;
        }
        if (::lseek(in, start, SEEK_SET) < 0)
            fail(errno);
        char last = '\n';
        while (size_t got = readSome(in, chunk.data(), chunk.size())) {
            writeAll(m_fd, chunk.data(), got);
            last = chunk[got - 1];
        }
        // A last line without its line end is ended, so that new lines start on their own.
        if (last != '\n')
            writeAll(m_fd, "\r\n", 2);
    } catch (...) {
        // The old content stays in the ".old" file.
        ::close(in);
        throw;
    }
    ::close(in);
    ::unlink(old.c_str());
}

void TActivityLog::Write(const std::string& message)
{
    if (m_noLog)
        return;
    if (!m_open)
        Open();
    // Formatting a stamp is costly next to a line; lines of the same second share one.
    const QDateTime moment = m_clock();
    const qint64 second = moment.toSecsSinceEpoch();
    if (second != m_stampSecond || m_stamp.empty()) {
        m_stamp = Stamp(moment);
        m_stampSecond = second;
    }
    m_buffer += m_stamp;
    m_buffer += message;
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBufferSize)
        Flush();
}

void TActivityLog::Flush()
{
    if (!m_open || m_buffer.empty())
        return;
    std::string pending;
    pending.swap(m_buffer);
    WriteOut(pending.data(), pending.size());
}

void TActivityLog::WriteOut(const char* data, size_t size)
{
    writeAll(m_fd, data, size);
}

void TActivityLog::Close()
{
    if (!m_noLog && m_open) {
        try {
            Flush();
        } catch (const EInOutError&) {
            // Ignored, as every failure of the close.
        }
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    m_open = false;
}
