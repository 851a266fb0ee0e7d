#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

// Whether standard input is a terminal, where a person can be asked.
bool InputIsTerminal();

// Reads one line from standard input, without echo when it is a terminal, as password prompts
// do; keeps at most `maxBytes` of it. Nothing when the input ends before a line was typed.
// The terminal's echo comes back however the read ends: an interrupt (Ctrl+C), a hang-up or a
// termination restores it before the signal takes its usual course.
std::optional<std::string> ReadHiddenLine(std::size_t maxBytes);
