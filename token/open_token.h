// Opening the token in one slot for one operation: enumerate the readers,
// open, lock, log out, log in.
#ifndef TOKEN_OPEN_TOKEN_H
#define TOKEN_OPEN_TOKEN_H

#include <cstdint>

// Reader-name filter passed to every enumeration.
inline constexpr const char* READER_FILTER = "KeyToken";

// Opens, locks, logs out and logs in to the token in `slot`; accessLevel is
// 1 or 2. The caller owns the returned reader handle (readerGuard).
std::uint32_t openToken(std::uint8_t accessLevel, std::uint16_t slot);

#endif
