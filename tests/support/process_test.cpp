// The process runner and file helpers that the end-to-end tests rely on:
// the child must get exactly the arguments, input, folder and environment
// given, and its output and exit code must come back byte for byte.
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Changes this test process's own environment, which every child started afterwards inherits;
// overwrite flag 1 replaces an existing value.
void setOwnVariable(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

// On Windows, _putenv_s with an empty value removes the variable rather than leaving it empty;
// elsewhere unsetenv removes it.
void clearOwnVariable(const char* name)
{
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// The line each argument is expected to bring back on the probe's standard error; the length
// before the colon shows an empty argument or trailing whitespace, e.g. "two words" gives "arg
// 9:two words\n".
std::string argLine(const std::string& arg)
{
    return "arg " + std::to_string(arg.size()) + ":" + arg + "\n";
}

class ProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both probe variables are cleared first, so a value set here by an earlier test cannot
        // reach this test's child.
        clearOwnVariable("PROBE_VAR");
        clearOwnVariable("PROBE_FILL");
        dir = makeTempDir("process-test");
    }
    void TearDown() override
    {
        clearOwnVariable("PROBE_VAR");
        removeTree(dir);
    }

    // args is taken by value so that putting the probe in front as argv[0] leaves the caller's
    // vector untouched.
    ProcessResult probe(std::vector<std::string> args, const std::string& input = "",
                        const Environment& env = {})
    {
        args.insert(args.begin(), PROBE_EXE);
        return runProcess(args, dir, input, env);
    }

    std::string dir;
};

TEST_F(ProcessTest, InputReachesTheChildAndOutputComesBackByteForByte)
{
    // The length comes from the literal itself, so that the NUL inside is
    // kept and nothing past its end is read.
    static const char binary[] = "nul\0inside\xC0\xFF\x1A end";
    // Empty input, lone CR and CR LF line ends, and bytes including a NUL and high values: any
    // text-mode translation or early cut-off would change what comes back.
    for (const std::string& input : {std::string(), std::string("line\r\nnext\nlast\r"),
                                     std::string(binary, sizeof binary - 1)}) {
        auto result = probe({"0"}, input);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.out, input);
    }
}

TEST_F(ProcessTest, ArgumentsArriveUnchanged)
{
    // Each argument meets a quoting rule: empty, embedded quote, trailing backslash, backslashes
    // before a quote, a leading double backslash, a tab, and a spaced path ending in a backslash.
    const std::vector<std::string> args = {"0",
                                           "plain",
                                           "two words",
                                           "",
                                           "quote\"inside",
                                           "trailing\\",
                                           "back\\\\slash \"mix\\\"",
                                           "\\\\server\\share\\",
                                           "tab\there",
                                           "C:\\path with space\\",
                                           "-x=1;2"};
    auto result = probe(args);
    std::string expected;
    for (const auto& arg : args) {
        expected += argLine(arg);
    }
    // Only the prefix is compared, since the probe writes further lines after the arguments, such
    // as the cwd and var lines checked below.
    EXPECT_EQ(result.err.substr(0, expected.size()), expected);
}

TEST_F(ProcessTest, ExitCodeIsReturned)
{
    for (int code : {0, 1, 2, 9, 255}) {
        auto result = probe({std::to_string(code)});
        EXPECT_EQ(result.exitCode, code);
        EXPECT_EQ(result.signal, 0);
    }
}

TEST_F(ProcessTest, ChildRunsInTheGivenFolder)
{
    auto result = probe({"0"});
    auto at = result.err.find("cwd ");
    ASSERT_NE(at, std::string::npos) << result.err;
    // The folder runs from just past "cwd " (4 characters) up to the next newline.
    auto cwd = result.err.substr(at + 4, result.err.find('\n', at) - at - 4);
    // equivalent, not string equality, because the child may spell the same folder differently.
    EXPECT_TRUE(std::filesystem::equivalent(cwd, dir)) << cwd << " vs " << dir;
}

TEST_F(ProcessTest, EnvironmentIsInheritedAndExtendedOrOverridden)
{
    // PROBE_VAR was cleared in SetUp, so the child sees it only when passed in env.
    EXPECT_NE(probe({"0"}).err.find("var unset\n"), std::string::npos);
    EXPECT_NE(probe({"0"}, "", {{"PROBE_VAR", "given"}}).err.find("var given\n"),
              std::string::npos);

    // Once set here the child inherits it, and an entry in env must still win over it.
    setOwnVariable("PROBE_VAR", "inherited");
    EXPECT_NE(probe({"0"}).err.find("var inherited\n"), std::string::npos);
    EXPECT_NE(probe({"0"}, "", {{"PROBE_VAR", "override"}}).err.find("var override\n"),
              std::string::npos);
}

TEST_F(ProcessTest, LargeOutputDoesNotStallTheChild)
{
    // 4L << 20 is 4194304 fill bytes after the echoed "head"; the fill runs through the alphabet
    // from 'a', so its last byte is 'a' + 4194303 % 26 = 'a' + 9, that is 'j'.
    const long fill = 4L << 20;
    auto result = probe({"0"}, "head", {{"PROBE_FILL", std::to_string(fill)}});
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.out.size(), 4 + static_cast<std::size_t>(fill));
    EXPECT_EQ(result.out.substr(0, 7), "headabc");
    EXPECT_EQ(result.out.back(), 'a' + static_cast<char>((fill - 1) % 26));
}

TEST_F(ProcessTest, MissingProgramThrows)
{
    auto missing = (std::filesystem::path(dir) / "no-such-program.exe").string();
    EXPECT_THROW(runProcess({missing}, dir), std::runtime_error);
}

TEST_F(ProcessTest, FilesAreWrittenAndReadByteForByte)
{
    auto path = (std::filesystem::path(dir) / "bytes").string();
    // The explicit length 8 keeps the embedded NUL and the bytes after it.
    const std::string bytes("a\r\nb\n\0\x1A\xFF", 8);
    EXPECT_FALSE(fileExists(path));
    // A missing file reads as an empty string rather than throwing.
    EXPECT_EQ(readFileBytes(path), "");
    writeFileBytes(path, bytes);
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
    EXPECT_EQ(readFileBytes(path), bytes);
    // A shorter second write must leave nothing of the longer first one.
    writeFileBytes(path, "x");
    EXPECT_EQ(readFileBytes(path), "x");
}

TEST_F(ProcessTest, TempFoldersAreNewAndEmptyAndRemovedWhole)
{
    auto first = makeTempDir("process-test");
    auto second = makeTempDir("process-test");
    EXPECT_NE(first, second);
    for (const auto& folder : {first, second}) {
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    // Nested content makes removeTree show it removes a non-empty tree, not only an empty one.
    std::filesystem::create_directories(std::filesystem::path(first) / "a" / "b");
    writeFileBytes((std::filesystem::path(first) / "a" / "b" / "f").string(), "data");
    removeTree(first);
    removeTree(second);
    EXPECT_FALSE(fileExists(first));
    EXPECT_FALSE(fileExists(second));
}

} // namespace
