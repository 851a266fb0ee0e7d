#include "Paths.h"

#include <QDir>

namespace {

std::string xdgFolder(const char* variable, const char* fallback)
{
    // A relative value is invalid under the XDG rules and is ignored.
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
    return QDir::cleanPath(base + QStringLiteral("/ostrel")).toStdString();
}

} // namespace

std::string StateFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string ConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string LogFilePath()
{
    return StateFolder() + "/ostrel.log";
}
