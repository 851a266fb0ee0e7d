#pragma once

#include <QByteArray>
#include <QFile>

// A figure in KiB from this process's /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
inline long ProcStatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
