#pragma once

#include "settings/CommandLine.h"
#include "settings/Settings.h"

#include <memory>
#include <string>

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

    // Reads the settings from `store`. The layout's server text never outlives a load: a load
    // that ends before the server leaves it empty.
    TLoadResult Load(ISettingsStore& store, TSettings& settings);
    // Puts the command line's server and port in place of the loaded ones, which are kept for
    // saving.
    void ApplyCommandLine(TSettings& settings, const std::string& server, const std::string& port);
    // What a save stores of what the window shows: the loaded texts in place of the command
    // line's.
    TSettings Stored(const TSettings& shown) const;
    // A save of everything succeeded: the store holds what the window shows.
    void Saved() { m_mayOverwrite = true; }
    // A close saves only over settings that were loaded completely, or saved since; otherwise
    // the layout's defaults would replace what is stored.
    bool SaveAtClose() const { return m_mayOverwrite; }

private:
    bool m_mayOverwrite = false;
};
