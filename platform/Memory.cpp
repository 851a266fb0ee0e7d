#include "Memory.h"

#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void WipeText(std::string& text)
{
    // explicit_bzero is not removed as a dead store, as memset before a free may be.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}
