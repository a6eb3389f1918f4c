// The library across processes: the token lock, processes killed in the
// middle of a change, and the trace with its leak lines.
#include "background.h"
#include "store_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock, so a change to the wall clock during a wait does not
// affect the result.
long millisecondsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Splits the text at newlines. A last line without a newline is still kept, and no empty element
// follows a final newline.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// Each test starts with folder 7 holding file 0x1001 of 340 'O' bytes, written by the CLI. The
// lock timeout is unset around every test, so a value from one test never reaches the next.
class ProcessTest : public StoreTest {
protected:
    void TearDown() override
    {
        ::unsetenv("SOFTTOKEN_LOCK_TIMEOUT_MS");
        StoreTest::TearDown();
    }
    void SetUp() override
    {
        StoreTest::SetUp();
        ::unsetenv("SOFTTOKEN_LOCK_TIMEOUT_MS");
        cli({"add", "KeyToken 0"});
        cli({"mkdir", "KeyToken 0", "7"});
        cli({"write", "KeyToken 0", "7/0x1001"}, 0, std::string(340, 'O'));
    }
    // The helper holds the lock for the given time and creates the marker once it holds it.
    // Waiting up to 3000 ms for the marker means the lock is taken before the caller measures
    // anything. The pid is returned so the caller can wait for or kill the holder.
    pid_t holdLock(int milliseconds)
    {
        std::string marker = root + "/locked";
        pid_t pid = startBackground(
            {SOFTTOKEN_HELPER_EXE, "hold", "KeyToken 0", std::to_string(milliseconds), marker},
            {{"SOFTTOKEN_DIR", dir}});
        EXPECT_TRUE(waitForFile(marker, 3000)) << "the holder never took the lock";
        return pid;
    }
};

TEST_F(ProcessTest, SecondLockerWaitsForTheHolderThenGetsTheLock)
{
    // A wait well beyond the holder's 800 ms: the lock is had in the end.
    ::setenv("SOFTTOKEN_LOCK_TIMEOUT_MS", "4000", 1);
    pid_t holder = holdLock(800);
    auto start = Clock::now();
    RT_HANDLE h = rtOpenReaderA("KeyToken 0");
    ASSERT_NE(rtLock(h), 0u);
    // The lower bound is 300 rather than 800 ms because part of the holder's time has already
    // passed while waiting for the marker.
    EXPECT_GE(millisecondsSince(start), 300) << "the lock was not held across processes";
    // While this process holds it, another one's change has to wait: the
    // CLI gives up after its (here short) wait, having changed nothing.
    ::setenv("SOFTTOKEN_LOCK_TIMEOUT_MS", "300", 1);
    start = Clock::now();
    ProcessResult blocked = cli({"mkdir", "KeyToken 0", "8"}, 1);
    EXPECT_GE(millisecondsSince(start), 300);
    EXPECT_EQ(blocked.err, "softtoken: the token in \"KeyToken 0\" is locked by another process\n");
    rtUnlock(h);
    rtCloseReader(h);
    // The refused mkdir of 8 left only folder 7.
    EXPECT_EQ(cli({"ls", "KeyToken 0"}).out, "0x0007 (7) dir\n");
    EXPECT_EQ(WEXITSTATUS(waitForProcess(holder)), 0);
}

// With a 400 ms wait and a 20 s holder, rtLock must fail somewhere between 400 and 4000 ms.
TEST_F(ProcessTest, LockHeldLongerThanTheWaitMakesTheOtherFail)
{
    // The configured wait, not the default five seconds: an upper bound of
    // ten times the wait still tells the two apart.
    ::setenv("SOFTTOKEN_LOCK_TIMEOUT_MS", "400", 1);
    pid_t holder = holdLock(20000);
    auto start = Clock::now();
    RT_HANDLE h = rtOpenReaderA("KeyToken 0");
    EXPECT_EQ(rtLock(h), 0u);
    long waited = millisecondsSince(start);
    EXPECT_GE(waited, 400);
    EXPECT_LT(waited, 4000);
    rtCloseReader(h);
    ::kill(holder, SIGKILL);
    waitForProcess(holder);
    // The killed holder's lock ended with its process: no wait at all now,
    // even with the longest wait configured.
    ::setenv("SOFTTOKEN_LOCK_TIMEOUT_MS", "600000", 1);
    // After the kill, the lock is taken at once. A stale lock would make this wait up to ten
    // minutes.
    h = rtOpenReaderA("KeyToken 0");
    EXPECT_NE(rtLock(h), 0u);
    rtCloseReader(h);
}

