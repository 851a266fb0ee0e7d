#pragma once

// Hands memory that the program has freed back to the system, after a large reply is gone.
void ReleaseFreedMemory();
