#include "CommandLine.h"

#include "common/Common.h"

#include <string_view>

namespace {

struct TCommandName
{
    std::string_view Name;
    TInstanceCommand Command;
};

constexpr TCommandName kCommands[] = {
    {"--status", TInstanceCommand::Status},   {"--watch", TInstanceCommand::Watch},
    {"--connect", TInstanceCommand::Connect}, {"--disconnect", TInstanceCommand::Disconnect},
    {"--dial", TInstanceCommand::Dial},       {"--hang-up", TInstanceCommand::HangUp},
    {"--show", TInstanceCommand::Show},
};

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& parameters)
{
    TCommandLine result;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string_view trimmed = TrimControls(parameters[i]);
        const std::string option = LowerAscii(trimmed);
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
        if (option == "/f" || option == "/file" || option == "/s" || option == "/server" ||
            option == "/p" || option == "/port" || option == "/nolog")
            result.WindowOnly.emplace_back(trimmed);

        if (option == "--help")
            result.Help = true;
        if (option == "--version")
            result.Version = true;
        if (option == "--json")
            result.Json = true;
        for (const TCommandName& command : kCommands) {
            if (option == command.Name)
                result.Command = command.Command;
        }
        if (option == "--dial") {
            // The name is optional: a next parameter that is itself an option is not one, also
            // when blanks or controls stand around it, as they may around any option.
            const std::string_view next = value ? TrimControls(*value) : std::string_view();
            const bool nameFollows = !next.empty() && next[0] != '-' && next[0] != '/';
            result.DialName = nameFollows ? *value : std::string();
            if (nameFollows)
                ++i;
        }
        // The usage history's report.
        if (option == "--usage")
            result.Usage = true;
        if (option == "--csv")
            result.Csv = true;
        if (option == "--month") {
            result.UsageMonthGiven = true;
            result.UsageMonth = value ? *value : std::string();
        }
        if (option == "--since") {
            result.UsageSinceGiven = true;
            result.UsageSince = value ? *value : std::string();
        }
        if (option.starts_with("--dial=")) {
            result.Command = TInstanceCommand::Dial;
            result.DialName = std::string(trimmed.substr(7));
        }
    }
    return result;
}
