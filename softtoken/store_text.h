// The pieces every store file is read and written with: lines, words, hex
// bytes, printable text, and the error for a damaged file.
#ifndef SOFTTOKEN_STORE_TEXT_H
#define SOFTTOKEN_STORE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace softtoken {

// Throws StoreError "damaged KIND file: WHAT (line N)", N counting from 1.
[[noreturn]] void damaged(std::string_view kind, const std::string& what, std::size_t line);

// Splits into lines at '\n' (a '\r' before it is dropped). Throws when a
// line holds a NUL or when there are more than `maxLines`.
std::vector<std::string_view> splitLines(std::string_view bytes, std::size_t maxLines);
// First word of a line and the rest after one blank.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line);

std::string toHex(std::string_view bytes);
std::string fromHex(std::string_view hex); // throws StoreError

// No control character (below 0x20, or 0x7F).
bool isPrintable(std::string_view text);

} // namespace softtoken

#endif
