#pragma once

#include <QIcon>

#include <string>

// An icon compiled into the program, by its resource name ("UPICON", "DOWNICON", "MAINICON",
// or a button glyph); with its double-size image for high-density screens.
QIcon LoadIconResource(const std::string& name);
