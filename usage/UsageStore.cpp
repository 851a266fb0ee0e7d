/*
 * Keeps link sessions and the budget notices already sent in a SQLite file, over a Qt connection
 * that each store names for itself. Open goes through OpenFile and Prepare, which check the file
 * and, for a writer, create the tables and close what a crash left open; a writer whose file fails
 * gets a fresh one, a reader does not. BeginSession then hands out the row id that UpdateSession
 * needs. Reads and writes on a closed store do nothing and return an empty result, and the
 * failures that are told to the user pass through Report, which speaks once.
 */
#include "UsageStore.h"

#include "platform/Paths.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

namespace {

// Stored in the file as user_version, which SQLite gives as 0 for a database where it was never
// set. Prepare refuses a file with a higher number.
constexpr int kSchemaVersion = 1;

// Run at each opening for writing, hence IF NOT EXISTS. A column added here would not reach a
// table that exists already; that takes a step of its own in Prepare and a higher kSchemaVersion.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS sessions ("
    " id INTEGER PRIMARY KEY,"
    " start_utc INTEGER NOT NULL,"
    " end_utc INTEGER NOT NULL,"
    " end_at_least INTEGER NOT NULL DEFAULT 0,"
    " open INTEGER NOT NULL DEFAULT 0,"
    " connection BLOB NOT NULL,"
    " speed BLOB NOT NULL,"
    " server BLOB NOT NULL,"
    " origin TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sessions_start ON sessions (start_utc)",
    "CREATE INDEX IF NOT EXISTS sessions_end ON sessions (end_utc)",
    // The budget notices sent, so that each is sent once a month across restarts.
    "CREATE TABLE IF NOT EXISTS budget_notices ("
    " connection BLOB NOT NULL,"
    " month_utc INTEGER NOT NULL,"
    " percent INTEGER NOT NULL,"
    " PRIMARY KEY (connection, month_utc, percent))",
};

// A QByteArray is bound as a BLOB, which keeps names that are not valid UTF-8 unchanged. SQLite
// never finds a BLOB equal to a TEXT, so values compared with these columns must be bound through
// here too.
QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text(const QVariant& value)
{
    return value.toByteArray().toStdString();
}

QString lastError(const QSqlQuery& query)
{
    return query.lastError().text();
}

} // namespace

// Qt keeps its connections by name for the whole process, and adding a name again replaces the
// earlier connection. The counter gives each store a name of its own, so two can be open side by
// side.
TUsageStore::TUsageStore()
{
    static QAtomicInt counter;
    m_name = QStringLiteral("ostrel-usage-%1").arg(counter.fetchAndAddRelaxed(1));
}

TUsageStore::~TUsageStore()
{
    Close();
}

QString TUsageStore::DefaultPath()
{
    return QString::fromStdString(DataFolder()) + QStringLiteral("/usage.sqlite");
}

// The order matters: removeDatabase wants no QSqlDatabase or query still using the connection, so
// m_db is emptied first. The test is isValid and not isOpen, so that a connection whose opening
// failed is removed as well.
void TUsageStore::Close()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// The flag is set even when Failed is empty and is not reset by Open, so a handler has to be in
// place before the first call that can fail.
void TUsageStore::Report(const QString& text)
{
    if (m_reported)
        return;
    m_reported = true;
    if (Failed)
        Failed(text);
}

// Leaves the store either open and prepared or fully closed, with the reason in `error`. For a
// reader the text in `error` decides, so the caller must pass it in empty.
bool TUsageStore::OpenFile(const QString& path, TMode mode, QString& error)
{
    Close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        error = QStringLiteral("Qt's SQLite driver is not installed");
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    // A writer holds the database for a moment at a time; a reader waits that long.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    // Prepare looks for READONLY in these options to know a reader, so the two must agree. Qt
    // applies the options when the connection opens, so they are set before open().
    if (mode == TMode::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        error = m_db.lastError().text();
        Close();
        return false;
    }
    if (!Prepare(error) && mode == TMode::Write) {
        Close();
        return false;
    }
    if (mode == TMode::ReadOnly && !error.isEmpty()) {
        Close();
        return false;
    }
    return true;
}

