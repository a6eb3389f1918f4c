// The emulator's command line, run from a test as a separate process on
// one store: how the tests set up tokens, inject faults and look at what a
// run left behind. The store is named both with --dir and in SOFTTOKEN_DIR,
// so the command reaches it whichever way it looks for a store.
#ifndef TESTS_SUPPORT_SOFTTOKEN_CLI_H
#define TESTS_SUPPORT_SOFTTOKEN_CLI_H

#include <string>
#include <vector>

#include "process.h"

// The softtoken executable built beside the tests.
std::string softtokenExe();

// `softtoken --dir <store> <args>` in `workDir`, with `input` on standard
// input; the result as the process left it.
ProcessResult runSofttoken(const std::string& store, const std::vector<std::string>& args,
                           const std::string& workDir, const std::string& input = "");

// The same, and a test failure naming the command and its standard error
// unless it ends with `expectedExit`.
ProcessResult checkedSofttoken(const std::string& store, const std::vector<std::string>& args,
                               const std::string& workDir, const std::string& input = "",
                               int expectedExit = 0);

#endif
