// Finding the tokens plugged in.
#ifndef TOKEN_DISCOVERY_H
#define TOKEN_DISCOVERY_H

#include <string>
#include <vector>

// One display string per reader whose name matches "KeyToken", in slot
// order: the reader name, followed by " 0x%08X " with the token ID when the
// reader can be opened.
std::vector<std::string> listTokens();

#endif
