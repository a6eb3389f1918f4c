// Several boardtool processes at once on one store: moves onto shared
// boards, creates of one board by two processes at once, a diagnostics
// report beside them; rounds of executions that share boards, compared
// with every one-after-the-other order of the same command files; a run
// killed while it holds the run lock. The run lock must serialise whole
// executions: every round leaves what some order of its runs leaves.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <thread>

#include "background_runs.h"
#include "command_file_writer.h"
#include "flows.h"
#include "lock_check.h"
#include "log_frame.h"
#include "process.h"
#include "softtoken_cli.h"
#include "store_state.h"
#include "token_messages.h"

namespace {

constexpr int ROUNDS = 3;
constexpr int MOVES = 4;
constexpr std::uint16_t SHARED_EXISTING = 50;
constexpr int SECONDS_PER_ROUND = 60;

struct Job {
    std::uint32_t fromBoard = 0;
    std::uint32_t toBoard = 0;
    bool diagnostics = false;
};

class ConcurrentRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempDir("concurrent");
        store = root + "/store";
    }
    void TearDown() override { removeTree(root); }

    void cli(const std::vector<std::string>& args, const std::string& input = "")
    {
        checkedSofttoken(store, args, root, input);
    }

    std::string workFolder(int round, std::size_t index, const Job& job)
    {
        const std::string work =
            root + "/work-" + std::to_string(round) + "-" + std::to_string(index);
        std::filesystem::create_directory(work);
        if (!job.diagnostics) {
            writeCommandFileAt(work + "/command.rtn", job.fromBoard, job.toBoard,
                               77u + static_cast<std::uint32_t>(index));
        }
        return work;
    }

    std::string root;
    std::string store;
};

std::uint16_t board(int round, int move)
{
    return static_cast<std::uint16_t>(round * 10 + move);
}

std::string sourceBytes(int round, int move)
{
    return patternBytes(500 + 37 * static_cast<std::size_t>(move), 100 * round + move);
}

// Moves 1 and 2 of a round go onto one new board, moves 3 and 4 onto one
// board that exists with a data file.
std::uint16_t sharedTarget(int round, int move)
{
    return board(round, move <= 2 ? 5 : 6);
}

// The last line of the log in a run's working folder.
std::string lastLineLogged(const std::string& work)
{
    return lastLogLine(readFileBytes(work + "/log.txt"));
}

