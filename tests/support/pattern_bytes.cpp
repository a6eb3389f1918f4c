#include "pattern_bytes.h"

#include <cstdint>

std::string patternBytes(std::size_t size, unsigned seed)
{
    // A linear congruential sequence; the byte is taken from its high bits,
    // whose period is far longer than any file a test writes.
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1u;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}
