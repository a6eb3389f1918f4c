// The run lock: an execution waits, silently and without bound, while
// another holds the machine-wide run lock, then runs as if alone. Here the
// test itself holds the lock (a lock file with flock, or the named mutex on
// Windows).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "e2e_fixture.h"
#include "platform_text.h"
#include "token_messages.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string K0 = "KeyToken 0";
const std::string E5 = msg::errorLine(msg::NO_SUCH_SLOT);
const std::string E9 = msg::errorLine(msg::NOT_FOUND);

// How long the test keeps the lock while a run waits for it.
constexpr auto HELD = std::chrono::milliseconds(1500);

#ifdef _WIN32
const wchar_t* const RUN_LOCK_NAME = L"Global\\boardtool-run-lock";

// Holds the run lock while it lives; the thread that made it must end it.
struct HeldRunLock {
    explicit HeldRunLock(const std::string& /*path*/)
        : mutex(CreateMutexW(nullptr, FALSE, RUN_LOCK_NAME))
    {
        held = mutex != nullptr && WaitForSingleObject(mutex, 10000) == WAIT_OBJECT_0;
    }
    ~HeldRunLock()
    {
        if (held) {
            ReleaseMutex(mutex);
        }
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
    }
    HANDLE mutex;
    bool held = false;
};
#else
struct HeldRunLock {
    explicit HeldRunLock(const std::string& path)
        : descriptor(open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600))
    {
        held = descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldRunLock()
    {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    int descriptor;
    bool held = false;
};
#endif

class RunLockTest : public E2eTest {
public:
    // The log and console of a create of board 7 on the one empty token.
    std::string createLog() const
    {
        return platformText(executionHeader() + decodedLine(0, 7) +
                            "Searching for board 7\n\tBoard not found, creating board 7 on slot 0\n"
                            "\tCreating file 0x1001 on slot 0\n" +
                            executionClosingRow());
    }

    // Runs the create of board 7 while the lock at `lockPath` is held for
    // HELD: the run must neither log nor end before the lock is let go.
    void expectWaitThenRun(const std::string& lockPath, const Environment& env = {})
    {
        addToken(K0);
        const std::string name = commandFile(0, 7);
        std::optional<HeldRunLock> lock;
        lock.emplace(lockPath);
        ASSERT_TRUE(lock->held);

        ProcessResult run;
        std::atomic<bool> ended = false;
        const auto start = Clock::now();
        std::thread runner([&] {
            run = boardtool({name}, "", env);
            ended = true;
        });
        std::this_thread::sleep_for(HELD);
        // Waiting: the header, written once the lock is held, is not there.
        const bool loggedWhileHeld = !logText().empty();
        const bool endedWhileHeld = ended.load();
        lock.reset();
        runner.join();
        const auto waited = Clock::now() - start;

        EXPECT_FALSE(loggedWhileHeld);
        EXPECT_FALSE(endedWhileHeld);
        EXPECT_GE(waited, HELD);
        EXPECT_EQ(run.exitCode, 0) << logText();
        EXPECT_EQ(run.out, platformText("Created\n"));
        EXPECT_EQ(run.err, platformText(E9 + E5 + E9));
        EXPECT_EQ(logText(), createLog());
        EXPECT_EQ(listing(K0, "7"), "0x1001 340\n");
    }
};

#ifdef _WIN32

TEST_F(RunLockTest, ExecutionWaitsForTheNamedMutex)
{
    expectWaitThenRun("");
}

// A holder that ends without letting go leaves the mutex abandoned; the
// next run takes it over.
TEST_F(RunLockTest, AbandonedMutexCountsAsTaken)
{
    addToken(K0);
    std::thread holder([] {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, RUN_LOCK_NAME);
        ASSERT_NE(mutex, nullptr);
        ASSERT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
        // The handle stays open, so the mutex lives on, owned by nobody.
    });
    holder.join();
    const ProcessResult run = execute(0, 7);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(logText(), createLog());
}

#else

std::string runtimeFolder()
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return folder != nullptr ? folder : "";
}

TEST_F(RunLockTest, ExecutionWaitsForTheLockFileInTheRuntimeFolder)
{
    ASSERT_FALSE(runtimeFolder().empty());
    expectWaitThenRun(runtimeFolder() + "/boardtool-run.lock");
}

// Without a runtime folder the lock file lies in the temporary folder,
// with the user ID in its name.
TEST_F(RunLockTest, WithoutRuntimeFolderTheLockFileIsInTheTemporaryFolder)
{
    const std::string temporary = makeTempDir("tmp");
    expectWaitThenRun(temporary + "/boardtool-run-" + std::to_string(getuid()) + ".lock",
                      {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temporary}});
    removeTree(temporary);
}

// A lock that cannot be created does not stop the run, and changes nothing
// in what it writes.
TEST_F(RunLockTest, LockThatCannotBeCreatedIsSkipped)
{
    addToken(K0);
    const ProcessResult run =
        boardtool({commandFile(0, 7)}, "", {{"XDG_RUNTIME_DIR", work + "/no such folder"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Created\n");
    EXPECT_EQ(logText(), createLog());
}

// The lock belongs to execution alone: the diagnostics report and the
// issuing mode run while it is held.
TEST_F(RunLockTest, ReportAndIssuingDoNotTakeTheLock)
{
    addToken(K0);
    HeldRunLock lock(runtimeFolder() + "/boardtool-run.lock");
    ASSERT_TRUE(lock.held);
    EXPECT_EQ(boardtool({}).exitCode, 0);
    EXPECT_EQ(logText().rfind(diagnosticsHeader(), 0), 0u) << logText();
    EXPECT_EQ(boardtool({"0", "5"}, "Vk93q\n").exitCode, 0);
    EXPECT_TRUE(fileExists(work + "/create5.rtn"));
}

#endif

} // namespace
