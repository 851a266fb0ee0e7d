// Prints how long the Usage window takes to open over ten years of hourly sessions (about
// 90,000 rows): from building it to its first frame, the history's database opened on the way,
// as the View menu opens it. The median of seven openings. `--grab FILE` also saves a picture
// of the window as it opened (for the README: run it under Xvfb with a desktop's fonts).
#include "ui/UsageWindow.h"
#include "usage/UsageHistory.h"
#include "usage/UsageStore.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 90'000;

// Sessions of 40 minutes, one an hour or so, ending now, spread over three connections.
bool fill(const QString& path)
{
    {
        TUsageStore store; // the schema, as Ostrel makes it
        if (!store.Open(path, TUsageStore::TMode::Write))
            return false;
    }
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO sessions (start_utc, end_utc, end_at_least, open, connection, speed, "
            "server, origin) VALUES (?, ?, 0, 0, ?, '64000', '127.0.0.1:224', 'window')"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QByteArray names[] = {"Office ISDN", "Backup Modem", "Mobile"};
        ok = true;
        for (int i = 0; i < kRows && ok; ++i) {
            const qint64 start = now - qint64{kRows - i} * 3500;
            insert.addBindValue(start);
            insert.addBindValue(start + 2400);
            insert.addBindValue(names[i % 3]);
            ok = insert.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("usage.sqlite"));
    if (!fill(path)) {
        std::fprintf(stderr, "could not fill %s\n", qPrintable(path));
        return 1;
    }
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        TUsageHistory history(path);
        TfrmUsage window(history);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        window.repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    if (argc == 3 && QByteArray(argv[1]) == "--grab") {
        TUsageHistory history(path);
        TfrmUsage window(history);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) ||
            !window.grab().save(QString::fromLocal8Bit(argv[2])))
            return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("Usage window over %d sessions: opened in %.1f ms (median of %zu; %.1f to %.1f)\n",
                kRows, times[times.size() / 2], times.size(), times.front(), times.back());
    return 0;
}
