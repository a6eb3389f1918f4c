/*
 * Provides shared helpers for the command runners. CLI11 validators check option text while
 * parsing, using the same parsers the runners call later. A usage-error throw is turned by main
 * into exit 2. Store lookups turn a missing store, reader, folder or lock into a StoreError with a
 * readable message.
 */
#include "cli_support.h"

#include "store_text.h"

namespace softtoken {

void usageError(const std::string& what)
{
    throw StoreError(what, USAGE_ERROR);
}

CLI::Validator numberIn(const std::string& what, std::uint64_t max)
{
    // The validator accepts by returning an empty string; any other string becomes the parse
    // error.
    return CLI::Validator(
        [max](std::string& text) -> std::string {
            try {
                parseNumber(text, max);
                return {};
            } catch (const StoreError&) {
                return "\"" + text + "\" is not a number from 0 to " + std::to_string(max);
            }
        },
        what + " (0 to " + std::to_string(max) + ")");
}

CLI::Validator idPathText()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                parseIdPath(text);
                return {};
            } catch (const StoreError& e) {
                return std::string("bad path: ") + e.what();
            }
        },
        "PATH");
}

CLI::Validator readerNameText()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text.empty() || text.size() > MAX_READER_NAME || !isPrintable(text)) {
                return "bad reader name: 1 to " + std::to_string(MAX_READER_NAME) +
                       " printable characters";
            }
            return {};
        },
        "READER");
}

std::uint64_t numberValue(const std::string& text)
{
    // The largest value allowed here is 2^63-1. Runners call this only on text that a numberIn
    // validator has already bounded more tightly.
    return parseNumber(text, ~std::uint64_t{0} >> 1);
}

ReaderList readersOfExistingStore(const std::string& dir)
{
    if (storeFolderState(dir) == FolderState::missing) {
        throw StoreError("no store at " + dir);
    }
    return loadReaders(dir);
}

// Checks in order: the store exists, the reader is plugged in (an unplugged one gets a hint to
// plug it), and the reader holds a token.
ReaderEntry readerWithToken(const std::string& dir, const std::string& name)
{
    ReaderList list = readersOfExistingStore(dir);
    const ReaderEntry* reader = findReader(list, name);
    if (reader == nullptr) {
        if (findUnplugged(list, name) != nullptr) {
            throw StoreError("reader \"" + name +
                             "\" is unplugged (plug it in with: softtoken plug)");
        }
        throw StoreError("no reader named \"" + name + "\" in the store at " + dir);
    }
    if (reader->tokenKey.empty()) {
        throw StoreError("reader \"" + name + "\" holds no token");
    }
    return *reader;
}

FileLock lockOrFail(const std::string& path, const std::string& what)
{
    FileLock lock;
    // The acquire waits up to lockTimeoutMilliseconds; if the lock is not free by then, the
    // command fails instead of waiting on.
    if (!lock.acquire(path, lockTimeoutMilliseconds())) {
        throw StoreError(what + " is locked by another process");
    }
    return lock;
}

Object& folderAt(Token& token, const IdPath& path)
{
    Object* folder = findObject(token.root, path);
    if (folder == nullptr) {
        throw StoreError("no folder " + (path.empty() ? std::string("/") : formatIdPath(path)));
    }
    if (!folder->isFolder) {
        throw StoreError(formatIdPath(path) + " is a file, not a folder");
    }
    return *folder;
}

std::string describeObject(const Object& object, bool isBoard)
{
    std::string text = formatId(object.id);
    // Board folders, directly under the master folder, also get their ID in decimal; for example,
    // board 7 shows formatId(7) followed by "(7)".
    if (isBoard && object.isFolder) {
        text += " (" + std::to_string(object.id) + ")";
    }
    // Folders end in "dir", and files end in their size in bytes.
    return text + " " + (object.isFolder ? std::string("dir") : std::to_string(object.data.size()));
}

} // namespace softtoken
