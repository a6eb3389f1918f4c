// The last step of a move or a delete: the source board folder goes when
// nothing is left in it.
#ifndef APP_REMOVE_BOARD_H
#define APP_REMOVE_BOARD_H

#include <cstdint>
#include <vector>

// Lists the folder of `board` on the token in `slot` and deletes the folder
// when the list is empty. Returns the children found (empty when the folder
// was deleted). Token failures pass out as rtError.
std::vector<std::uint16_t> removeBoardIfEmpty(std::uint16_t board, std::uint16_t slot);

#endif
