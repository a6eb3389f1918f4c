// Folder and file operations on the token in one slot. Each one opens the
// token, does its work and closes it again; failures are rtError, raised
// through throwTokenError (token/messages.h names them).
#ifndef TOKEN_BOARD_OPS_H
#define TOKEN_BOARD_OPS_H

#include <cstdint>
#include <optional>
#include <vector>

#include "token/token_path.h"

// Reads the file the path names into `buffer`, at most `capacity` bytes;
// returns the number of bytes placed. NOT_FOUND when it cannot be selected.
std::uint32_t readDataFile(const TokenPath& path, std::uint8_t* buffer, std::uint32_t capacity,
                           std::uint16_t slot);
// Replaces the file the path names (depth 1 or more) by exactly `length`
// bytes of `data`: the old file is deleted, a new one created and written.
bool writeDataFile(const TokenPath& path, const std::uint8_t* data, std::uint16_t length,
                   std::uint16_t slot);
// Creates the folder the path names (depth 1 or more); prints "Created", or
// "Directory exist" when the object is there already.
bool createFolder(const TokenPath& path, std::uint16_t slot);
// The IDs of the folder's direct children (depth 0: the master folder), in
// the token's order.
std::vector<std::uint16_t> listChildren(const TokenPath& path, std::uint16_t slot);
// Deletes the file or folder the path names. NOT_FOUND when it cannot be
// selected.
bool deleteObject(const TokenPath& path, std::uint16_t slot);
// The first slot, counting from 0, whose token holds the object the path
// names. NOT_FOUND when no token holds it.
std::uint16_t findSlot(const TokenPath& path);
// Free bytes on the token.
std::uint32_t getFreeMemory(std::uint16_t slot);

// The same operations where "not found" (code 9) is a routine answer: it
// comes back as an empty result instead of an rtError. The raise has still
// written its "ERROR: " line on the console; every other failure passes on.
std::optional<std::uint16_t> findSlotIfPresent(const TokenPath& path);
std::optional<std::uint32_t> readDataFileIfPresent(const TokenPath& path, std::uint8_t* buffer,
                                                   std::uint32_t capacity, std::uint16_t slot);
// False when the object was not found.
bool deleteObjectIfPresent(const TokenPath& path, std::uint16_t slot);

#endif
