// The run lock on POSIX systems: flock on a lock file in the user's runtime
// folder, which the system releases when the holder dies.
#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* LOCK_FILE_NAME = "boardtool-run.lock";

std::string lockFilePath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return std::string(runtime) + "/" + LOCK_FILE_NAME;
    }
    // The temporary folder is shared by every user: the user ID in the name
    // keeps each user's lock to itself.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    const std::string folder = error ? std::string("/tmp") : temporary.string();
    return folder + "/boardtool-run-" + std::to_string(static_cast<unsigned long>(getuid())) +
           ".lock";
}

} // namespace

runLockGuard::runLockGuard() : handle(-1)
{
    // Read access is enough for flock; a link planted in a shared folder is
    // not followed.
    const int descriptor =
        open(lockFilePath().c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(descriptor);
        return;
    }
    handle = descriptor;
}

runLockGuard::~runLockGuard()
{
    if (handle >= 0) {
        // Closing the only descriptor releases the lock.
        close(static_cast<int>(handle));
    }
}
