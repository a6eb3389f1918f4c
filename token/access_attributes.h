// The access attributes given to every folder and file the tool creates.
#ifndef TOKEN_ACCESS_ATTRIBUTES_H
#define TOKEN_ACCESS_ATTRIBUTES_H

#include <cstdint>

// Three 6-byte entries, passed unchanged with their count; the library gives
// them their meaning.
inline constexpr std::uint32_t ACCESS_ATTRIBUTE_COUNT = 3;
extern const std::uint8_t ACCESS_ATTRIBUTES[18];

#endif