// A reader stops after the version check; a writer goes on to check the file, set the journal and
// bring the tables up. The query is local, so none is left on the connection when OpenFile closes
// it after a failure.
bool TUsageStore::Prepare(QString& error)
{
    QSqlQuery query(m_db);
    // Reading the version fails at once on a file that is no database.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = lastError(query);
        return false;
    }
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion) {
        error = QStringLiteral("the history was written by a newer Ostrel");
        return false;
    }
    // Version 0 means that a writer has created the file but not yet committed its tables. The
    // version is written in the same transaction as they are, so any other value means the tables
    // are there.
    if (m_db.connectOptions().contains(QStringLiteral("READONLY"))) {
        if (version == 0)
            error = QStringLiteral("no usage history has been recorded yet");
        return version != 0;
    }
    // The argument 1 ends the check at the first problem. A sound file gives the single row "ok";
    // otherwise the row itself is the description, used when the query reports no error of its
    // own.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next() ||
        query.value(0).toString() != QStringLiteral("ok")) {
        error = query.lastError().isValid() ? lastError(query) : query.value(0).toString();
        return false;
    }
    // Readers go on while the writer writes; a full sync per change costs one write a minute.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !query.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        error = lastError(query);
        return false;
    }
    if (!m_db.transaction()) {
        error = m_db.lastError().text();
        return false;
    }
    for (const char* statement : kSchema) {
        if (!query.exec(QString::fromLatin1(statement))) {
            error = lastError(query);
            m_db.rollback();
            return false;
        }
    }
    // Sessions left open by a crash or a power cut end where they were last written.
    if (!query.exec(QStringLiteral("UPDATE sessions SET open = 0, end_at_least = 1 WHERE open")) ||
        !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
        error = lastError(query);
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        error = m_db.lastError().text();
        return false;
    }
    return true;
}

// A reader never creates, renames or repairs anything. A writer makes the folder and the file, and
// when the file cannot be used moves it away and tries once more with an empty one.
bool TUsageStore::Open(const QString& path, TMode mode)
{
    m_setAside.clear();
    QString error;
    if (mode == TMode::ReadOnly) {
        // Returns without a report: a missing file is no failure for a reader, and the caller can
        // tell it by the silence.
        if (!QFileInfo::exists(path)) {
            Close();
            return false;
        }
        if (OpenFile(path, mode, error))
            return true;
        Report(QStringLiteral("The usage history %1 cannot be read: %2").arg(path, error));
        return false;
    }

    const QFileInfo info(path);
    if (const int failure = MakeFolders(QDir::cleanPath(info.absolutePath()).toStdString())) {
        Report(QStringLiteral("The usage history cannot be kept: %1 (%2)")
                   .arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(failure))));
        return false;
    }
    // The file is created before SQLite opens it, so that SQLite does not create it with wider
    // permissions of its own.
    if (const int failure = CreateOwnerOnlyFile(path.toStdString()); failure == 0) {
        if (OpenFile(path, mode, error))
            return true;
    } else {
        error = QString::fromLocal8Bit(std::strerror(failure));
    }

    // Kept for whoever wants to look into it or mend it, under a name of its own.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The time is UTC, so a file set aside on 1 March 2026 at 12:05:00 UTC becomes
    // usage.sqlite.damaged-20260301-120500. OpenFile has closed its connection by now, so the file
    // is not renamed under an open one.
    const QString aside = path + QStringLiteral(".damaged-") + stamp;
    if (!QFile::rename(path, aside)) {
        Report(QStringLiteral("The usage history %1 cannot be opened (%2) nor set aside; Ostrel "
                              "runs without it.")
                   .arg(path, error));
        return false;
    }
    // SQLite finds these companions by the database's name. The WAL may hold changes not yet in
    // the main file, so it moves along with it, and the new database does not start beside the old
    // one's log.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, aside + suffix);
    }
    m_setAside = aside;
    QString again;
    // The second error goes into a string of its own, so the report still names why the first file
    // failed.
    const bool opened = CreateOwnerOnlyFile(path.toStdString()) == 0 && OpenFile(path, mode, again);
    Report(opened ? QStringLiteral("The usage history %1 could not be opened (%2); it was kept as "
                                   "%3 and a new history begun.")
                        .arg(path, error, aside)
                  : QStringLiteral("The usage history %1 could not be opened (%2); it was kept as "
                                   "%3. Ostrel runs without a history.")
                        .arg(path, error, aside));
    return opened;
}

// The store stays open after a failed write: later writes are still tried, but further failures
// stay silent because Report speaks once.
void TUsageStore::WriteFailed(const QString& what, const QString& error)
{
    Report(QStringLiteral("The usage history could not %1: %2").arg(what, error));
}

