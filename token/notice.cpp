/*
 * Writes one notice line to standard output and flushes it, so the line appears at once.
 */
#include <cstdio>

#include "notice.h"

void printNotice(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    // Flushing sends the line out now, even when standard output is buffered.
    std::fflush(stdout);
}
