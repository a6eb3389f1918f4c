/*
 * Deletes the object a path names on one slot's token. The readerGuard logs out, unlocks and
 * closes the reader on return and on either raise.
 */
#include "token/board_ops.h"
#include "token/messages.h"
#include "token/rt_error.h"

#include "guards.h"
#include "open_token.h"
#include "operation_steps.h"
#include "tokenapi.h"

bool deleteObject(const TokenPath& path, std::uint16_t slot)
{
    readerGuard reader(openToken(OPERATION_ACCESS_LEVEL, slot));
    if (!selectPath(reader.handle, path)) {
        throwTokenError(NOT_FOUND);
    }
    if (rtDeleteCurrentFileObject(reader.handle) == 0) {
        throwTokenError(DELETE_FAILED);
    }
    return true;
}
