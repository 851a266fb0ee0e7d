#pragma once

#include "instance/InstanceCommands.h"
#include "platform/InstancePlaces.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>

// The running instance's link state as `ostrel --status` prints it: lines "server:", "link:",
// "connection:", "speed:", "online:" and "locks:". Text from the server is printed with its
// characters escaped as the log escapes them (common/LogText.h), so that it cannot drive the
// terminal or reorder the lines.
QString StatusLines(const QJsonObject& status);
// The same on one line, for `ostrel --watch`.
QString StatusLine(const QJsonObject& status);
// The status as one compact JSON object, for `--json`: those characters as "\uXXXX".
QByteArray StatusJson(const QJsonObject& status);

// Runs a command against the running instance and returns the exit status:
// what the instance answers goes to `out` and `err`; with no instance, "Ostrel is not running."
// goes to `err` and the status is 1. Needs a QCoreApplication, never a window.
int RunInstanceCommand(const TInstanceCall& call, std::FILE* out, std::FILE* err,
                       const TInstanceFolders& folders = InstanceFolders());
