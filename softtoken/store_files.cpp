// The parts of store_files.h that are the same on every platform; what
// differs is in store_files_posix.cpp and store_files_windows.cpp.
#include "store_files.h"

#include <cstdlib>
#include <string>

namespace softtoken {

FileLock::~FileLock()
{
    // Releasing here ends the lock as soon as its owner goes out of scope.
    release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_)
{
    // -1 marks the moved-from lock as holding nothing, so its destructor releases nothing.
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // Any lock this object holds is released before it takes over the other's.
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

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
        // The limit is checked after each digit, so value never grows far past it and cannot
        // overflow.
        value = value * 10 + (*c - '0');
        if (value > MAX_LOCK_TIMEOUT_MS) {
            return DEFAULT_LOCK_TIMEOUT_MS;
        }
    }
    return static_cast<int>(value);
}

std::string storeFolderFromEnvironment()
{
    const char* dir = std::getenv("SOFTTOKEN_DIR");
    if (dir != nullptr && dir[0] != '\0') {
        return dir;
    }
    return defaultStoreFolder();
}

} // namespace softtoken
