#pragma once

#include <string>

// Hands memory that the program has freed back to the system, after a large reply is gone.
void ReleaseFreedMemory();

// Overwrites the text's bytes before it is let go, so that a secret does not linger in freed
// memory (or a core dump); the text is empty afterwards.
void WipeText(std::string& text);