TEST_F(ConcurrentRuns, LockSerialisesMovesAndCreatesOverSharedBoards)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "KeyToken 1"});
    for (int round = 1; round <= ROUNDS; ++round) {
        for (int move = 1; move <= MOVES; ++move) {
            const std::string reader = move % 2 == 1 ? "KeyToken 0" : "KeyToken 1";
            cli({"mkdir", reader, std::to_string(board(round, move))});
            cli({"write", reader, std::to_string(board(round, move)) + "/0x1001"},
                sourceBytes(round, move));
        }
        cli({"mkdir", "KeyToken 1", std::to_string(sharedTarget(round, 3))});
        cli({"write", "KeyToken 1", std::to_string(sharedTarget(round, 3)) + "/0x1001"},
            patternBytes(300, 700 + round));
    }
    cli({"mkdir", "KeyToken 1", std::to_string(SHARED_EXISTING)});
    cli({"write", "KeyToken 1", std::to_string(SHARED_EXISTING) + "/0x1001"},
        patternBytes(100, 50));
    cli({"mkdir", "KeyToken 0", "900"});
    cli({"write", "KeyToken 0", "900/0x1001"}, patternBytes(200, 900));
    const StoreState original = loadStore(store);
    const std::string zeros(340, '\0');

    for (int round = 1; round <= ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto newBoard = static_cast<std::uint16_t>(60 + round);
        std::vector<Job> jobs;
        for (int move = 1; move <= MOVES; ++move) {
            jobs.push_back({board(round, move), sharedTarget(round, move), false});
        }
        jobs.push_back({0, newBoard, false});
        jobs.push_back({0, SHARED_EXISTING, false});
        jobs.push_back({0, newBoard, false});
        jobs.push_back({0, SHARED_EXISTING, false});
        jobs.push_back({0, 0, true});

        std::vector<std::string> works;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            works.push_back(workFolder(round, i, jobs[i]));
        }
        std::vector<BackgroundRun> runs;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            std::vector<std::string> argv = {BOARDTOOL_EXE};
            if (!jobs[i].diagnostics) {
                argv.push_back("command.rtn");
            }
            runs.push_back(startInBackground(argv, works[i], {{"SOFTTOKEN_DIR", store}}));
        }
        const std::vector<ProcessResult> results = waitForAll(runs, SECONDS_PER_ROUND);

        for (std::size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i));
            EXPECT_EQ(results[i].signal, 0);
            EXPECT_TRUE(results[i].exitCode == 0 || results[i].exitCode == 1);
            // Runs wait for each other's token lock, well inside its 5 seconds.
            EXPECT_EQ(results[i].exitCode, 0) << lastLineLogged(works[i]) << "\n" << results[i].err;
            if (!jobs[i].diagnostics) {
                EXPECT_EQ(lastLineLogged(works[i]), EXECUTION_CLOSING_LINE);
            }
        }

        StoreState state;
        ASSERT_NO_THROW(state = loadStore(store)) << "a store file is torn";
        EXPECT_TRUE(tokensThatWillNotLock(store).empty());
        // Each shared target holds the data of one of its two moves, in
        // one folder; every source is gone.
        for (int move = 1; move <= MOVES; ++move) {
            SCOPED_TRACE("move " + std::to_string(move));
            EXPECT_EQ(boardCount(state, board(round, move)), 0);
        }
        for (const int first : {1, 3}) {
            const std::uint16_t target = sharedTarget(round, first);
            SCOPED_TRACE("target " + std::to_string(target));
            EXPECT_EQ(boardCount(state, target), 1);
            const auto files = dataFiles(state, target);
            ASSERT_EQ(files.size(), 1u);
            EXPECT_TRUE(files[0] == sourceBytes(round, first) ||
                        files[0] == sourceBytes(round, first + 1));
        }
        // Both creates of the new board found or made one folder, on slot 0.
        EXPECT_EQ(boardCount(state, newBoard), 1);
        EXPECT_EQ(dataFiles(state, newBoard), std::vector<std::string>{zeros});
        EXPECT_EQ(boardCount(state, SHARED_EXISTING), 1);
        EXPECT_EQ(dataFiles(state, SHARED_EXISTING), std::vector<std::string>{zeros});
        // The board no run touches.
        EXPECT_EQ(dataFiles(state, 900), dataFiles(original, 900));
    }
}

// --- Rounds compared with every one-after-the-other order ------------------

struct SharedBoardScenario {
    const char* title;
    // Boards with a data file at the start: board, reader.
    std::vector<std::pair<std::uint16_t, std::string>> boards;
    std::vector<Job> jobs;
};

const SharedBoardScenario SHARED_BOARD_SCENARIOS[] = {
    {"chain of moves and a create on the chain",
     {{1, "KeyToken 0"}, {2, "KeyToken 1"}, {3, "KeyToken 0"}},
     {{1, 2}, {2, 3}, {3, 4}, {0, 2}}},
    {"a create and moves onto one board",
     {{5, "KeyToken 1"}, {6, "KeyToken 0"}},
     {{0, 7}, {5, 7}, {6, 7}, {7, 8}}},
    {"deletes of a move's source and target",
     {{9, "KeyToken 0"}, {10, "KeyToken 1"}},
     {{9, 10}, {10, 0}, {10, 11}, {9, 0}}},
};

constexpr int ROUNDS_PER_SCENARIO = 4;
// Each library call sleeps this long, which widens the windows between the
// token operations of one run.
constexpr const char* ROUND_LATENCY_US = "1000";

std::string startBytes(std::uint16_t board)
{
    return patternBytes(200 + board, 1000 + board);
}

