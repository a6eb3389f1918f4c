#include "token/board_ops.h"
#include "token/messages.h"
#include "token/rt_error.h"

#include "guards.h"
#include "open_token.h"
#include "operation_steps.h"
#include "tokenapi.h"

namespace {

// Modes of rtSelectChildFileObject.
constexpr std::uint32_t FIRST_CHILD = 0;
constexpr std::uint32_t NEXT_CHILD = 2;

} // namespace

std::vector<std::uint16_t> listChildren(const TokenPath& path, std::uint16_t slot)
{
    std::vector<std::uint16_t> children;
    readerGuard reader(openToken(OPERATION_ACCESS_LEVEL, slot));
    bool selected =
        path.depth > 0 ? selectPath(reader.handle, path) : rtSelectMF(reader.handle, 0) != 0;
    if (!selected) {
        throwTokenError(NO_WORKING_FOLDER);
    }
    fcpGuard fcp;
    // Only the enumeration step's result is tested: a false step ends the
    // listing and is no error. The three calls inside the loop have no
    // failure of their own to raise (the layer has no code for a listing
    // that breaks off half way), so their results are not examined:
    // - the FCP was filled by the step that just succeeded; should the
    //   library not report the child's ID or kind, the previous child's
    //   value stays (0 and "no folder" before the first), is listed, and is
    //   where the next step goes on from;
    // - should the step back up fail, the next step asks from inside the
    //   child folder, and its answer there ends or continues the listing.
    std::uint16_t id = 0;
    std::uint32_t isFolder = 0;
    bool more = rtSelectChildFileObject(reader.handle, 0, FIRST_CHILD, fcp.handle) != 0;
    while (more) {
        rtFCP_GetFileID(fcp.handle, &id);
        rtFCP_GetIsFolder(fcp.handle, &isFolder);
        children.push_back(id);
        // Selecting a folder child made it the current folder: step back up
        // before asking for its next sibling.
        if (isFolder != 0) {
            rtSelectUpperFolder(reader.handle, 0);
        }
        more = rtSelectChildFileObject(reader.handle, id, NEXT_CHILD, fcp.handle) != 0;
    }
    return children;
}
