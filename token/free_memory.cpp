/*
 * Reports the token's free bytes in one slot, with the token opened and closed around the single
 * query. A failed query raises rather than returning 0.
 */
#include "token/board_ops.h"
#include "token/messages.h"
#include "token/rt_error.h"

#include "guards.h"
#include "open_token.h"
#include "operation_steps.h"
#include "tokenapi.h"

std::uint32_t getFreeMemory(std::uint16_t slot)
{
    readerGuard reader(openToken(OPERATION_ACCESS_LEVEL, slot));
    std::uint32_t freeBytes = 0;
    if (rtGetTokenFreeMemory(reader.handle, &freeBytes) == 0) {
        throwTokenError(FREE_MEMORY_FAILED);
    }
    return freeBytes;
}