TEST_F(ProcessTest, LockFileThatCannotBeCreatedFailsTheLockWithTheReasonTraced)
{
    // token-1.lock a folder: no process holds the lock, it cannot be taken.
    ::unlink((dir + "/token-1.lock").c_str());
    ASSERT_EQ(::mkdir((dir + "/token-1.lock").c_str(), 0755), 0);
    std::string trace = root + "/trace.txt";
    ::setenv("SOFTTOKEN_TRACE", trace.c_str(), 1);
    auto start = Clock::now();
    // rtLock fails quickly, and the last error is 9.
    RT_HANDLE h = rtOpenReaderA("KeyToken 0");
    EXPECT_EQ(rtLock(h), 0u);
    EXPECT_LT(millisecondsSince(start), 3000) << "no wait for a lock nobody holds";
    std::uint32_t code = 0;
    rtGetLastError(&code);
    EXPECT_EQ(code, 9u);
    rtCloseReader(h);
    ::unsetenv("SOFTTOKEN_TRACE");
    auto lines = linesOf(readFileBytes(trace));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "rtLock(" + std::to_string(h) + ") = 0 (cannot open lock file " + dir +
                            "/token-1.lock: Is a directory)");
    // The CLI names the file and the reason, never another process.
    ProcessResult blocked = cli({"mkdir", "KeyToken 0", "8"}, 1);
    EXPECT_EQ(blocked.err,
              "softtoken: cannot open lock file " + dir + "/token-1.lock: Is a directory\n");
}

TEST_F(ProcessTest, AbortFaultEndsTheProcessBeforeTheUpdateTakesEffect)
{
    // The fault kills the helper with SIGKILL inside rtUpdateFile, and the file keeps all 340 'O'
    // bytes. The fault is cleared before the next helper runs.
    cli({"fail", "rtUpdateFile", "--abort"});
    ProcessResult aborted = helper({"update", "KeyToken 0", "7/0x1001", std::string(340, 'N')});
    EXPECT_EQ(aborted.signal, SIGKILL);
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/0x1001"}).out, std::string(340, 'O'));
    cli({"fail", "--clear"});
    // A fresh process then works, on the lock the killed one held too.
    ProcessResult fresh = helper({"update", "KeyToken 0", "7/0x1001", std::string(340, 'N')});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/0x1001"}).out, std::string(340, 'N'));
}

