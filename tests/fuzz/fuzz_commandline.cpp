// Arbitrary parameters, split at NUL bytes, for the command line: parsing never fails, and each
// value is the parameter after the last option that asks for it.
#include "common/Common.h"
#include "settings/CommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string option(const std::string& parameter)
{
    return LowerAscii(TrimControls(parameter));
}

// The parameter after the last of `names` that has one after it, or `otherwise`.
std::string valueOf(const std::vector<std::string>& parameters,
                    std::initializer_list<const char*> names, const std::string& otherwise)
{
    std::string value = otherwise;
    for (size_t i = 0; i + 1 < parameters.size(); ++i) {
        for (const char* name : names) {
            if (option(parameters[i]) == name)
                value = parameters[i + 1];
        }
    }
    return value;
}

bool has(const std::vector<std::string>& parameters, const char* name)
{
    for (const std::string& parameter : parameters) {
        if (option(parameter) == name)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parameters;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parameters.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (size > 0)
        parameters.push_back(current);

    const TCommandLine line = ParseCommandLine(parameters);
    if (line.Debug != has(parameters, "/debug") || line.NoLog != has(parameters, "/nolog"))
        std::abort();
    if (line.SettingsFile != valueOf(parameters, {"/f", "/file"}, "-USEREG") ||
        line.Server != valueOf(parameters, {"/s", "/server"}, "") ||
        line.Port != valueOf(parameters, {"/p", "/port"}, ""))
        std::abort();
    return 0;
}
