#pragma once

#include "settings/CommandLine.h"
#include "settings/Settings.h"

#include <memory>
#include <string>
#include <vector>

// The settings' part of start-up and shutdown, apart from the window: which store, the texts
// that the command line stands in for, and whether the close may save.
class TSettingsSession final
{
public:
    // kUseRegistry for the registry in the user's configuration folder, otherwise the path of
    // an INI file.
    std::string FSettingsFile = kUseRegistry;
    // The loaded server and port texts while the command line's stand in their place; empty
    // when the command line gave none.
    std::string FSavedServer;
    std::string FSavedPort;

    // Start-up: the command line names the store and the server and port that stand in for
    // the stored ones. The rest of what it asks for is the caller's.
    TCommandLine ReadCommandLine(const std::vector<std::string>& parameters);
    const std::string& CommandLineServer() const { return m_commandLine.Server; }
    const std::string& CommandLinePort() const { return m_commandLine.Port; }

    // Reads the settings from the store that FSettingsFile names.
    TLoadResult LoadSettings(TSettings& settings);
    TLoadResult LoadRegistrySettings(TSettings& settings);
    TLoadResult LoadIniSettings(const std::string& path, TSettings& settings);
    // Reads the settings from `store`. The layout's server text never outlives a load: a load
    // that ends before the server leaves it empty.
    TLoadResult Load(ISettingsStore& store, TSettings& settings);
    // Saves what the window shows to the store that FSettingsFile names, with the loaded texts
    // in place of the command line's.
    void SaveSettings(const TSettings& shown);
    void SaveRegistrySettings(const TSettings& shown);
    void SaveIniSettings(const std::string& path, const TSettings& shown);

    // Puts the command line's server and port in place of the loaded ones, which are kept for
    // saving.
    void ApplyCommandLine(TSettings& settings);
    // What a save stores of what the window shows: the loaded texts in place of the command
    // line's.
    TSettings Stored(const TSettings& shown) const;
    // A close saves only over settings that were loaded completely, or saved since; otherwise
    // the layout's defaults would replace what is stored.
    bool SaveAtClose() const { return m_mayOverwrite; }

private:
    TCommandLine m_commandLine;
    bool m_mayOverwrite = false;
};
