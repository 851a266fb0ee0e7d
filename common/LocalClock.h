#pragma once

#include <QDateTime>

// The local date and time to the second, as the log stamps it. The time zone is looked up once
// a second rather than for every line: a flood of lines would otherwise spend its time there.
QDateTime LocalTimeToTheSecond();