TEST_F(ProcessTest, ProcessKilledAtAnyInstantOfItsUpdatesLeavesOldOrNewContent)
{
    // Each delay kills the looping writer at a different moment after its marker appears. The file
    // must then hold 340 copies of a single byte, and that byte cannot be the original 'O'.
    for (int delay : {0, 1, 3, 7, 15}) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        std::string marker = root + "/wrote" + std::to_string(delay);
        pid_t writer =
            startBackground({SOFTTOKEN_HELPER_EXE, "loop", "KeyToken 0", "7/0x1001", marker},
                            {{"SOFTTOKEN_DIR", dir}});
        ASSERT_TRUE(waitForFile(marker, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(writer, SIGKILL);
        int status = waitForProcess(writer);
        // A writer that had already exited would make the kill test nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
        std::string data = cli({"read", "KeyToken 0", "7/0x1001"}).out;
        ASSERT_EQ(data.size(), 340u);
        EXPECT_EQ(data, std::string(340, data[0])) << "torn content";
        EXPECT_NE(data[0], 'O');
    }
    // The token still works for the next process.
    EXPECT_EQ(cli({"ls", "KeyToken 0", "7"}).out, "0x1001 340\n");
    // A later helper can update and the CLI can read, so the killed writers left the lock and the
    // store usable.
    EXPECT_EQ(helper({"update", "KeyToken 0", "7/0x1001", "fresh"}).exitCode, 0);
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/0x1001"}).out.substr(0, 5), "fresh");
}

TEST_F(ProcessTest, TraceHasOneLinePerCallAndALeakLinePerHandleStillHeld)
{
    std::string trace = root + "/trace.txt";
    // The leak helper prints its three handles. The trace must then hold ten call lines followed
    // by four leak lines.
    ProcessResult run = helper({"leak", "KeyToken 0"}, {{"SOFTTOKEN_TRACE", trace}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    unsigned e = 0, h = 0, f = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "%u %u %u", &e, &h, &f), 3);
    auto lines = linesOf(readFileBytes(trace));
    // The first four entries carry exact handle values. The rest are prefixes only, because the
    // handles from the second round are not printed.
    const std::vector<std::string> calls = {
        "rtEnumReadersA(\"KeyToken\") = " + std::to_string(e),
        "rtOpenReaderA(\"KeyToken 0\") = " + std::to_string(h),
        "rtFCP_CreateFCP() = " + std::to_string(f),
        "rtLock(" + std::to_string(h) + ") = 1",
        "rtEnumReadersA(\"KeyToken\") = ",
        "rtOpenReaderA(\"KeyToken 0\") = ",
        "rtFCP_CreateFCP() = ",
        "rtFCP_RemoveFCP(",
        "rtCloseReader(",
        "rtEnumReadersClose(",
    };
    ASSERT_EQ(lines.size(), calls.size() + 4) << readFileBytes(trace);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // rfind with position 0 matches only at the start, so each entry is a prefix check.
        EXPECT_EQ(lines[i].rfind(calls[i], 0), 0u) << lines[i];
    }
    const std::vector<std::string> leaks = {
        "leak enumeration " + std::to_string(e),
        "leak reader " + std::to_string(h) + " \"KeyToken 0\"",
        "leak lock " + std::to_string(h) + " \"KeyToken 0\"",
        "leak fcp " + std::to_string(f),
    };
    // Leak lines come last, in this order: enumeration, reader, lock, FCP.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), leaks);
}

TEST_F(ProcessTest, ReleasedOperationTracesNoLeakAndAbortIsTraced)
{
    std::string trace = root + "/trace.txt";
    // This run releases everything it opens, so the trace holds exactly one line per call and no
    // leak lines.
    ASSERT_EQ(helper({"sequence", "KeyToken 0"}, {{"SOFTTOKEN_TRACE", trace}}).exitCode, 0);
    auto lines = linesOf(readFileBytes(trace));
    const std::vector<std::string> names = {"rtEnumReadersA(",
                                            "rtGetReadersCount(",
                                            "rtGetReaderNameFromListA(",
                                            "rtOpenReaderA(",
                                            "rtLock(",
                                            "rtLogout(",
                                            "rtLoginA(",
                                            "rtEnumReadersClose(",
                                            "rtFCP_CreateFCP(",
                                            "rtSelectByPath(",
                                            "rtFCP_RemoveFCP(",
                                            "rtLogout(",
                                            "rtUnlock(",
                                            "rtCloseReader("};
    ASSERT_EQ(lines.size(), names.size()) << readFileBytes(trace);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(names[i], 0), 0u) << lines[i];
    }
    // The name call records the buffer size before and after (1024->10).
    EXPECT_NE(lines[2].find("\"KeyToken 0\", 1024->10) = 1"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[6].find("Qwmzhvoa"), std::string::npos) << "the PIN is not traced";
    // The path appears as a bracketed list of hex IDs, followed by its count and the next
    // argument.
    EXPECT_NE(lines[9].find("[0x0007], 1, 1,"), std::string::npos) << lines[9];

    cli({"fail", "rtSelectByPath", "--abort"});
    std::string abortTrace = root + "/abort.txt";
    EXPECT_EQ(helper({"sequence", "KeyToken 0"}, {{"SOFTTOKEN_TRACE", abortTrace}}).signal,
              SIGKILL);
    auto abortLines = linesOf(readFileBytes(abortTrace));
    // With the abort set on rtSelectByPath, the trace stops at that call's line, which ends in "=
    // aborted", so the line is written before the process is killed.
    ASSERT_EQ(abortLines.size(), 10u);
    EXPECT_EQ(abortLines[9].rfind("rtSelectByPath(", 0), 0u);
    EXPECT_NE(abortLines[9].find(") = aborted"), std::string::npos);
}
