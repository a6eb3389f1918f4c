// Pulling a reader out and plugging it in again: unplug and plug.
#include "cli_commands.h"
#include "cli_support.h"

#include <memory>
#include <ostream>

namespace softtoken {

namespace {

// Moves the reader named `name` from one list to the end of the other.
bool moveReader(std::vector<ReaderEntry>& from, std::vector<ReaderEntry>& to,
                const std::string& name)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->name == name) {
            to.push_back(*it);
            from.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

CommandRun defineUnplug(CLI::App& command)
{
    auto name = std::make_shared<std::string>();
    command.add_option("READER", *name, "a plugged-in reader")->required();
    return [name](const CliContext& c) {
        readersOfExistingStore(c.dir);
        FileLock storeLock = lockOrFail(storeLockPath(c.dir), "the store");
        ReaderList list = loadReaders(c.dir);
        if (findUnplugged(list, *name) != nullptr) {
            throw StoreError("reader \"" + *name + "\" is unplugged already");
        }
        if (!moveReader(list.readers, list.unplugged, *name)) {
            throw StoreError("no reader named \"" + *name + "\" in the store at " + c.dir);
        }
        // No wait for the token's lock: a hand pulling a token does not wait
        // either. A process holding a handle finds its next call failing.
        saveReaders(c.dir, list);
        // Its lock goes with it: whoever locks the token once it is plugged
        // in again takes a new lock file, not the one the old holder keeps.
        const std::string key = list.unplugged.back().tokenKey;
        if (!key.empty()) {
            removeFileDurably(tokenLockPath(c.dir, key));
        }
        return 0;
    };
}

CommandRun definePlug(CLI::App& command)
{
    auto name = std::make_shared<std::string>();
    command.add_option("READER", *name, "an unplugged reader")->required();
    return [name](const CliContext& c) {
        readersOfExistingStore(c.dir);
        FileLock storeLock = lockOrFail(storeLockPath(c.dir), "the store");
        ReaderList list = loadReaders(c.dir);
        if (findReader(list, *name) != nullptr) {
            throw StoreError("reader \"" + *name + "\" is plugged in already");
        }
        if (!moveReader(list.unplugged, list.readers, *name)) {
            throw StoreError("no reader named \"" + *name + "\" in the store at " + c.dir);
        }
        saveReaders(c.dir, list);
        c.out << "\"" << *name << "\" plugged in at slot " << list.readers.size() - 1 << "\n";
        return 0;
    };
}

} // namespace softtoken
