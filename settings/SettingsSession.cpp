/*
 * Moves settings between a store and the caller's record. The command line must be read first,
 * since it picks the store, then the settings loaded, and only then its server and port laid over
 * them. Every save passes through Stored, which reverses that overlay on a copy.
 */
#include "SettingsSession.h"

#include "platform/Paths.h"

TCommandLine TSettingsSession::ReadCommandLine(const std::vector<std::string>& parameters)
{
    m_commandLine = ParseCommandLine(parameters);
    FSettingsFile = m_commandLine.SettingsFile;
    return m_commandLine;
}

TLoadResult TSettingsSession::LoadSettings(TSettings& settings)
{
    if (FSettingsFile == kUseRegistry)
        return LoadRegistrySettings(settings);
    return LoadIniSettings(FSettingsFile, settings);
}

TLoadResult TSettingsSession::LoadRegistrySettings(TSettings& settings)
{
    return Load(*MakeRegistryStore(ConfigFolder()), settings);
}

TLoadResult TSettingsSession::LoadIniSettings(const std::string& path, TSettings& settings)
{
    return Load(*MakeIniStore(path), settings);
}

TLoadResult TSettingsSession::Load(ISettingsStore& store, TSettings& settings)
{
    settings.Server.clear();
    const TLoadResult result = store.Load(settings);
    // An incomplete load also withdraws a permission that an earlier load or save gave.
    m_mayOverwrite = result.Complete();
    return result;
}

void TSettingsSession::SaveSettings(const TSettings& shown)
{
    // A store that throws skips the assignment below, so a failed save grants no permission.
    if (FSettingsFile == kUseRegistry)
        SaveRegistrySettings(shown);
    else
        SaveIniSettings(FSettingsFile, shown);
    // The store holds what the window shows.
    m_mayOverwrite = true;
}

void TSettingsSession::SaveRegistrySettings(const TSettings& shown)
{
    MakeRegistryStore(ConfigFolder())->Save(Stored(shown));
}

void TSettingsSession::SaveIniSettings(const std::string& path, const TSettings& shown)
{
    MakeIniStore(path)->Save(Stored(shown));
}

void TSettingsSession::ApplyCommandLine(TSettings& settings)
{
    // Needs freshly loaded settings: a second call in a row would keep the command line's own
    // texts as the loaded ones.
    FSavedServer.clear();
    FSavedPort.clear();
    if (!m_commandLine.Server.empty()) {
        FSavedServer = settings.Server;
        settings.Server = m_commandLine.Server;
    }
    if (!m_commandLine.Port.empty()) {
        FSavedPort = settings.Port;
        settings.Port = m_commandLine.Port;
    }
}

TSettings TSettingsSession::Stored(const TSettings& shown) const
{
    TSettings stored = shown;
    if (!FSavedServer.empty())
        stored.Server = FSavedServer;
    // With "224" loaded and "300" from the command line, "224" is stored, even if the box was
    // edited since.
    if (!FSavedPort.empty())
        stored.Port = FSavedPort;
    return stored;
}
