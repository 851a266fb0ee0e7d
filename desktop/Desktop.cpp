/*
 * Passes addresses and file paths to QDesktopServices; an address that is malformed or empty is
 * dropped silently.
 */
#include "Desktop.h"

#include <QDesktopServices>
#include <QUrl>

void OpenUrl(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.isEmpty())
        QDesktopServices::openUrl(url);
}

void OpenWithDefaultApplication(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
