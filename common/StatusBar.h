#pragma once

#include <QJsonObject>
#include <QString>

// What a status bar's module reads, computed from the link's status object alone ("link",
// "connection", "speed", "online", "server", "reconnectIn"):
//   "text"     the link's state, with the connection's name when there is one;
//   "class"    one word a bar's stylesheet can select on: up, down, not-connected, connecting,
//              dialing or reconnecting (the login counts as connecting);
//   "tooltip"  one line for each of the state, server, connection, speed, time online and the
//              next retry that the status holds; never blank.
// Text from the server keeps its characters but loses every one that could break or reorder
// a line; a bar that renders markup must escape the text itself.
QString StatusBarClass(const QJsonObject& status);
QString StatusBarText(const QJsonObject& status);
QString StatusBarTooltip(const QJsonObject& status);
// Adds the three to the status object.
void AddStatusBarFields(QJsonObject& status);
