#include "api_state.h"

#include "store_access.h"

#include <utility>

namespace softtoken {

LibraryState& libraryState()
{
    static LibraryState* state = new LibraryState;
    return *state;
}

std::uint32_t newHandle(LibraryState& state)
{
    for (;;) {
        ++state.lastHandle;
        std::uint32_t h = state.lastHandle;
        if (h != 0 && state.enumerations.count(h) == 0 && state.readers.count(h) == 0 &&
            state.fcps.count(h) == 0) {
            return h;
        }
    }
}

namespace {

// The cached value of one store file under `key`, loaded afresh by `load`
// when the file's signature changed. A failed load leaves no entry behind.
template <class T, class Load>
const T& cachedFile(std::unordered_map<std::string, Cached<T>>& cache, const std::string& key,
                    const FileSignature& signature, Load load)
{
    auto found = cache.find(key);
    if (found != cache.end() && found->second.signature == signature) {
        return found->second.value;
    }
    cache.erase(key);
    T value = load();
    auto& entry = cache[key];
    entry.signature = signature;
    entry.value = std::move(value);
    return entry.value;
}

// The entry of an open handle, or "unknown WHAT handle".
template <class T>
T& handleEntry(std::unordered_map<std::uint32_t, T>& table, std::uint32_t handle, const char* what)
{
    auto found = table.find(handle);
    if (found == table.end()) {
        throw StoreError(std::string("unknown ") + what + " handle", ERROR_BAD_HANDLE);
    }
    return found->second;
}

} // namespace

const ReaderList& cachedReaders(LibraryState& state, const std::string& dir)
{
    auto signature = fileSignature(readersFilePath(dir));
    return cachedFile(state.readersCache, dir, signature,
                      [&] { return signature.exists ? loadReaders(dir) : ReaderList{}; });
}

const Token& cachedToken(LibraryState& state, const std::string& dir, const std::string& key)
{
    auto path = tokenFilePath(dir, key);
    return cachedFile(state.tokenCache, path, fileSignature(path),
                      [&] { return loadToken(dir, key); });
}

const FaultList& cachedFaults(LibraryState& state, const std::string& dir)
{
    auto signature = fileSignature(faultsFilePath(dir));
    return cachedFile(state.faultsCache, dir, signature,
                      [&] { return signature.exists ? loadFaults(dir) : FaultList{}; });
}

void storeToken(LibraryState& state, const std::string& dir, const std::string& key,
                const Token& token)
{
    auto path = tokenFilePath(dir, key);
    state.tokenCache.erase(path);
    saveToken(dir, key, token);
    auto& entry = state.tokenCache[path];
    entry.signature = fileSignature(path);
    entry.value = token;
}

ReaderState& anyReaderOf(LibraryState& state, std::uint32_t handle)
{
    return handleEntry(state.readers, handle, "reader");
}

ReaderState& readerOf(LibraryState& state, std::uint32_t handle)
{
    auto& r = anyReaderOf(state, handle);
    const ReaderEntry* entry = findReader(cachedReaders(state, r.dir), r.name);
    if (r.pulled || entry == nullptr || entry->tokenKey != r.key) {
        // Pulled out (or removed): as with a real reader, the handle is good
        // for nothing but closing, and its lock and login went with it.
        r.lock.release();
        r.user = 0;
        r.pulled = true; // plugging it in again does not revive the handle
        throw StoreError("the reader was unplugged", ERROR_NO_TOKEN);
    }
    return r;
}

EnumerationState& enumerationOf(LibraryState& state, std::uint32_t handle)
{
    return handleEntry(state.enumerations, handle, "enumeration");
}

FcpState& fcpOf(LibraryState& state, std::uint32_t handle)
{
    return handleEntry(state.fcps, handle, "FCP");
}

FcpState* optionalFcp(LibraryState& state, std::uint32_t handle)
{
    return handle == 0 ? nullptr : &fcpOf(state, handle);
}

bool processHoldsLock(const LibraryState& state, const std::string& dir, const std::string& key)
{
    for (const auto& [handle, reader] : state.readers) {
        if (reader.lock.held() && reader.dir == dir && reader.key == key) {
            return true;
        }
    }
    return false;
}

} // namespace softtoken
