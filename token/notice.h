// The token layer's one console notice writer, used by createFolder.
#ifndef TOKEN_NOTICE_H
#define TOKEN_NOTICE_H

// Writes the text and a line end on standard output and flushes it.
void printNotice(const char* text);

#endif
