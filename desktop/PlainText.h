#pragma once

#include <QString>

// The one way text from the server, the settings or the command line reaches an API that guesses
// rich text from the text itself (tool tips, tray tips, notification bodies): marked up as what
// it is, plain text, and bounded so that a hostile megabyte cannot stall the layout.
QString PlainToolTip(const QString& text);

// The text escaped for a receiver that reads a small markup (a notification body).
QString EscapedMarkup(const QString& text);

// Each line of `text` isolated (U+2068 … U+2069), so that a direction override inside it cannot
// reorder the text around it.
QString IsolatedLines(const QString& text);
