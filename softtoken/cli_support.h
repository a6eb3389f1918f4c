// Helpers the softtoken commands share: checked arguments, the store and its
// readers as the commands need them, and changes under the token's lock.
#ifndef SOFTTOKEN_CLI_SUPPORT_H
#define SOFTTOKEN_CLI_SUPPORT_H

#include "cli_context.h"
#include "store_access.h"
#include "store_files.h"
#include "store_model.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace softtoken {

// A misused command line: exit 2 with the message and a hint to --help.
[[noreturn]] void usageError(const std::string& what);

// Checks an option's value: a decimal or 0x-hex number from 0 to max; the
// message names the range. `what` names the value ("BYTES").
CLI::Validator numberIn(const std::string& what, std::uint64_t max);
// Checks a PATH argument: IDs separated by "/".
CLI::Validator idPathText();
// Checks a reader name: 1 to 255 printable characters.
CLI::Validator readerNameText();

// The value a numberIn-checked option holds.
std::uint64_t numberValue(const std::string& text);

// The readers of a store that must exist: throws "no store at DIR" when the
// folder is missing, and the path with the system's reason when it cannot
// be looked at.
ReaderList readersOfExistingStore(const std::string& dir);
// A plugged-in reader that holds a token, in a store that must exist.
ReaderEntry readerWithToken(const std::string& dir, const std::string& name);

// Takes the lock at `path` or fails with "WHAT is locked by another process".
FileLock lockOrFail(const std::string& path, const std::string& what);

// One folder on a token, or a failure naming the path.
Object& folderAt(Token& token, const IdPath& path);

// "0x0159 (345) dir" for a board (a folder right under the master folder),
// "0x1001 340" for a file, "0x0020 dir" for another folder.
std::string describeObject(const Object& object, bool isBoard);

// Changes a token under its lock and saves it; nothing is saved when
// `change` throws.
template <class Change>
void changeToken(const std::string& dir, const std::string& name, Change change)
{
    std::string key = readerWithToken(dir, name).tokenKey;
    changeTokenUnderLock(
        dir, key, false, StoreError("the token in \"" + name + "\" is locked by another process"),
        [&] { return loadToken(dir, key); }, change,
        [&](const Token& token) { saveToken(dir, key, token); });
}

} // namespace softtoken

#endif
