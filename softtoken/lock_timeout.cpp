/*
 * Reads how long a lock is waited for from SOFTTOKEN_LOCK_TIMEOUT_MS, and falls back to the
 * default for an unset, empty, non-digit or too-large value.
 */
#include "store_files.h"

#include <cstdlib>
#include <string>

namespace softtoken {

int lockTimeoutMilliseconds()
{
    const char* text = std::getenv("SOFTTOKEN_LOCK_TIMEOUT_MS");
    if (text == nullptr || text[0] == '\0') {
        return DEFAULT_LOCK_TIMEOUT_MS;
    }
    long value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return DEFAULT_LOCK_TIMEOUT_MS;
        }
        value = value * 10 + (*c - '0');
        // Example: "600001" gives the default.
        if (value > MAX_LOCK_TIMEOUT_MS) {
            return DEFAULT_LOCK_TIMEOUT_MS;
        }
    }
    return static_cast<int>(value);
}

} // namespace softtoken
