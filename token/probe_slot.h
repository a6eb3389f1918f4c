// The single try of findSlot: does the token in one slot hold the object?
#ifndef TOKEN_PROBE_SLOT_H
#define TOKEN_PROBE_SLOT_H

#include <cstdint>

#include "token/token_path.h"

// Returns `slot` when its token holds the object the path names; NOT_FOUND
// when it does not, and openToken's failures (NO_SUCH_TOKEN past the last
// reader) unchanged.
std::uint16_t probeSlot(const TokenPath& path, std::uint16_t slot);

#endif
