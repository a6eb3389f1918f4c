/*
 * Does the store's file-system work with Win32 calls: capped whole-file reads, replacement by a
 * flushed temporary moved over the target, folder creation, and a byte-range lock polled until a
 * deadline. HandleCloser closes handles on every way out, and fail turns the thread's last error
 * into a StoreError with the system's text.
 */
#include "store_files.h"

#include "store_model.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace softtoken {

namespace {

// The system's text for an error code, without its line end.
std::string systemReason(DWORD error)
{
    // FormatMessageA returns the number of characters it wrote, or 0 on failure, so the reason is
    // built from exactly that many.
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, sizeof text, nullptr);
    std::string reason(text, n);
    // Trailing line ends and periods are trimmed so the reason can follow a colon; an empty result
    // falls back to the number, as in "error 5".
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    throw StoreError(what + " " + path + ": " + systemReason(GetLastError()));
}

// Closes the handle when the holder leaves scope, so early returns and throws do not leak it.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

} // namespace

FileSignature fileSignature(const std::string& path)
{
    FileSignature sig;
    // Opened with no access rights, only to query the file's information; the share flags let this
    // succeed while other processes have the file open.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return sig;
    }
    HandleCloser closer{h};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        return sig;
    }
    sig.exists = true;
    sig.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // FILETIME counts 100-nanosecond ticks since 1601, so the value is multiplied by 100.
    sig.mtimeNanoseconds = static_cast<std::int64_t>(
        ((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
         info.ftLastWriteTime.dwLowDateTime) *
        100);
    sig.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    sig.device = info.dwVolumeSerialNumber;
    return sig;
}

std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return std::nullopt;
        }
        fail("cannot open", path);
    }
    HandleCloser closer{h};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            fail("cannot read", path);
        }
        if (n == 0) {
            break;
        }
        // Checked before appending, so no more than maxBytes are kept; closer still closes the
        // handle when this throws.
        if (bytes.size() + n > maxBytes) {
            throw StoreError("file too large: " + path);
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

void writeFileDurably(const std::string& path, const std::string& bytes)
{
    // The process ID keeps temporaries of different processes apart; CREATE_ALWAYS truncates a
    // leftover one, and share mode 0 keeps others out while it is written.
    std::string temporary = path + ".tmp" + std::to_string(GetCurrentProcessId());
    HANDLE h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail("cannot create", temporary);
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD n = 0;
        // WriteFile takes a DWORD count, so the bytes go in chunks of at most 1 MiB (1 << 20); the
        // loop stops at the first failed write.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        ok = WriteFile(h, bytes.data() + done, chunk, &n, nullptr) != 0;
        done += n;
    }
    // The data is flushed to disk before the move, so the target is only ever replaced by flushed
    // content.
    ok = ok && FlushFileBuffers(h) != 0;
    CloseHandle(h);
    // MOVEFILE_WRITE_THROUGH returns only when the rename is on disk.
    if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        fail("cannot replace", path);
    }
}

void removeFileDurably(const std::string& path)
{
    if (!DeleteFileA(path.c_str())) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            fail("cannot remove", path);
        }
    }
}

void appendToFile(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD n = 0;
    // FILE_APPEND_DATA makes the write land at the end of the file; its result is ignored.
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(h);
}

bool folderExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FolderState storeFolderState(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return FolderState::missing;
        }
        fail("cannot open store", path);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw StoreError("cannot open store " + path + ": not a folder");
    }
    return FolderState::folder;
}

void makeFolders(const std::string& path)
{
    if (path.empty() || folderExists(path)) {
        return;
    }
    auto slash = path.find_last_of("/\\");
    // Recursion stops at a drive root and at a leading slash; example: "C:\a\b" creates "C:\a"
    // first, whose parent "C:" is not recursed into.
    if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':') {
        makeFolders(path.substr(0, slash));
    }
    if (!CreateDirectoryA(path.c_str(), nullptr)) {
        // ERROR_ALREADY_EXISTS can mean another process made the folder meanwhile; only a
        // non-folder of that name is refused.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            fail("cannot create folder", path);
        }
        if (!folderExists(path)) {
            throw StoreError("cannot create folder " + path +
                             ": a file of that name is in the way");
        }
    }
}

bool FileLock::acquire(const std::string& path, int timeoutMilliseconds)
{
    release();
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail("cannot open lock file", path);
    }
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        OVERLAPPED whole{};
        // Locks one byte at offset 0 without waiting; any failure is retried every 5 ms until the
        // deadline, and a timeout of 0 gives one try.
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            fd_ = reinterpret_cast<std::intptr_t>(h);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CloseHandle(h);
    return false;
}

void FileLock::release()
{
    if (fd_ != -1) {
        HANDLE h = reinterpret_cast<HANDLE>(fd_);
        OVERLAPPED whole{};
        // Unlocks the same one-byte range that acquire locked, then closes the handle.
        UnlockFileEx(h, 0, 1, 0, &whole);
        CloseHandle(h);
        fd_ = -1;
    }
}

std::string defaultStoreFolder()
{
    const char* local = std::getenv("LOCALAPPDATA");
    if (local != nullptr && local[0] != '\0') {
        return std::string(local) + "\\softtoken";
    }
    return "softtoken-store";
}

void killThisProcess()
{
    // Ends the process at once with exit code 137, running no destructors; _Exit follows only if
    // TerminateProcess returns.
    TerminateProcess(GetCurrentProcess(), 137);
    std::_Exit(137);
}

} // namespace softtoken
