#pragma once

#include <QLocale>

// Loads the interface's translation for the locale, and Qt's own for its standard dialogs and
// context menus, into the running application. A locale without a translation keeps English.
// Only interface texts are translated: what is sent to the server or stored is never.
// True when the program's own translation was found.
bool InstallTranslations(const QLocale& locale = QLocale());

// Removes what InstallTranslations loaded; the interface speaks English again.
void RemoveTranslations();
