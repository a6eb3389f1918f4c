// The token layer's one exception, the record that names one failure, and
// the one way a failure is raised.
#ifndef TOKEN_RT_ERROR_H
#define TOKEN_RT_ERROR_H

#include <cstdint>
#include <string>

class rtError {
public:
    rtError(std::string message, std::int16_t code);

    std::string message; // code page 1251 text
    std::int16_t code;
};

// One failure: its message with the code it is always raised with. Every
// failure the layer raises is one of these (token/messages.h).
struct TokenFailure {
    const char* message; // code page 1251 text
    std::int16_t code;
};

// Writes "ERROR: " + message + line end on standard error (unit-buffered),
// then throws rtError(message, code).
[[noreturn]] void throwTokenError(const char* message, std::int16_t code);
[[noreturn]] void throwTokenError(const TokenFailure& failure);

#endif
