#pragma once

#include "conversation/LinkClient.h"
#include "usage/UsageRecord.h"

#include <QMap>
#include <QObject>
#include <QString>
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
    ~TUsageGlue() override;
    TUsageGlue(const TUsageGlue&) = delete;
    TUsageGlue& operator=(const TUsageGlue&) = delete;

    // The link as it is now, as the recorder takes it; then the budgets are checked and their
    // figures given to the link's snapshot.
    void ObserveNow();
    // The budget figures of the connection up, or else the default one, and the month's time
    // online per connection, as they are now.
    void UpdateBudgetFigures();

    // The origin that the history records for a dial begun by `origin`.
    static TUsageOrigin UsageOrigin(TOrigin origin);

signals:
    // The billing month's time online per connection (names escaped as Ostrel prints server
    // text); emitted when it changed.
    void MonthSecondsChanged(const QMap<QString, qlonglong>& seconds);

private:
    void Changed();
    void Ended();
    // The figures once this turn of the event loop is done, however often asked meanwhile.
    void FiguresLater();

    LinkClient& m_link;
    TUsageHistory& m_history;
    QTimer m_minute;
    QTimer m_monthTurn;
    bool m_pending = false;
    bool m_figuresPending = false;
    // A dial of this Ostrel's came up, and the link it began has not been seen yet.
    bool m_dialledUp = false;
    QMap<QString, qlonglong> m_monthSeconds;
};
