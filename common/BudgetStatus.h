#pragma once

#include <QJsonObject>
#include <QString>

// The month's budget in the status that scripts read, while one is set for the connection up
// (or the default one): "budgetSeconds", "budgetUsedSeconds", "budgetLeftSeconds" and
// "budgetLeft" (h:mm:ss). Nothing is added for `budgetSeconds` below zero.
void AddBudgetStatus(QJsonObject& status, qint64 budgetSeconds, qint64 usedSeconds);
// The status text's line for it ("budget left: 1:20:00 of 10:00:00\n"); empty without one.
QString BudgetStatusLine(const QJsonObject& status);
