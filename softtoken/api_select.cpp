// Selection: the master folder, the parent folder, an object by its path,
// and a child of the current folder in turn.
#include "api_select.h"
#include "api_call.h"

#include "tokenapi.h"

namespace softtoken {

const Token& tokenOf(LibraryState& state, const ReaderState& r)
{
    return cachedToken(state, r.dir, r.key);
}

const Object& currentFolder(const Token& token, const ReaderState& r)
{
    const Object* folder = findObject(token.root, r.folder);
    if (folder == nullptr || !folder->isFolder) {
        throw StoreError("current folder no longer exists", ERROR_NOT_FOUND);
    }
    return *folder;
}

void fillFcp(FcpState* fcp, const Object& object)
{
    if (fcp != nullptr) {
        fcp->filled = true;
        fcp->id = object.id;
        fcp->isFolder = object.isFolder;
        fcp->length = object.isFolder ? 0 : static_cast<std::uint16_t>(object.data.size());
    }
}

void selectObject(ReaderState& r, const IdPath& path, const Object& object)
{
    r.object = path;
    if (object.isFolder) {
        r.folder = path;
    } else {
        r.folder.assign(path.begin(), path.end() - 1);
    }
}

} // namespace softtoken

using namespace softtoken;

extern "C" {

TOKENAPI(RT_RESULT) rtSelectMF(RT_HANDLE reader, uint32_t reserved)
{
    return runCall(
        "rtSelectMF", RT_RESULT{0},
        [&](LibraryState& state) { return siteOfReader(state, reader); },
        [&](LibraryState& state) -> RT_RESULT {
            auto& r = readerOf(state, reader);
            tokenOf(state, r);
            r.folder.clear();
            r.object.clear();
            return 1;
        },
        [&](bool) { return std::to_string(reader) + ", " + std::to_string(reserved); });
}

TOKENAPI(RT_RESULT) rtSelectUpperFolder(RT_HANDLE reader, uint32_t reserved)
{
    return runCall(
        "rtSelectUpperFolder", RT_RESULT{0},
        [&](LibraryState& state) { return siteOfReader(state, reader); },
        [&](LibraryState& state) -> RT_RESULT {
            auto& r = readerOf(state, reader);
            currentFolder(tokenOf(state, r), r);
            if (r.folder.empty()) {
                throw StoreError("the master folder has no parent", ERROR_NOT_FOUND);
            }
            r.folder.pop_back();
            r.object = r.folder;
            return 1;
        },
        [&](bool) { return std::to_string(reader) + ", " + std::to_string(reserved); });
}

TOKENAPI(RT_RESULT) rtSelectByPath(RT_HANDLE reader, const uint16_t* ids, uint32_t idCount,
                                   uint32_t flags, RT_HANDLE fcp)
{
    return runCall(
        "rtSelectByPath", RT_RESULT{0},
        [&](LibraryState& state) { return siteOfReader(state, reader); },
        [&](LibraryState& state) -> RT_RESULT {
            auto& r = readerOf(state, reader);
            FcpState* f = optionalFcp(state, fcp);
            if ((ids == nullptr && idCount != 0) || idCount > MAX_DEPTH) {
                throw StoreError("bad path", ERROR_BAD_ARGUMENT);
            }
            IdPath path(ids, ids + idCount);
            const Object* object = findObject(tokenOf(state, r).root, path);
            if (object == nullptr) {
                throw StoreError("no object at this path", ERROR_NOT_FOUND);
            }
            selectObject(r, path, *object);
            fillFcp(f, *object);
            return 1;
        },
        [&](bool) {
            return std::to_string(reader) + ", " + traceIds(ids, idCount) + ", " +
                   std::to_string(idCount) + ", " + std::to_string(flags) + ", " +
                   std::to_string(fcp);
        });
}

TOKENAPI(RT_RESULT) rtSelectChildFileObject(RT_HANDLE reader, uint16_t id, uint32_t mode,
                                            RT_HANDLE fcp)
{
    return runCall(
        "rtSelectChildFileObject", RT_RESULT{0},
        [&](LibraryState& state) { return siteOfReader(state, reader); },
        [&](LibraryState& state) -> RT_RESULT {
            auto& r = readerOf(state, reader);
            FcpState* f = optionalFcp(state, fcp);
            const Object& folder = currentFolder(tokenOf(state, r), r);
            const auto& children = folder.children;
            std::size_t index = children.size();
            if (mode == 0) {
                index = 0; // the first child
            } else if (mode == 1 || mode == 2) {
                for (std::size_t i = 0; i < children.size(); ++i) {
                    if (children[i].id == id) {
                        index = mode == 1 ? i : i + 1; // the child itself, or the next one
                        break;
                    }
                }
            } else {
                throw StoreError("bad mode", ERROR_BAD_ARGUMENT);
            }
            if (index >= children.size()) {
                throw StoreError("no such child", ERROR_NOT_FOUND);
            }
            IdPath path = r.folder;
            path.push_back(children[index].id);
            fillFcp(f, children[index]);
            selectObject(r, path, children[index]);
            return 1;
        },
        [&](bool) {
            return std::to_string(reader) + ", " + formatId(id) + ", " + std::to_string(mode) +
                   ", " + std::to_string(fcp);
        });
}

} // extern "C"
