/*
 * Lists one board folder on the token in the given slot and deletes the folder only when the
 * listing is empty, logging each step; the listing is handed back.
 */
#include "remove_board.h"

#include "log/log.h"
#include "token/board_ops.h"
#include "token/token_path.h"

std::vector<std::uint16_t> removeBoardIfEmpty(std::uint16_t board, std::uint16_t slot)
{
    const TokenPath boardPath = {1, {board, 0}};
    logPrintf(1, "Checking of board %i\n", static_cast<int>(board));
    std::vector<std::uint16_t> children = listChildren(boardPath, slot);
    if (!children.empty()) {
        logPrintf(1, "Board %i is not empty\n", static_cast<int>(board));
        return children;
    }
    logPrintf(1, "Deleting board %i\n", static_cast<int>(board));
    deleteObject(boardPath, slot);
    return children;
}
