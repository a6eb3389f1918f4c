/*
 * Runs the tool and checks which mode each argument count selects: no arguments run the
 * diagnostics report, one names a command file to execute, two issue a command file, and three or
 * more do nothing. Most tests start the built tool as a process in the ToolFolder fixture's
 * folder. They then check the exit code, the console output, the files left in that folder and
 * log.txt. The zero-count case calls runTool inside this test process instead, so it must enter
 * the folder and set the store folder itself, then undo both.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/modes.h"
#include "log/log.h"
#include "log_frame.h"
#include "platform_text.h"
#include "process.h"
#include "tool_folder.h"

namespace {

// log.txt is a text file: "\n" is the platform's line end.
const std::string DIAGNOSTICS_HEADER = platformText(diagnosticsHeader());
const std::string DIAGNOSTICS_CLOSING = platformText(diagnosticsClosingRow());
const std::string EXECUTION_HEADER = platformText(executionHeader());
const std::string FILE_NOT_FOUND = platformText("File not found!!!\n");

// The token library reads the store folder from this process's
// environment.
void setStoreFolder(const std::string& folder)
{
#ifdef _WIN32
    _putenv_s("SOFTTOKEN_DIR", folder.c_str());
#else
    setenv("SOFTTOKEN_DIR", folder.c_str(), 1);
#endif
}

void clearStoreFolder()
{
#ifdef _WIN32
    // On Windows an empty value removes the variable, which matches unsetenv.
    _putenv_s("SOFTTOKEN_DIR", "");
#else
    unsetenv("SOFTTOKEN_DIR");
#endif
}

bool startsWith(const std::string& text, const std::string& start)
{
    // A text shorter than start compares unequal instead of throwing, since position 0 is always
    // within range.
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

// A process cannot be started with an empty argument vector on current
// kernels, so the count of 0 is given to the dispatch directly.
TEST_F(ToolFolder, ArgumentCountZeroRunsTheDiagnosticsReport)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    setStoreFolder(store_);
    // Zeroed so the check below shows that runTool itself raised the level to 10.
    logLevel = 0;
    // Holds only the terminating null that argv[argc] always carries.
    char* argv[] = {nullptr};
    const int result = runTool(0, argv);
    // Environment and folder are restored before the checks, so later tests in this process start
    // from where they were.
    clearStoreFolder();
    std::filesystem::current_path(previous);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(logLevel, 10);
    const std::string log = file("log.txt");
    EXPECT_TRUE(startsWith(log, DIAGNOSTICS_HEADER)) << log;
    EXPECT_TRUE(log.ends_with(DIAGNOSTICS_CLOSING)) << log;
}

TEST_F(ToolFolder, NoArgumentRunsTheDiagnosticsReportAndEndsWithZero)
{
    const ProcessResult result = run({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    const std::string log = file("log.txt");
    EXPECT_TRUE(startsWith(log, DIAGNOSTICS_HEADER)) << log;
    EXPECT_TRUE(log.ends_with(DIAGNOSTICS_CLOSING)) << log;
}

TEST_F(ToolFolder, FourOrMoreArgumentsDoNothingAndEndWithZero)
{
    // What is there stays exactly as it was: a log and a valid command file
    // named by the first argument.
    writeFileBytes(folder_ + "/log.txt", "earlier\n");
    writeFileBytes(folder_ + "/create5.rtn", "770683760906972520839129663383962088906306999756");
    const std::vector<std::vector<std::string>> argumentLists = {
        {"create5.rtn", "0", "5"},
        {"0", "5", "typed", "x"},
        {"a", "b", "c", "d", "e", "f", "g"},
    };
    for (const auto& args : argumentLists) {
        // Labels any failure with the argument count of the list being run.
        SCOPED_TRACE(args.size());
        const ProcessResult result = run(args, "Vk93q\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(file("log.txt"), "earlier\n");
        // Equal sets show that no file was added, including any command file the arguments could
        // name.
        EXPECT_EQ(files(), (std::set<std::string>{"log.txt", "create5.rtn"}));
    }
    std::filesystem::remove(folder_ + "/log.txt");
    // With no log beforehand, the do-nothing mode must not create one either.
    EXPECT_EQ(run({"1", "2", "3"}).exitCode, 0);
    EXPECT_FALSE(fileExists(folder_ + "/log.txt"));
}

TEST_F(ToolFolder, OneArgumentIsAlwaysACommandFileWhateverItsText)
{
    for (const std::string arg : {"--help", "-h", "/?", ""}) {
        SCOPED_TRACE(arg);
        // Removed each round so the log holds only this run's lines, which startsWith then checks
        // from the top.
        std::filesystem::remove(folder_ + "/log.txt");
        const ProcessResult result = run({arg});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        const std::string log = file("log.txt");
        EXPECT_TRUE(startsWith(log, EXECUTION_HEADER + FILE_NOT_FOUND)) << log;
    }
}

TEST_F(ToolFolder, TwoArgumentsAreAlwaysIssuingWhateverTheirText)
{
    for (const auto& args :
         {std::vector<std::string>{"--help", "x"}, std::vector<std::string>{"-v", "5"}}) {
        const ProcessResult result = run(args, "Vk93q\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        // Not even log.txt appears: texts that are not board numbers are refused before anything
        // is written.
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(ToolFolder, ConsecutiveRunsAppendToTheLog)
{
    run({});
    run({"missing.rtn"});
    const std::string log = file("log.txt");
    EXPECT_TRUE(startsWith(log, DIAGNOSTICS_HEADER)) << log;
    const auto second = log.find(EXECUTION_HEADER + FILE_NOT_FOUND);
    EXPECT_NE(second, std::string::npos) << log;
    // The second run's block lies past the first header, so it was appended to the log and did not
    // replace it.
    EXPECT_GT(second, DIAGNOSTICS_HEADER.size());
}
