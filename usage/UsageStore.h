#pragma once

#include "UsageRecorder.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The usage history's database: SQLite through Qt SQL, one row per link session, times in UTC.
// Each change is its own transaction. A database that cannot be opened or is damaged is set
// aside under its own name and the date (never deleted) and a new one begun; the first failure
// is reported once, and a store that cannot write carries on without the history.
class TUsageStore final : public IUsageSink
{
public:
    enum class TMode
    {
        Write,    // created when missing, owner-only; sessions left open by a crash are closed
        ReadOnly, // beside a running Ostrel that writes it
    };

    // How close a session found up must start to one left open to be the same link: the
    // server's time online is counted in whole seconds, and a poll takes a moment.
    static constexpr int64_t kResumeSlack = 10;

    TUsageStore();
    ~TUsageStore() override;
    TUsageStore(const TUsageStore&) = delete;
    TUsageStore& operator=(const TUsageStore&) = delete;

    // The first failure, with a text for the user; called at most once per store.
    std::function<void(const QString& text)> Failed;

    // False when there is no history to use (the failure has been reported).
    bool Open(const QString& path, TMode mode);
    bool IsOpen() const { return m_db.isOpen(); }
    void Close();
    // Where a damaged database was put; empty when none was.
    const QString& SetAside() const { return m_setAside; }

    // A session found up that started where one left open (by a crash) started is that
    // session: its row goes on.
    int64_t BeginSession(const TUsageSession& session) override;
    void UpdateSession(const TUsageSession& session) override;
    // Records that the budget notice `percent` of `connection` was sent for the billing month
    // beginning at `monthUtc`: true when it was not yet, false when it was; nothing when the
    // database cannot say.
    std::optional<bool> MarkBudgetNotice(const std::string& connection, int64_t monthUtc,
                                         int percent);
    // Drops the sessions that ended before `utc`; the number dropped.
    int DropEndedBefore(int64_t utc);

    // The sessions that overlap [fromUtc, toUtc), oldest first.
    std::vector<TUsageSession> Sessions(int64_t fromUtc, int64_t toUtc) const;
    std::vector<TUsageSession> AllSessions() const;
    // The connections of every session, each once, in the order of their bytes.
    std::vector<std::string> Connections() const;
    // The start of the oldest session; nothing when there is none.
    std::optional<int64_t> EarliestStart() const;

    // The database's file: $XDG_DATA_HOME/ostrel/usage.sqlite.
    static QString DefaultPath();

private:
    bool OpenFile(const QString& path, TMode mode, QString& error);
    bool Prepare(QString& error);
    void Report(const QString& text);
    void WriteFailed(const QString& what, const QString& error);
    std::vector<TUsageSession> Select(const QString& where, int64_t fromUtc, int64_t toUtc) const;

    QString m_name;
    QSqlDatabase m_db;
    QString m_setAside;
    bool m_reported = false;
};
