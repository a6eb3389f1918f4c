/*
 * Creates one folder on the token in a slot. An object that the path already selects counts as
 * success with a notice, so nothing is created twice.
 */
#include "token/board_ops.h"
#include "token/messages.h"
#include "token/rt_error.h"

#include "access_attributes.h"
#include "guards.h"
#include "notice.h"
#include "open_token.h"
#include "operation_steps.h"
#include "tokenapi.h"

bool createFolder(const TokenPath& path, std::uint16_t slot)
{
    const std::uint16_t folderId = lastId(path);
    readerGuard reader(openToken(OPERATION_ACCESS_LEVEL, slot));
    if (selectPath(reader.handle, path)) {
        printNotice("Directory exist");
        return true;
    }
    // Makes the parent current, because rtCreateFolder adds its child to the current folder.
    selectParent(reader.handle, path);
    if (rtCreateFolder(reader.handle, folderId, ACCESS_ATTRIBUTES, ACCESS_ATTRIBUTE_COUNT) == 0) {
        throwTokenError(CREATE_FAILED);
    }
    printNotice("Created");
    return true;
}
