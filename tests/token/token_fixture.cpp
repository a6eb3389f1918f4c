/*
 * Test fixture for the token layer. SetUp gives each test an empty store folder and a work folder,
 * and TearDown removes both. softtoken and softtokenRaw run the emulator's CLI on that store.
 * drive runs the driver with SOFTTOKEN_DIR and SOFTTOKEN_TRACE set, reads back the trace file and
 * sorts its lines into leak lines and call names; driveMerged and expectRaised build on drive. The
 * free helpers build the expected call lists and report lines that tests compare against.
 */
#include "token_fixture.h"

#include <sstream>

#include "platform_text.h"
#include "softtoken_cli.h"

// Call names in the order the trace records them; concat({OPEN_CALLS, CLOSE_CALLS}) gives the 11
// names of an operation that opens and closes the token.
const std::vector<std::string> OPEN_CALLS = {
    "rtEnumReadersA", "rtGetReadersCount", "rtGetReaderNameFromListA", "rtOpenReaderA", "rtLock",
    "rtLogout",       "rtLoginA",          "rtEnumReadersClose",
};
const std::vector<std::string> CLOSE_CALLS = {"rtLogout", "rtUnlock", "rtCloseReader"};

// Joins the parts in the order given; an empty list or empty parts add nothing.
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// For example, raisedLine(9, "x") gives "rtError 9 x\n".
std::string raisedLine(int code, const std::string& message)
{
    return "rtError " + std::to_string(code) + " " + message + "\n";
}

namespace {

// getline drops each "\n", so "a\nb\n" gives two lines with no empty third one, and empty text
// gives none.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

void TokenStoreTest::SetUp()
{
    store = makeTempDir("token-store");
    work = makeTempDir("token-work");
    // The trace file lives inside work, so TearDown's removal of work also removes it.
    tracePath = work + "/trace.txt";
}

void TokenStoreTest::resetStore()
{
    removeTree(store);
    // store is reassigned because the new folder's path is whatever makeTempDir returns.
    store = makeTempDir("token-store");
}

void TokenStoreTest::TearDown()
{
    removeTree(store);
    removeTree(work);
}

ProcessResult TokenStoreTest::softtokenRaw(const std::vector<std::string>& args,
                                           const std::string& input)
{
    return runSofttoken(store, args, work, input);
}

std::string TokenStoreTest::softtoken(const std::vector<std::string>& args,
                                      const std::string& input)
{
    // checkedSofttoken fails the test on a nonzero exit, so callers get only the output.
    return checkedSofttoken(store, args, work, input).out;
}

DriverRun TokenStoreTest::drive(const std::vector<std::string>& args, const std::string& input)
{
    // Removing the old trace keeps lines from an earlier run out of this run's results.
    removeTree(tracePath);
    // No operation takes long; one that loops ends its run, not the test.
    std::vector<std::string> argv = {TOKEN_DRIVER_EXE, "--time-limit", "20"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result =
        runProcess(argv, work, input, {{"SOFTTOKEN_DIR", store}, {"SOFTTOKEN_TRACE", tracePath}});
    DriverRun run;
    run.exitCode = result.exitCode;
    // The console is in text mode: the tests compare its lines with "\n"
    // line ends once they are known to be the platform's.
    run.out = fromPlatformText(result.out);
    run.err = fromPlatformText(result.err);
    // Converting back must reproduce the raw bytes exactly, so any line end that is not the
    // platform's fails here.
    EXPECT_EQ(platformText(run.out), result.out) << "line ends on standard output";
    EXPECT_EQ(platformText(run.err), result.err) << "line ends on standard error";
    // The library appends its trace lines in binary; merged console lines
    // come in text mode.
    run.trace = splitLines(fromPlatformText(readFileBytes(tracePath)));
    for (const auto& line : run.trace) {
        // rfind at position 0 is a prefix test. A call line is cut at its first '(', so
        // "rtLock(3)" becomes "rtLock"; a line with no '(' is kept whole.
        if (line.rfind("leak", 0) == 0) {
            run.leaks.push_back(line);
        } else {
            run.calls.push_back(line.substr(0, line.find('(')));
        }
    }
    return run;
}

std::vector<std::string> TokenStoreTest::driveMerged(const std::vector<std::string>& args)
{
    // The merge option and its file go ahead of the caller's own arguments.
    std::vector<std::string> merged = {"--merge-stderr", tracePath};
    merged.insert(merged.end(), args.begin(), args.end());
    DriverRun run = drive(merged);
    EXPECT_TRUE(run.leaks.empty());
    // Console lines stay whole; calls are reduced to their names.
    std::vector<std::string> lines;
    for (const auto& line : run.trace) {
        // Console lines start with "ERROR: " and are kept whole; every other line is cut to its
        // call name.
        lines.push_back(line.rfind("ERROR: ", 0) == 0 ? line : line.substr(0, line.find('(')));
    }
    return lines;
}

void TokenStoreTest::expectRaised(const DriverRun& run, int code, const std::string& message)
{
    // The driver exits with 3 when an operation raised.
    EXPECT_EQ(run.exitCode, 3) << run.out;
    // A notice may come first; the report is the last line.
    EXPECT_TRUE(run.out.size() >= raisedLine(code, message).size() &&
                run.out.compare(run.out.size() - raisedLine(code, message).size(),
                                std::string::npos, raisedLine(code, message)) == 0)
        << "stdout: " << run.out;
    EXPECT_EQ(run.err, "ERROR: " + message + "\n");
    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when at least one leak exists.
    EXPECT_TRUE(run.leaks.empty()) << run.leaks.front();
}

// Two lower-case digits per byte, high nibble first, so "\x1F" becomes "1f"; unsigned char keeps
// bytes above 0x7F from shifting as negative values.
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