// What a round leaves, in words: every run's exit code, every board the
// scenario names (folders and data files, each named by where its bytes
// came from) and the shared log.
std::string describeOutcome(const SharedBoardScenario& scenario, const StoreState& state,
                            const std::vector<int>& exitCodes, const std::string& log)
{
    std::set<std::uint16_t> boards;
    for (const auto& job : scenario.jobs) {
        boards.insert(
            {static_cast<std::uint16_t>(job.fromBoard), static_cast<std::uint16_t>(job.toBoard)});
    }
    boards.erase(0);
    std::string text = "exit codes:";
    for (const int code : exitCodes) {
        text += " " + std::to_string(code);
    }
    text += "\n";
    for (const std::uint16_t board : boards) {
        text += "board " + std::to_string(board) + ": " + std::to_string(boardCount(state, board)) +
                " folder(s), data:";
        for (const std::string& bytes : dataFiles(state, board)) {
            std::string origin = "unknown " + std::to_string(bytes.size()) + " bytes";
            if (bytes == std::string(340, '\0')) {
                origin = "340 zeros";
            }
            for (const auto& start : scenario.boards) {
                if (bytes == startBytes(start.first)) {
                    origin = "board " + std::to_string(start.first) + "'s";
                }
            }
            text += " " + origin;
        }
        text += "\n";
    }
    return text + "log:\n" + log;
}

class SharedBoardRounds : public ConcurrentRuns {
protected:
    void buildStore(const SharedBoardScenario& scenario, const std::string& dir)
    {
        const std::string saved = store;
        store = dir;
        cli({"add", "KeyToken 0"});
        cli({"add", "KeyToken 1"});
        for (const auto& [number, reader] : scenario.boards) {
            cli({"mkdir", reader, std::to_string(number)});
            cli({"write", reader, std::to_string(number) + "/0x1001"}, startBytes(number));
        }
        store = saved;
    }

    // A working folder holding job<i>.rtn for every job.
    std::string commandFolder(const SharedBoardScenario& scenario, const std::string& name)
    {
        const std::string work = root + "/" + name;
        std::filesystem::create_directory(work);
        for (std::size_t i = 0; i < scenario.jobs.size(); ++i) {
            writeCommandFileAt(work + "/job" + std::to_string(i) + ".rtn",
                               scenario.jobs[i].fromBoard, scenario.jobs[i].toBoard,
                               300u + static_cast<std::uint32_t>(i));
        }
        return work;
    }

    // Runs the jobs one after another in every order, each order on a fresh
    // copy of the starting store; returns what the orders leave.
    std::set<std::string> serialOutcomes(const SharedBoardScenario& scenario,
                                         const std::string& start)
    {
        std::vector<std::size_t> order(scenario.jobs.size());
        std::iota(order.begin(), order.end(), 0);
        std::set<std::string> outcomes;
        int number = 0;
        do {
            const std::string copy = root + "/serial-store-" + std::to_string(number);
            std::filesystem::copy(start, copy, std::filesystem::copy_options::recursive);
            const std::string work = commandFolder(scenario, "serial-" + std::to_string(number));
            std::vector<int> exitCodes(order.size(), -1);
            for (const std::size_t job : order) {
                exitCodes[job] = runProcess({BOARDTOOL_EXE, "job" + std::to_string(job) + ".rtn"},
                                            work, "", {{"SOFTTOKEN_DIR", copy}})
                                     .exitCode;
            }
            outcomes.insert(describeOutcome(scenario, loadStore(copy), exitCodes,
                                            readFileBytes(work + "/log.txt")));
            removeTree(copy);
            removeTree(work);
            ++number;
        } while (std::next_permutation(order.begin(), order.end()));
        return outcomes;
    }
};

