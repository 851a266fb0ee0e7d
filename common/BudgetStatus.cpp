/*
 * Puts a budget's numbers into a JSON status and turns such a status back into a line of text. The
 * two functions meet only through the keys "budgetSeconds" and "budgetLeftSeconds", which must
 * stay the same in both.
 */
#include "BudgetStatus.h"

#include <algorithm>

namespace {

// Hours are neither padded nor wrapped into days: 4800 gives "1:20:00" and 360000 gives
// "100:00:00".
QString clockText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void AddBudgetStatus(QJsonObject& status, qint64 budgetSeconds, qint64 usedSeconds)
{
    if (budgetSeconds < 0)
        return;
    usedSeconds = std::max<qint64>(usedSeconds, 0);
    // An overrun shows as 0 left, while the used seconds keep their full value.
    const qint64 left = std::max<qint64>(budgetSeconds - usedSeconds, 0);
    status.insert(QStringLiteral("budgetSeconds"), budgetSeconds);
    status.insert(QStringLiteral("budgetUsedSeconds"), usedSeconds);
    status.insert(QStringLiteral("budgetLeftSeconds"), left);
    status.insert(QStringLiteral("budgetLeft"), clockText(left));
}

QString BudgetStatusLine(const QJsonObject& status)
{
    const QJsonValue budget = status.value(QLatin1String("budgetSeconds"));
    const QJsonValue left = status.value(QLatin1String("budgetLeftSeconds"));
    if (!budget.isDouble() || !left.isDouble())
        return {};
    return QStringLiteral("budget left: %1 of %2\n")
        .arg(clockText(static_cast<qint64>(left.toDouble())),
             clockText(static_cast<qint64>(budget.toDouble())));
}
