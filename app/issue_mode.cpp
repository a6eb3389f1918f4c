// Command-file issuing: checks the two board numbers and the access code,
// then writes the command file that carries the pair.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "app/modes.h"
#include "cmdfile/command_file.h"
#include "cmdfile/command_file_name.h"
#include "cmdfile/filler_generator.h"

#include "access_code.h"
#include "console_keys.h"

namespace {

constexpr unsigned long long BOARD_LIMIT = 10000;

// Reads a board number as "%u" would: leading blanks, an optional sign,
// then decimal digits; whatever follows them is ignored. Returns nothing
// when no digit is there, the value is 10000 or more, or a minus sign
// stands before anything but zero ("-0" is 0). The digits are read in 64
// bits on every platform and never negated, so that a minus sign cannot
// wrap around into a board number, whatever the width of unsigned long.
std::optional<std::uint32_t> parseBoard(const char* text)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    const char* digits = text;
    while (std::isspace(static_cast<unsigned char>(*digits)) != 0) {
        ++digits;
    }
    const bool negative = *digits == '-';
    if (*digits == '-' || *digits == '+') {
        ++digits;
    }
    if (std::isdigit(static_cast<unsigned char>(*digits)) == 0) {
        return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(digits, nullptr, 10);
    if (errno == ERANGE || value >= BOARD_LIMIT || (negative && value != 0)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The file is created in the working directory only: a text that names a
// folder or a drive is refused.
bool staysInWorkingDirectory(const char* text)
{
    return std::strpbrk(text, "/\\:") == nullptr;
}

// Control characters (a tab, a line end, an escape) would go into the file
// name, where no system treats them alike and a listing hides them.
bool hasControlCharacter(const char* text)
{
    for (const char* at = text; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// Opens the command file itself for writing, creating it or emptying the
// one there, and writes the body. Every result is checked; when anything
// fails after the open, the partial file is removed by its name. No
// temporary file: a link to an existing command file keeps pointing at it,
// its mode stays, and a folder that only lets the file be written will do.
// A failed write leaves no file where an existing one was emptied; a
// command file is cheap to issue again, and a short one is refused by the
// reader as "Bad file format!!!".
bool writeCommandFileNamed(const std::string& name, std::uint32_t fromBoard, std::uint32_t toBoard,
                           FillerGenerator& generator)
{
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    bool written = writeCommandFile(file, fromBoard, toBoard, generator);
    written = std::fflush(file) == 0 && written;
    written = std::ferror(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(name.c_str());
    }
    return written;
}

} // namespace

int issueCommandFile(WorkingObjects& objects, const char* fromText, const char* toText)
{
    FillerGenerator generator;
    generator.seed(static_cast<std::uint32_t>(std::time(nullptr)));

    const auto fromBoard = parseBoard(fromText);
    if (!fromBoard) {
        return 1;
    }
    const auto toBoard = parseBoard(toText);
    if (!toBoard) {
        return 1;
    }
    if (!staysInWorkingDirectory(fromText) || !staysInWorkingDirectory(toText) ||
        hasControlCharacter(fromText) || hasControlCharacter(toText)) {
        return 1;
    }

    std::printf("fromBoard=%i, toBoard=%i\n", static_cast<int>(*fromBoard),
                static_cast<int>(*toBoard));
    std::fflush(stdout);

    readHiddenText(objects.textBuffer, TYPED_TEXT_CAPACITY);
    objects.textBuffer[TYPED_TEXT_CAPACITY] = '\0';
    if (!checkAccessCode(objects, objects.textBuffer)) {
        return 1;
    }

    objects.commandFileName.clear();
    objects.commandFileName = buildCommandFileName(*fromBoard, *toBoard, fromText, toText);
    return writeCommandFileNamed(objects.commandFileName, *fromBoard, *toBoard, generator) ? 0 : 1;
}