TEST_F(SharedBoardRounds, EveryRoundLeavesWhatSomeOrderOfItsRunsLeaves)
{
    int roundsRun = 0;
    int roundsOff = 0;
    for (const SharedBoardScenario& scenario : SHARED_BOARD_SCENARIOS) {
        SCOPED_TRACE(scenario.title);
        const std::string start = root + "/start";
        buildStore(scenario, start);
        const std::set<std::string> allowed = serialOutcomes(scenario, start);

        for (int round = 1; round <= ROUNDS_PER_SCENARIO; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string roundStore = root + "/round-store";
            std::filesystem::copy(start, roundStore, std::filesystem::copy_options::recursive);
            // One working folder for all runs: their log lines go to one log.
            const std::string work = commandFolder(scenario, "round");
            std::vector<BackgroundRun> runs;
            for (std::size_t i = 0; i < scenario.jobs.size(); ++i) {
                const std::string output = work + "/output-" + std::to_string(i);
                std::filesystem::create_directory(output);
                runs.push_back(startInBackground(
                    {BOARDTOOL_EXE, "job" + std::to_string(i) + ".rtn"}, work,
                    {{"SOFTTOKEN_DIR", roundStore}, {"SOFTTOKEN_LATENCY_US", ROUND_LATENCY_US}},
                    output));
            }
            const std::vector<ProcessResult> results = waitForAll(runs, SECONDS_PER_ROUND);
            std::vector<int> exitCodes;
            for (const ProcessResult& result : results) {
                EXPECT_EQ(result.signal, 0);
                exitCodes.push_back(result.exitCode);
            }
            StoreState state;
            ASSERT_NO_THROW(state = loadStore(roundStore)) << "a store file is torn";
            EXPECT_TRUE(tokensThatWillNotLock(roundStore).empty());
            const std::string outcome =
                describeOutcome(scenario, state, exitCodes, readFileBytes(work + "/log.txt"));
            ++roundsRun;
            if (allowed.count(outcome) == 0) {
                ++roundsOff;
                ADD_FAILURE() << "no order of the runs leaves this:\n"
                              << outcome << "\none order leaves this:\n"
                              << *allowed.begin();
            }
            removeTree(roundStore);
            removeTree(work);
        }
        removeTree(start);
    }
    std::printf("shared-board rounds: %d rounds, not in any order: %d\n", roundsRun, roundsOff);
}

// --- A holder that dies ----------------------------------------------------

// A run killed while it holds the run lock: the system lets go of the lock
// file with the process, and the next run goes ahead at once.
TEST_F(ConcurrentRuns, RunKilledWhileHoldingTheLockDoesNotBlockTheNext)
{
    cli({"add", "KeyToken 0"});
    cli({"mkdir", "KeyToken 0", "1"});
    cli({"write", "KeyToken 0", "1/0x1001"}, patternBytes(400, 1));
    const std::string slow = workFolder(0, 0, {1, 2, false});
    const std::string next = workFolder(0, 1, {0, 3, false});

    // 50 ms per library call: the move holds the lock for seconds.
    const BackgroundRun holder =
        startInBackground({BOARDTOOL_EXE, "command.rtn"}, slow,
                          {{"SOFTTOKEN_DIR", store}, {"SOFTTOKEN_LATENCY_US", "50000"}});
    // The header is logged once the lock is held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fileExists(slow + "/log.txt") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fileExists(slow + "/log.txt")) << "the first run never started";
    kill(holder.pid, SIGKILL);
    const std::vector<ProcessResult> killed = waitForAll({holder}, 20);
    EXPECT_EQ(killed[0].signal, SIGKILL);
    EXPECT_NE(lastLineLogged(slow), EXECUTION_CLOSING_LINE) << "killed only after its run";

    const auto start = std::chrono::steady_clock::now();
    const std::vector<ProcessResult> after = waitForAll(
        {startInBackground({BOARDTOOL_EXE, "command.rtn"}, next, {{"SOFTTOKEN_DIR", store}})}, 20);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(after[0].signal, 0) << "still waiting after 20 s";
    EXPECT_EQ(after[0].exitCode, 0) << after[0].err;
    EXPECT_LT(seconds, 10);
    EXPECT_EQ(lastLineLogged(next), EXECUTION_CLOSING_LINE);
    EXPECT_EQ(dataFiles(loadStore(store), 3), std::vector<std::string>{std::string(340, '\0')});
}

} // namespace
