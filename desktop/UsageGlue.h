#pragma once

#include "conversation/LinkClient.h"
#include "usage/UsageRecord.h"

#include <QObject>
#include <QTimer>

class TUsageHistory;

// Feeds the usage history from the link: what one poll changed is seen as one observation,
// once the poll's reply has been handled; the end of the connection ends the session going on.
// A minute's tick brings the open session's end forward while the link shows no change.
class TUsageGlue final : public QObject
{
    Q_OBJECT
public:
    TUsageGlue(LinkClient& link, TUsageHistory& history, QObject* parent = nullptr);
    TUsageGlue(const TUsageGlue&) = delete;
    TUsageGlue& operator=(const TUsageGlue&) = delete;

    // The link as it is now, as the recorder takes it.
    void ObserveNow();

private:
    void Changed();
    void Ended();
    // Who began the link that this Ostrel dialled.
    TUsageOrigin DialOrigin() const;

    LinkClient& m_link;
    TUsageHistory& m_history;
    QTimer m_minute;
    bool m_pending = false;
    // A dial of this Ostrel's came up, and the link it began has not been seen yet.
    bool m_dialledUp = false;
};
