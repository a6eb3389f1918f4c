/*
 * Reads typed text without echo and shows one asterisk per kept character; on a terminal, echo is
 * switched off for the read only.
 */
#include "console_keys.h"

#include <cstdio>

#include "console_platform.h"

std::size_t readHiddenText(char* text, std::size_t capacity)
{
    const bool terminal = inputIsTerminal();
    if (terminal) {
        startUnechoedKeys();
    }
    std::size_t kept = 0;
    while (kept < capacity) {
        int key = terminal ? readTerminalKey() : readInputByte();
        if (key < 0) {
            key = '\n';
        }
        if (key == '\r' || key == '\n') {
            break;
        }
        text[kept++] = static_cast<char>(key);
        std::fputs("*", stdout);
        std::fflush(stdout);
    }
    // kept may equal capacity here, so text needs capacity + 1 bytes.
    text[kept] = '\0';
    if (terminal) {
        stopUnechoedKeys();
    }
    return kept;
}
