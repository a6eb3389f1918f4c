// The store's files as text: parsing and formatting. Parsers take the bytes
// of one file, check every field and bound every size, and throw StoreError
// for anything they do not accept, so a damaged or hand-edited store gives a
// clean failure. Formatting then parsing gives back the same model.
#ifndef SOFTTOKEN_STORE_FORMAT_H
#define SOFTTOKEN_STORE_FORMAT_H

#include "store_model.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace softtoken {

// The token and faults files; the readers file is at version 2 since it
// lists unplugged readers too, and still reads version 1.
inline constexpr int STORE_FORMAT_VERSION = 1;
inline constexpr int READERS_FORMAT_VERSION = 2;
// The largest readers or token file the parsers read; larger ones are damaged.
inline constexpr std::size_t MAX_STORE_FILE = 2 * MAX_MEMORY + 1024 * 1024;

ReaderList parseReadersFile(std::string_view bytes);
std::string formatReadersFile(const ReaderList& list);

Token parseTokenFile(std::string_view bytes);
std::string formatTokenFile(const Token& token);

} // namespace softtoken

#endif
