#pragma once

#include <QString>

// Hands a web address or mail link to the desktop; the outcome is not looked at.
void OpenUrl(const QString& address);

// Opens a file with the desktop's default application for it; nothing is run through a shell.
void OpenWithDefaultApplication(const QString& path);
