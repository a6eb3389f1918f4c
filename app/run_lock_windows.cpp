// The run lock on Windows: a named mutex in the global namespace, which
// every user of the machine may open and wait on.
#include "run_lock.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <sddl.h>

namespace {

// Waiting on the mutex and releasing it is all a run needs; asking for no
// more lets a run open the mutex that another user's run created.
constexpr DWORD RUN_LOCK_ACCESS = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Everyone may wait on and release the mutex; the system and the
// administrators have full access. Without this, the creator's default
// permissions would refuse the mutex to every other user ("access denied"),
// and the runs of two users would no longer exclude each other.
constexpr const wchar_t* RUN_LOCK_SECURITY = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)";

HANDLE openRunMutex(const wchar_t* name)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(RUN_LOCK_SECURITY, SDDL_REVISION_1,
                                                             &descriptor, nullptr) == 0) {
        descriptor = nullptr;
    }
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    HANDLE mutex =
        CreateMutexExW(descriptor != nullptr ? &attributes : nullptr, name, 0, RUN_LOCK_ACCESS);
    if (descriptor != nullptr) {
        LocalFree(descriptor);
    }
    return mutex;
}

} // namespace

runLockGuard::runLockGuard() : handle(-1)
{
    HANDLE mutex = openRunMutex(L"Global\\boardtool-run-lock");
    if (mutex == nullptr) {
        // A session that may not create objects in the global namespace
        // still keeps its own runs apart.
        mutex = openRunMutex(L"Local\\boardtool-run-lock");
    }
    if (mutex == nullptr) {
        return;
    }
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    // An abandoned mutex was held by a process that died: it is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return;
    }
    handle = reinterpret_cast<std::intptr_t>(mutex);
}

runLockGuard::~runLockGuard()
{
    if (handle != -1) {
        HANDLE mutex = reinterpret_cast<HANDLE>(handle);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}
