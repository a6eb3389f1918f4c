// Deterministic test data: the bytes a test writes to a token and later
// expects back. Every seed gives a different sequence, and within one
// sequence no two 256-byte chunks are alike, so a chunk read from the
// wrong offset or a file from the wrong board shows up as a difference.
#ifndef TESTS_SUPPORT_PATTERN_BYTES_H
#define TESTS_SUPPORT_PATTERN_BYTES_H

#include <cstddef>
#include <string>

std::string patternBytes(std::size_t size, unsigned seed = 0);

#endif
