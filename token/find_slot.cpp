#include "token/board_ops.h"
#include "token/messages.h"
#include "token/rt_error.h"

#include "guards.h"
#include "open_token.h"
#include "operation_steps.h"
#include "probe_slot.h"

std::uint16_t probeSlot(const TokenPath& path, std::uint16_t slot)
{
    readerGuard reader(openToken(OPERATION_ACCESS_LEVEL, slot));
    if (!selectPath(reader.handle, path)) {
        throwTokenError(NOT_FOUND);
    }
    return slot;
}

std::uint16_t findSlot(const TokenPath& path)
{
    // Slots are tried in order until one holds the object. "No such token"
    // means every reader has been tried; any other failure ends the search
    // at that slot.
    for (std::uint32_t slot = 0; slot <= 0xFFFF; ++slot) {
        try {
            return probeSlot(path, static_cast<std::uint16_t>(slot));
        } catch (const rtError& error) {
            if (error.code == NO_SUCH_TOKEN.code) {
                break;
            }
            if (error.code != NOT_FOUND.code) {
                throw;
            }
        }
    }
    throwTokenError(NOT_FOUND);
}
