#include "CommandLine.h"

#include "common/Common.h"

#include <string_view>

namespace {

// A parameter as a message may show it: no control reaches the terminal, nor a flood.
std::string printable(std::string_view text)
{
    std::string shown(text.substr(0, 64));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return shown;
}

// The running instance's command that a "--" option names: "--NAME", or "--NAME=VALUE" for one
// that takes a name.
const TInstanceCommandInfo* instanceCommand(std::string_view option)
{
    const size_t equals = option.find('=');
    const TInstanceCommandInfo* command = FindInstanceCommand(option.substr(2, equals - 2));
    if (command && equals != std::string_view::npos && !command->TakesName)
        return nullptr;
    return command;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& parameters)
{
    TCommandLine result;
    std::string firstCommand; // as written, for the message about a second one
    std::string strayWord;    // a plain word that belongs to no option
    auto fail = [&result](std::string error) {
        if (result.Error.empty())
            result.Error = std::move(error);
    };
    auto take = [&](TInstanceCommand command, std::string_view written) {
        if (result.Command != TInstanceCommand::None)
            fail(printable(written) + " cannot be given with " + printable(firstCommand));
        result.Command = command;
        firstCommand = written;
    };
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
        // A value of an option that takes one is examined as an option in its own turn, as it
        // always was; as a plain word it is no stray.
        const bool valueOfSlash = i > 0 && [&] {
            const std::string before = LowerAscii(TrimControls(parameters[i - 1]));
            return before == "/f" || before == "/file" || before == "/s" || before == "/server" ||
                   before == "/p" || before == "/port" || before == "--month" ||
                   before == "--since";
        }();

        if (!option.starts_with("--")) {
            if (!option.empty() && option[0] != '/' && !valueOfSlash && strayWord.empty())
                strayWord = trimmed;
            continue;
        }
        // This program's own options: a typo must not start the window.
        if (option == "--help") {
            result.Help = true;
        } else if (option == "--version") {
            result.Version = true;
        } else if (option == "--json") {
            result.Json = true;
        } else if (option == "--usage") {
            result.Usage = true;
        } else if (option == "--csv") {
            result.Csv = true;
        } else if (option == "--month" || option == "--since") {
            // The usage report's period; its form is checked by the report.
            const bool month = option == "--month";
            (month ? result.UsageMonthGiven : result.UsageSinceGiven) = true;
            (month ? result.UsageMonth : result.UsageSince) = value ? *value : std::string();
            if (!value)
                fail(printable(trimmed) + " needs a value");
        } else if (const TInstanceCommandInfo* command = instanceCommand(option)) {
            const size_t equals = option.find('=');
            take(command->Command,
                 equals == std::string::npos ? trimmed : trimmed.substr(0, equals));
            if (equals != std::string::npos) {
                result.DialName = std::string(trimmed.substr(equals + 1));
            } else if (command->TakesName) {
                // The name is optional: a next parameter that is itself an option is not one,
                // also when blanks or controls stand around it, as they may around any option.
                const std::string_view next = value ? TrimControls(*value) : std::string_view();
                const bool nameFollows = !next.empty() && next[0] != '-' && next[0] != '/';
                result.DialName = nameFollows ? *value : std::string();
                if (nameFollows)
                    ++i;
            }
        } else {
            fail("unknown option " + printable(trimmed));
        }
    }
    if (result.Command != TInstanceCommand::None && !strayWord.empty())
        fail("unexpected argument " + printable(strayWord) + " after " + printable(firstCommand));
    if (result.Usage && result.Command != TInstanceCommand::None)
        fail("--usage cannot be given with " + printable(firstCommand));
    if ((result.Csv || result.UsageMonthGiven || result.UsageSinceGiven) && !result.Usage)
        fail("--csv, --month and --since go with --usage");
    if (result.Json && result.Command != TInstanceCommand::Status &&
        result.Command != TInstanceCommand::Watch && !result.Usage)
        fail("--json goes with --status, --watch or --usage");
    return result;
}
