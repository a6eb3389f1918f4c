// The error class, the one way it is raised, and the stored messages.
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform_text.h"
#include "process.h"
#include "token/messages.h"
#include "token/rt_error.h"

namespace {

#ifdef _WIN32
// The system's own code page conversion, through UTF-16.
std::string toCp1251(const std::string& utf8)
{
    // The first call only measures the UTF-16 length. With MB_ERR_INVALID_CHARS, invalid UTF-8
    // yields 0, which the check below reports.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), wideLength);
    BOOL lossy = FALSE;
    // lossy is set when a character has no code page 1251 form.
    const int length =
        WideCharToMultiByte(1251, 0, wide.data(), wideLength, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(1251, 0, wide.data(), wideLength, out.data(), length, nullptr, &lossy);
    EXPECT_GT(wideLength, 0) << utf8;
    EXPECT_FALSE(lossy) << utf8;
    return out;
}
#else
std::string toCp1251(const std::string& utf8)
{
    iconv_t converter = iconv_open("CP1251", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no UTF-8 to CP1251 converter";
        return {};
    }
    std::string in = utf8;
    // One output byte per input byte is enough, since each code page 1251 character is one byte
    // and takes at least one byte in UTF-8.
    std::string out(utf8.size(), '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    std::size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    // iconv returns (size_t)-1 on failure.
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << utf8;
    // This trims the output to the bytes actually written.
    out.resize(out.size() - outLeft);
    return out;
}
#endif

struct Captured {
    std::string out;
    std::string err;
};

// The file that standard error goes to while `body` runs.
std::string capturedErrorFile;

// Runs `body` with file descriptors 1 and 2 sent to files.

Captured captureConsole(const std::function<void()>& body)
{
    // Buffered output is flushed before and after, so no text lands in the wrong place.
    // Descriptors 1 and 2 are saved with dup, pointed at files while body runs, then restored.
    // capturedErrorFile lets body read standard error while it is still redirected.
    std::string dir = makeTempDir("token-console");
    capturedErrorFile = dir + "/err";
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(1);
    int savedErr = dup(2);
    int outFd = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // After dup2 the originals are closed, leaving 1 and 2 as the only references to the files.
    close(outFd);
    close(errFd);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    Captured captured{readFileBytes(dir + "/out"), readFileBytes(dir + "/err")};
    removeTree(dir);
    return captured;
}

// stored and code come from the library's records, and expectedCode is the number this test
// requires.
struct MessageCase {
    const char* stored;
    std::int16_t code;
    int expectedCode;
    const char* text; // UTF-8
};

// READ_FAILED and WRITE_FAILED share code 10.
const MessageCase MESSAGES[] = {
    {NO_ENUMERATOR.message, NO_ENUMERATOR.code, 3, "Ошибка токена: не удалось создать энумератор"},
    {NO_SUCH_TOKEN.message, NO_SUCH_TOKEN.code, 5,
     "Ошибка токена: не найден токен с данным номером"},
    {TOKEN_FAULTY.message, TOKEN_FAULTY.code, 6, "Ошибка токена: токен не исправен"},
    {LOCK_FAILED.message, LOCK_FAILED.code, 7, "Ошибка токена: не удается блокировать токен"},
    {LOGIN_FAILED.message, LOGIN_FAILED.code, 8, "Ошибка токена: ошибка авторизации"},
    {NOT_FOUND.message, NOT_FOUND.code, 9, "Ошибка токена: файл с данными не найден"},
    {READ_FAILED.message, READ_FAILED.code, 10, "Ошибка токена: ошибка чтения данных из файла"},
    {WRITE_FAILED.message, WRITE_FAILED.code, 10, "Ошибка токена: ошибка записи данных в файл"},
    {DELETE_FAILED.message, DELETE_FAILED.code, 12, "Ошибка токена: ошибка удаления файла"},
    {NO_WORKING_FOLDER.message, NO_WORKING_FOLDER.code, 13,
     "Ошибка токена: отсутствует рабочая директория"},
    {CREATE_FAILED.message, CREATE_FAILED.code, 14, "Ошибка токена: ошибка создания файла"},
    {NO_TOKEN_AVAILABLE.message, NO_TOKEN_AVAILABLE.code, 18,
     "Ошибка токена: не найдено доступного токена"},
    {FREE_MEMORY_FAILED.message, FREE_MEMORY_FAILED.code, 19,
     "Ошибка токена: не удалось определить свободное пространство"},
};

// Each stored message must equal its UTF-8 text converted to code page 1251, byte for byte. The
// non-empty check stops a failed conversion from matching an empty stored text.
TEST(TokenMessages, AreTheTextsInCodePage1251WithTheirCodes)
{
    for (const auto& entry : MESSAGES) {
        std::string expected = toCp1251(entry.text);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(std::string(entry.stored), expected) << entry.text;
        EXPECT_EQ(entry.code, entry.expectedCode) << entry.text;
    }
}

// The catcher reads the error file while it is still redirected, proving the line was written
// before the throw. Both comparisons pass the expected text through platformText.
TEST(ThrowTokenError, WritesOneConsoleLineThenThrowsTheMessageAndCode)
{
    for (const auto& entry : MESSAGES) {
        bool caught = false;
        Captured console = captureConsole([&] {
            try {
                throwTokenError(entry.stored, entry.code);
            } catch (const rtError& error) {
                caught = true;
                // The line is already on the console when the catcher runs.
                std::string soFar = readFileBytes(capturedErrorFile);
                EXPECT_EQ(soFar, platformText(std::string("ERROR: ") + entry.stored + "\n"));
                EXPECT_EQ(error.message, entry.stored);
                EXPECT_EQ(error.code, entry.code);
            }
        });
        EXPECT_TRUE(caught) << entry.text;
        EXPECT_EQ(console.err, platformText(std::string("ERROR: ") + entry.stored + "\n"))
            << entry.text;
        EXPECT_EQ(console.out, "") << entry.text;
    }
}

// This is the overload that takes a failure record; its code must match expectedCode.
TEST(ThrowTokenError, RaisesAFailureRecordAsItsMessageAndCode)
{
    for (const auto& entry : MESSAGES) {
        const TokenFailure failure = {entry.stored, entry.code};
        bool caught = false;
        Captured console = captureConsole([&] {
            try {
                throwTokenError(failure);
            } catch (const rtError& error) {
                caught = true;
                EXPECT_EQ(error.message, entry.stored);
                EXPECT_EQ(error.code, entry.expectedCode);
            }
        });
        EXPECT_TRUE(caught) << entry.text;
        EXPECT_EQ(console.err, platformText(std::string("ERROR: ") + entry.stored + "\n"))
            << entry.text;
        EXPECT_EQ(console.out, "") << entry.text;
    }
}

// Both copy construction and copy assignment are checked.
TEST(RtError, CopiesCarryTheSameMessageAndCode)
{
    rtError original(WRITE_FAILED.message, WRITE_FAILED.code);
    rtError copy = original;
    rtError assigned("other", 1);
    assigned = original;
    for (const rtError* error : {&copy, &assigned}) {
        EXPECT_EQ(error->message, MSG_WRITE_FAILED);
        EXPECT_EQ(error->code, 10);
    }
    // The copy owns its own text.
    original.message.clear();
    EXPECT_EQ(copy.message, MSG_WRITE_FAILED);
}

// Catching by value copies the thrown object, and the copy must keep the message and code.
TEST(RtError, ThrownByValueReachesACatcherByValue)
{
    Captured console = captureConsole([] {
        try {
            throwTokenError(NOT_FOUND.message, NOT_FOUND.code);
        } catch (rtError error) {
            EXPECT_EQ(error.message, MSG_NOT_FOUND);
            EXPECT_EQ(error.code, NOT_FOUND.code);
        }
    });
    EXPECT_EQ(console.err, platformText(std::string("ERROR: ") + MSG_NOT_FOUND + "\n"));
}

} // namespace
