/*
 * Builds the softtoken command line for one store and runs it as a child process: runSofttoken
 * names the store both with --dir and in SOFTTOKEN_DIR, and checkedSofttoken adds a test failure
 * when the exit code differs from the one expected.
 */
#include "softtoken_cli.h"

#include <gtest/gtest.h>

std::string softtokenExe()
{
    return SOFTTOKEN_EXE;
}

ProcessResult runSofttoken(const std::string& store, const std::vector<std::string>& args,
                           const std::string& workDir, const std::string& input)
{
    std::vector<std::string> argv = {softtokenExe(), "--dir", store};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, workDir, input, {{"SOFTTOKEN_DIR", store}});
}

ProcessResult checkedSofttoken(const std::string& store, const std::vector<std::string>& args,
                               const std::string& workDir, const std::string& input,
                               int expectedExit)
{
    ProcessResult result = runSofttoken(store, args, workDir, input);
    // The arguments are joined with single spaces, unquoted, only to name the command in a failure
    // message.
    std::string command = "softtoken";
    for (const auto& arg : args) {
        command += " " + arg;
    }
    EXPECT_EQ(result.exitCode, expectedExit) << command << ": " << result.err;
    return result;
}
