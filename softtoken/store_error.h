// The emulator's one exception, StoreError, and the codes it carries: what
// the library's rtGetLastError reports after the failed call.
#ifndef SOFTTOKEN_STORE_ERROR_H
#define SOFTTOKEN_STORE_ERROR_H

#include <cstdint>
#include <stdexcept>
#include <string>

namespace softtoken {

enum LastError : std::uint32_t {
    ERROR_NONE = 0,
    ERROR_BAD_HANDLE = 1,
    ERROR_BAD_ARGUMENT = 2,
    ERROR_NOT_FOUND = 3,
    ERROR_EXISTS = 4,
    ERROR_NO_MEMORY = 5,
    ERROR_NOT_LOGGED_IN = 6,
    ERROR_WRONG_PIN = 7,
    ERROR_LOCK_TIMEOUT = 8,
    ERROR_STORE = 9, // damaged store or an I/O failure
    ERROR_INJECTED = 10,
    ERROR_WRONG_KIND = 11, // a file where a folder is needed, or the reverse
    ERROR_OUT_OF_BOUNDS = 12,
    ERROR_NOT_EMPTY = 13,
    ERROR_NO_TOKEN = 14,
    ERROR_BUFFER_TOO_SMALL = 15,
    ERROR_NOT_LOCKED = 16,
};

// A damaged store, a missing object, a refused change. The library turns it
// into a failure result and `code` into its last error; the CLI prints its
// text and exits 1.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message, std::uint32_t errorCode = ERROR_STORE)
        : std::runtime_error(message), code(errorCode)
    {
    }
    std::uint32_t code;
};

} // namespace softtoken

#endif
