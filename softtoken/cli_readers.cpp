// The commands on readers: add, remove, list and info.
#include "cli_commands.h"
#include "cli_support.h"
#include "store_text.h"

#include <cstdio>
#include <memory>
#include <ostream>

namespace softtoken {

namespace {

// Under the store lock: the readers file as it is now, in a store folder
// that exists from here on.
struct LockedStore {
    // Callers keep the LockedStore alive until the readers file is saved, so the lock covers the
    // load, the change and the save.
    FileLock lock;
    ReaderList list;
};

LockedStore lockStore(const std::string& dir)
{
    // The folders are made first, so add works in a store that does not exist yet. The readers
    // file is read only once the lock is held.
    makeFolders(dir);
    LockedStore store;
    store.lock = lockOrFail(storeLockPath(dir), "the store");
    store.list = loadReaders(dir);
    return store;
}

} // namespace

CommandRun defineAdd(CLI::App& command)
{
    // The number options are kept as text so that one left out shows as empty.
    struct Options {
        std::string name, id, memory, pin1, pin2;
        bool empty = false;
    };
    auto o = std::make_shared<Options>();
    command.add_option("READER", o->name, "the reader's name")->required()->check(readerNameText());
    auto* id = command.add_option("--id", o->id, "the token ID (default: the token's key number)")
                   ->check(numberIn("ID", 0xFFFFFFFFu));
    auto* memory =
        command.add_option("--memory", o->memory, "the token's capacity in bytes (default 32768)")
            ->check(numberIn("BYTES", MAX_MEMORY));
    auto* pin1 = command.add_option("--pin1", o->pin1, "user type 1's PIN");
    auto* pin2 = command.add_option("--pin2", o->pin2, "user type 2's PIN");
    command.add_flag("--empty", o->empty, "a reader without a token")
        ->excludes(id, memory, pin1, pin2);
    // The PIN options themselves are captured so that count() can tell a PIN given as an empty
    // string from one left out.
    return [o, pin1, pin2](const CliContext& c) {
        Token token;
        if (!o->memory.empty()) {
            token.memory = static_cast<std::uint32_t>(numberValue(o->memory));
        }
        for (auto [option, text, pin] :
             {std::tuple{pin1, &o->pin1, &token.pin1}, std::tuple{pin2, &o->pin2, &token.pin2}}) {
            if (option->count() > 0) {
                // PIN rules are checked in the runner and reported as a usage error with exit 2.
                if (text->size() > MAX_PIN_LENGTH || !isPrintable(*text)) {
                    usageError(option->get_name() + ": at most " + std::to_string(MAX_PIN_LENGTH) +
                               " printable characters");
                }
                *pin = *text;
            }
        }
        LockedStore store = lockStore(c.dir);
        ReaderList& list = store.list;
        if (findReader(list, o->name) != nullptr) {
            throw StoreError("a reader named \"" + o->name + "\" is plugged in already");
        }
        if (findUnplugged(list, o->name) != nullptr) {
            throw StoreError("a reader named \"" + o->name +
                             "\" is unplugged: plug it in or remove it");
        }
        // The cap counts unplugged readers too, since they keep their names and tokens.
        if (list.readers.size() + list.unplugged.size() >= MAX_READERS) {
            throw StoreError("too many readers");
        }
        ReaderEntry entry{o->name, {}};
        if (!o->empty) {
            // The highest key is never handed out, so the counter cannot wrap around to 0.
            if (list.nextKey == 0xFFFFFFFFu) {
                throw StoreError("no token keys left");
            }
            // The key becomes the token's name as decimal text, and the counter moves on in the
            // list that is saved below.
            std::uint32_t key = list.nextKey++;
            entry.tokenKey = std::to_string(key);
            // Without --id, the token ID equals its key; for example, key 3 gives ID 3.
            token.id = o->id.empty() ? key : static_cast<std::uint32_t>(numberValue(o->id));
            // The token file comes first: a crash in between leaves an
            // unused file, never a reader without its token.
            saveToken(c.dir, entry.tokenKey, token);
        }
        list.readers.push_back(entry);
        saveReaders(c.dir, list);
        // The new reader is last, so its slot is the count minus one.
        c.out << "\"" << o->name << "\" plugged in at slot " << list.readers.size() - 1 << "\n";
        return 0;
    };
}

CommandRun defineRemove(CLI::App& command)
{
    auto name = std::make_shared<std::string>();
    command.add_option("READER", *name, "a plugged-in or unplugged reader")->required();
    return [name](const CliContext& c) {
        // This fails on a missing store before lockStore could create its folders.
        readersOfExistingStore(c.dir);
        LockedStore store = lockStore(c.dir);
        std::string key;
        bool found = false;
        // Plugged readers are searched before unplugged ones. found also stops the search of the
        // second list once a match has been erased.
        for (auto* readers : {&store.list.readers, &store.list.unplugged}) {
            for (auto it = readers->begin(); it != readers->end() && !found; ++it) {
                if (it->name == *name) {
                    key = it->tokenKey;
                    readers->erase(it);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            throw StoreError("no reader named \"" + *name + "\" in the store at " + c.dir);
        }
        // The readers file is saved before the token's files are deleted, so a crash in between
        // leaves only unused files behind.
        saveReaders(c.dir, store.list);
        if (!key.empty()) {
            removeFileDurably(tokenFilePath(c.dir, key));
            removeFileDurably(tokenLockPath(c.dir, key));
        }
        return 0;
    };
}

CommandRun defineList(CLI::App&)
{
    return [](const CliContext& c) {
        // A missing store lists no readers and exits 0; the note goes to standard error.
        if (storeFolderState(c.dir) == FolderState::missing) {
            c.err << "softtoken: no store at " << c.dir << " (no readers)\n";
            return 0;
        }
        ReaderList list = loadReaders(c.dir);
        std::size_t damaged = 0;
        std::string text;
        // Each line holds the slot, the name, the token ID, the capacity and the free bytes; a
        // reader without a token shows dashes.
        for (std::size_t slot = 0; slot < list.readers.size(); ++slot) {
            const auto& reader = list.readers[slot];
            text += std::to_string(slot) + "\t" + reader.name;
            if (reader.tokenKey.empty()) {
                text += "\t-\t-\t-\n";
                continue;
            }
            try {
                Token token = loadToken(c.dir, reader.tokenKey);
                char id[16];
                // The ID is printed as eight hex digits; for example, 7 prints as 0x00000007.
                std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(token.id));
                text += std::string("\t") + id + "\t" + std::to_string(token.memory) + "\t" +
                        std::to_string(freeMemory(token)) + "\n";
            } catch (const StoreError& e) {
                // The other readers are still worth seeing.
                text += std::string("\tdamaged\t") + e.what() + "\n";
                ++damaged;
            }
        }
        c.out << text;
        // The readable lines are written and flushed first, and then the failure gives exit 1.
        if (damaged > 0) {
            c.out.flush();
            throw StoreError(std::to_string(damaged) +
                             (damaged == 1 ? " token is" : " tokens are") + " damaged");
        }
        return 0;
    };
}

CommandRun defineInfo(CLI::App&)
{
    return [](const CliContext& c) {
        // Shows both the folder in use and where it came from: --dir, SOFTTOKEN_DIR or the
        // default.
        std::string text = "store\t" + c.dir + "\nfrom\t" + c.dirSource + "\n";
        if (storeFolderState(c.dir) == FolderState::missing) {
            text += "state\tno store yet (created by the first add)\n";
        }
        ReaderList list = loadReaders(c.dir);
        text += "plugged\t" + std::to_string(list.readers.size()) + "\n";
        text += "unplugged\t" + std::to_string(list.unplugged.size()) + "\n";
        for (const auto& reader : list.unplugged) {
            text += "unplugged reader\t" + reader.name + "\n";
        }
        c.out << text;
        return 0;
    };
}

} // namespace softtoken
