#include "CommandLine.h"

#include "common/Common.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& parameters)
{
    TCommandLine result;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string option = LowerAscii(TrimControls(parameters[i]));
        const bool hasValue = i + 1 < parameters.size();
        const std::string* value = hasValue ? &parameters[i + 1] : nullptr;
        if (option == "/debug")
            result.Debug = true;
        if ((option == "/f" || option == "/file") && value)
            result.SettingsFile = *value;
        if ((option == "/s" || option == "/server") && value)
            result.Server = *value;
        if ((option == "/p" || option == "/port") && value)
            result.Port = *value;
        if (option == "/nolog")
            result.NoLog = true;
    }
    return result;
}
