/*
 * Asks glibc's malloc_trim, keeping zero padding, to release free heap memory.
 */
#include "platform/FreedMemory.h"

#include <malloc.h>

namespace platform {

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace platform
