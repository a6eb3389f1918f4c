// The commands on what a token holds: ls, tree, read, mkdir, write and rm.
#include "cli_commands.h"
#include "cli_support.h"

#include <istream>
#include <memory>
#include <ostream>

namespace softtoken {

namespace {

// Filled by CLI11 while parsing and read later by the runner, so it is shared through a
// shared_ptr.
struct ReaderAndPath {
    std::string reader;
    std::string path;
};

// READER and PATH, PATH required or not.
std::shared_ptr<ReaderAndPath> readerAndPath(CLI::App& command, bool pathRequired,
                                             const char* pathHelp)
{
    auto o = std::make_shared<ReaderAndPath>();
    command.add_option("READER", o->reader, "a plugged-in reader")->required();
    // The path text is checked while parsing, so a bad path is a usage error with exit 2 before
    // the store is touched.
    auto* path = command.add_option("PATH", o->path, pathHelp)->check(idPathText());
    if (pathRequired) {
        path->required();
    }
    return o;
}

// Throws StoreError if the store is missing, or if the reader is unknown, unplugged or holds no
// token. Otherwise it loads the token under the reader's key, without taking the store lock.
Token tokenOfReader(const std::string& dir, const std::string& name)
{
    return loadToken(dir, readerWithToken(dir, name).tokenKey);
}

// Walks the tree depth first, indenting each object two spaces per level below its parent. Depth 1
// holds the master folder's children, which describeObject treats as boards: a board gets two
// spaces, and a file inside it gets four.
void treeLines(const Object& folder, std::size_t depth, std::string& text)
{
    for (const auto& child : folder.children) {
        text += std::string(2 * depth, ' ') + describeObject(child, depth == 1) + "\n";
        treeLines(child, depth + 1, text);
    }
}

} // namespace

CommandRun defineLs(CLI::App& command)
{
    // With no PATH the master folder is listed, and its children are shown as boards.
    auto o = readerAndPath(command, false, "a folder (default: the master folder)");
    return [o](const CliContext& c) {
        IdPath path = parseIdPath(o->path);
        Token token = tokenOfReader(c.dir, o->reader);
        std::string text;
        for (const auto& child : folderAt(token, path).children) {
            text += describeObject(child, path.empty()) + "\n";
        }
        c.out << text;
        return 0;
    };
}

CommandRun defineTree(CLI::App& command)
{
    auto name = std::make_shared<std::string>();
    command.add_option("READER", *name, "a plugged-in reader")->required();
    return [name](const CliContext& c) {
        Token token = tokenOfReader(c.dir, *name);
        // The first line stands for the master folder; everything below it is indented by depth.
        std::string text = "/\n";
        treeLines(token.root, 1, text);
        c.out << text;
        return 0;
    };
}

CommandRun defineRead(CLI::App& command)
{
    auto o = readerAndPath(command, true, "a file");
    return [o](const CliContext& c) {
        IdPath path = parseIdPath(o->path);
        Token token = tokenOfReader(c.dir, o->reader);
        const Object* file = findObject(token.root, path);
        if (file == nullptr) {
            // An empty path always names an existing folder, so this message is only ever built
            // from a non-empty path.
            throw StoreError("no file " + formatIdPath(path));
        }
        if (file->isFolder) {
            // An empty path is shown as "/".
            throw StoreError((path.empty() ? std::string("/") : formatIdPath(path)) +
                             " is a folder");
        }
        // The bytes go out raw, with no newline added.
        c.out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
        return 0;
    };
}

CommandRun defineMkdir(CLI::App& command)
{
    auto o = readerAndPath(command, true, "the new folder; its parent must exist");
    return [o](const CliContext& c) {
        IdPath path = parseIdPath(o->path);
        // The master folder has no parent and cannot be created, so an empty path is refused as a
        // usage error.
        if (path.empty()) {
            usageError("mkdir needs a folder path");
        }
        // The change is made inside changeToken on the token it passes in. A StoreError thrown
        // inside ends the command with exit 1.
        changeToken(c.dir, o->reader, [&](Token& token) {
            IdPath parentPath(path.begin(), path.end() - 1);
            Object& parent = folderAt(token, parentPath);
            if (findChild(parent, path.back()) != nullptr) {
                throw StoreError(formatIdPath(path) + " exists already");
            }
            // A folder costs what an object with zero bytes of data costs.
            if (freeMemory(token) < objectCost(0)) {
                throw StoreError("not enough free memory on the token");
            }
            // Appended last, so the new folder lists after its existing siblings.
            parent.children.push_back(Object{path.back(), true, {}, {}, {}});
        });
        return 0;
    };
}

CommandRun defineWrite(CLI::App& command)
{
    auto o = readerAndPath(command, true, "the file to create or replace");
    auto size = std::make_shared<std::string>();
    command.add_option("--size", *size, "N zero bytes instead of standard input")
        ->check(numberIn("N", MAX_FILE_SIZE));
    return [o, size](const CliContext& c) {
        IdPath path = parseIdPath(o->path);
        if (path.empty()) {
            usageError("write needs a file path");
        }
        std::string data;
        if (!size->empty()) {
            // The validator has already bounded --size by MAX_FILE_SIZE, so the cast fits.
            data.assign(static_cast<std::size_t>(numberValue(*size)), '\0');
        } else {
            char buffer[4096];
            // The loop also runs for a final short chunk: read fails at end of input, but gcount
            // still holds what it got. For example, 5000 bytes arrive as 4096 and then 904.
            while (c.in.read(buffer, sizeof buffer) || c.in.gcount() > 0) {
                data.append(buffer, static_cast<std::size_t>(c.in.gcount()));
                // The size is checked after each chunk, so oversized input stops early instead of
                // being read to the end.
                if (data.size() > MAX_FILE_SIZE) {
                    throw StoreError("standard input holds more than " +
                                     std::to_string(MAX_FILE_SIZE) +
                                     " bytes, the largest file size");
                }
            }
        }
        changeToken(c.dir, o->reader, [&](Token& token) {
            IdPath parentPath(path.begin(), path.end() - 1);
            Object& parent = folderAt(token, parentPath);
            // When a file is replaced, its old cost counts as free. For example, 100 free bytes
            // plus an old file costing 50 allow a new file costing up to 150.
            std::uint64_t available = freeMemory(token);
            Object* old = nullptr;
            for (auto& child : parent.children) {
                if (child.id == path.back()) {
                    old = &child;
                }
            }
            if (old != nullptr && old->isFolder) {
                throw StoreError(formatIdPath(path) + " is a folder");
            }
            if (old != nullptr) {
                available += objectCost(old->data.size());
            }
            if (available < objectCost(data.size())) {
                throw StoreError("not enough free memory on the token");
            }
            if (old != nullptr) {
                old->data = data; // keeps its place among its siblings
            } else {
                parent.children.push_back(Object{path.back(), false, {}, data, {}});
            }
        });
        return 0;
    };
}

CommandRun defineRm(CLI::App& command)
{
    auto o = readerAndPath(command, true, "a file or an empty folder");
    return [o](const CliContext& c) {
        IdPath path = parseIdPath(o->path);
        if (path.empty()) {
            usageError("the master folder cannot be removed");
        }
        changeToken(c.dir, o->reader, [&](Token& token) {
            IdPath parentPath(path.begin(), path.end() - 1);
            Object& parent = folderAt(token, parentPath);
            // Only folders have children, so a file or an empty folder passes the check. Returning
            // right after the erase keeps the loop from touching the invalidated iterator.
            for (auto it = parent.children.begin(); it != parent.children.end(); ++it) {
                if (it->id == path.back()) {
                    if (!it->children.empty()) {
                        throw StoreError("folder " + formatIdPath(path) + " is not empty");
                    }
                    parent.children.erase(it);
                    return;
                }
            }
            throw StoreError("no object " + formatIdPath(path));
        });
        return 0;
    };
}

} // namespace softtoken
