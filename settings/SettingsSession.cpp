#include "SettingsSession.h"

TLoadResult TSettingsSession::Load(ISettingsStore& store, TSettings& settings)
{
    settings.Server.clear();
    const TLoadResult result = store.Load(settings);
    m_mayOverwrite = result.Complete();
    return result;
}

void TSettingsSession::ApplyCommandLine(TSettings& settings, const std::string& server,
                                        const std::string& port)
{
    FSavedServer.clear();
    FSavedPort.clear();
    if (!server.empty()) {
        FSavedServer = settings.Server;
        settings.Server = server;
    }
    if (!port.empty()) {
        FSavedPort = settings.Port;
        settings.Port = port;
    }
}

TSettings TSettingsSession::Stored(const TSettings& shown) const
{
    TSettings stored = shown;
    if (!FSavedServer.empty())
        stored.Server = FSavedServer;
    if (!FSavedPort.empty())
        stored.Port = FSavedPort;
    return stored;
}
