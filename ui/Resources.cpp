#include "Resources.h"

#include "common/Text.h"

#include <QFile>

QIcon LoadIconResource(const std::string& name)
{
    QString base = ToQ(name).toLower();
    if (base == QLatin1String("mainicon"))
        base = QStringLiteral("ostrel");
    const QString path = QStringLiteral(":/icons/") + base;
    QIcon icon;
    if (QFile::exists(path + QStringLiteral(".png")))
        icon.addFile(path + QStringLiteral(".png"));
    if (QFile::exists(path + QStringLiteral("@2x.png")))
        icon.addFile(path + QStringLiteral("@2x.png"));
    return icon;
}
