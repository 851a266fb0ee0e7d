#include "LocalClock.h"

QDateTime LocalTimeToTheSecond()
{
    static qint64 second = -1;
    static QDateTime local;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        // A fixed offset keeps the date and time as they are locally, and converts without
        // the zone.
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(now);
        local = moment.toOffsetFromUtc(moment.offsetFromUtc());
        second = now;
    }
    return local;
}