// Looks for a row to resume and inserts one only if there is none, both in one transaction.
// Returns the row's id, or 0 when nothing was recorded; SQLite numbers the rows from 1, so 0 is
// free for that, and UpdateSession ignores it.
int64_t TUsageStore::BeginSession(const TUsageSession& session)
{
    if (!IsOpen())
        return 0;
    if (!m_db.transaction()) {
        WriteFailed(QStringLiteral("begin a session"), m_db.lastError().text());
        return 0;
    }
    QSqlQuery query(m_db);
    // With a start of 1000 and a slack of 10, a row from 995 to 1400 is resumed, while one from
    // 992 to 998 is not, having ended before this session began. The open flag is no part of the
    // test, because Prepare has already cleared it on rows left by a crash.
    query.prepare(
        QStringLiteral("SELECT id, end_utc FROM sessions WHERE start_utc BETWEEN :from AND :to AND "
                       "connection = :connection AND server = :server AND end_utc > :start "
                       "ORDER BY id DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":from"), qint64{session.StartUtc - kResumeSlack});
    query.bindValue(QStringLiteral(":to"), qint64{session.StartUtc + kResumeSlack});
    query.bindValue(QStringLiteral(":connection"), bytes(session.Connection));
    query.bindValue(QStringLiteral(":server"), bytes(session.Server));
    query.bindValue(QStringLiteral(":start"), qint64{session.StartUtc});
    int64_t id = 0;
    bool ok = query.exec();
    QString error;
    if (ok && query.next()) {
        // The same link, seen again after a crash: its row goes on.
        id = query.value(0).toLongLong();
        // The end never moves back: a stored 1400 against a session's 1390 stays 1400. The row
        // also keeps its own start and origin.
        const qint64 end = std::max<qint64>(query.value(1).toLongLong(), session.EndUtc);
        query.finish();
        QSqlQuery update(m_db);
        update.prepare(QStringLiteral("UPDATE sessions SET open = 1, end_at_least = 1, "
                                      "end_utc = :end, speed = :speed WHERE id = :id"));
        update.bindValue(QStringLiteral(":end"), end);
        update.bindValue(QStringLiteral(":speed"), bytes(session.Speed));
        update.bindValue(QStringLiteral(":id"), qint64{id});
        ok = update.exec();
        if (!ok)
            error = lastError(update);
    } else if (ok) {
        query.finish();
        query.prepare(QStringLiteral(
            "INSERT INTO sessions (start_utc, end_utc, end_at_least, open, connection, speed, "
            "server, origin) VALUES (:start, :end, :atLeast, :open, :connection, :speed, "
            ":server, :origin)"));
        query.bindValue(QStringLiteral(":start"), qint64{session.StartUtc});
        query.bindValue(QStringLiteral(":end"), qint64{session.EndUtc});
        query.bindValue(QStringLiteral(":atLeast"), session.EndAtLeast ? 1 : 0);
        query.bindValue(QStringLiteral(":open"), session.Open ? 1 : 0);
        query.bindValue(QStringLiteral(":connection"), bytes(session.Connection));
        query.bindValue(QStringLiteral(":speed"), bytes(session.Speed));
        query.bindValue(QStringLiteral(":server"), bytes(session.Server));
        query.bindValue(
            QStringLiteral(":origin"),
            QString::fromLatin1(UsageOriginName(session.Origin).data(),
                                static_cast<qsizetype>(UsageOriginName(session.Origin).size())));
        ok = query.exec();
        if (ok)
            id = query.lastInsertId().toLongLong();
        else
            error = lastError(query);
    } else {
        error = lastError(query);
    }
    // When `ok` still holds here, it was the commit that failed, so the error comes from the
    // connection. It is read before the rollback, which could replace it.
    if (!ok || !m_db.commit()) {
        WriteFailed(QStringLiteral("begin a session"), ok ? m_db.lastError().text() : error);
        m_db.rollback();
        return 0;
    }
    return id;
}

// Expects the Id that BeginSession returned. The start can only move earlier: a stored 1000 stays
// against 1003 but gives way to 997. The end is taken as given, and connection, server and origin
// are left alone.
void TUsageStore::UpdateSession(const TUsageSession& session)
{
    if (!IsOpen() || session.Id == 0)
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE sessions SET start_utc = MIN(start_utc, :start), "
                                 "end_utc = :end, end_at_least = :atLeast, open = :open, "
                                 "speed = :speed WHERE id = :id"));
    query.bindValue(QStringLiteral(":start"), qint64{session.StartUtc});
    query.bindValue(QStringLiteral(":end"), qint64{session.EndUtc});
    query.bindValue(QStringLiteral(":atLeast"), session.EndAtLeast ? 1 : 0);
    query.bindValue(QStringLiteral(":open"), session.Open ? 1 : 0);
    query.bindValue(QStringLiteral(":speed"), bytes(session.Speed));
    query.bindValue(QStringLiteral(":id"), qint64{session.Id});
    if (!query.exec())
        WriteFailed(QStringLiteral("record the end of a session"), lastError(query));
}

// The primary key over all three columns does the work: the first insert affects one row, a
// repeated one is ignored and affects none. Asking and recording are one statement, so two callers
// cannot both be told true.
std::optional<bool> TUsageStore::MarkBudgetNotice(const std::string& connection, int64_t monthUtc,
                                                  int percent)
{
    if (!IsOpen())
        return std::nullopt;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO budget_notices (connection, month_utc, "
                                 "percent) VALUES (:connection, :month, :percent)"));
    query.bindValue(QStringLiteral(":connection"), bytes(connection));
    query.bindValue(QStringLiteral(":month"), qint64{monthUtc});
    query.bindValue(QStringLiteral(":percent"), percent);
    if (!query.exec()) {
        WriteFailed(QStringLiteral("record a budget notice"), lastError(query));
        return std::nullopt;
    }
    return query.numRowsAffected() == 1;
}

// A session that ended exactly at `utc` stays, and so does an open one whatever its end. Notices
// go by the beginning of their month: a `utc` inside a billing month removes that month's notices
// too, and MarkBudgetNotice would answer true for them again. The number returned counts sessions
// only.
int TUsageStore::DropEndedBefore(int64_t utc)
{
    if (!IsOpen())
        return 0;
    QSqlQuery notices(m_db);
    notices.prepare(QStringLiteral("DELETE FROM budget_notices WHERE month_utc < :utc"));
    notices.bindValue(QStringLiteral(":utc"), qint64{utc});
    notices.exec();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM sessions WHERE end_utc < :utc AND NOT open"));
    query.bindValue(QStringLiteral(":utc"), qint64{utc});
    if (!query.exec()) {
        WriteFailed(QStringLiteral("drop old sessions"), lastError(query));
        return 0;
    }
    return query.numRowsAffected();
}

// A `where` that is not empty must bring its own WHERE and use both :from and :to, which are bound
// below. A failed query gives an empty list, without a report.
std::vector<TUsageSession> TUsageStore::Select(const QString& where, int64_t fromUtc,
                                               int64_t toUtc) const
{
    std::vector<TUsageSession> sessions;
    if (!IsOpen())
        return sessions;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, start_utc, end_utc, end_at_least, open, connection, "
                                 "speed, server, origin FROM sessions ") +
                  where + QStringLiteral(" ORDER BY start_utc, id"));
    if (!where.isEmpty()) {
        query.bindValue(QStringLiteral(":from"), qint64{fromUtc});
        query.bindValue(QStringLiteral(":to"), qint64{toUtc});
    }
    if (!query.exec())
        return sessions;
    while (query.next()) {
        TUsageSession session;
        // The values are read by position, so these numbers must follow the order of the SELECT
        // list above.
        session.Id = query.value(0).toLongLong();
        session.StartUtc = query.value(1).toLongLong();
        session.EndUtc = query.value(2).toLongLong();
        session.EndAtLeast = query.value(3).toInt() != 0;
        session.Open = query.value(4).toInt() != 0;
        session.Connection = text(query.value(5));
        session.Speed = text(query.value(6));
        session.Server = text(query.value(7));
        // An origin name that is not known counts as FoundUp, so that the session is still listed.
        session.Origin = UsageOriginFromName(query.value(8).toString().toStdString())
                             .value_or(TUsageOrigin::FoundUp);
        sessions.push_back(std::move(session));
    }
    return sessions;
}

// Both comparisons are strict, so touching is not overlapping: for the span 200 to 300, a session
// from 100 to 200 is left out and one from 150 to 250 is returned whole, not cut to the span.
std::vector<TUsageSession> TUsageStore::Sessions(int64_t fromUtc, int64_t toUtc) const
{
    return Select(QStringLiteral("WHERE start_utc < :to AND end_utc > :from"), fromUtc, toUtc);
}

std::vector<TUsageSession> TUsageStore::AllSessions() const
{
    return Select({}, 0, 0);
}

std::vector<std::string> TUsageStore::Connections() const
{
    std::vector<std::string> names;
    if (!IsOpen())
        return names;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DISTINCT connection FROM sessions ORDER BY connection")))
        return names;
    while (query.next())
        names.push_back(text(query.value(0)));
    return names;
}

// MIN over an empty table still gives one row, holding NULL; the isNull test is what recognises an
// empty history, which would otherwise read as a start of 0.
std::optional<int64_t> TUsageStore::EarliestStart() const
{
    if (!IsOpen())
        return std::nullopt;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT MIN(start_utc) FROM sessions")) || !query.next() ||
        query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}
