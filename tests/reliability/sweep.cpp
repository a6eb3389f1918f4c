/*
 * Drives the sweeps. sweepFlow builds a template store from the flow's setup and runs it once with
 * tracing and no faults; the trace gives the calls, and injectAt is called once per call. Each
 * injectAt copies the template into a fresh run folder and arms a fault through the softtoken
 * CLI's fail command. It then runs boardtool with tracing and checks the trace, exit code, log,
 * leaks, locks and store. Finally checkNextRuns runs the command file again, then the diagnostics
 * report. Counts accumulate in the shared SweepTotals, and all problems of one injection are
 * gathered into one test failure.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "command_file_writer.h"
#include "lock_check.h"
#include "process.h"
#include "softtoken_cli.h"
#include "store_model.h"
#include "sweep_checks.h"

namespace {

namespace fs = std::filesystem;

// Name of the command file inside each run's work folder; boardtool gets only this name and runs
// in that folder.
const std::string COMMAND_FILE = "command.rtn";

// Paths of one run, all under root, which removeTree deletes at the end: the store copy,
// boardtool's working folder where log.txt appears, and the trace file.
struct RunFolder {
    std::string root;
    std::string store;
    std::string work;
    std::string trace;
};

// The emulator's CLI on a store, run in the folder that holds the store.
ProcessResult runCli(const std::string& store, const std::vector<std::string>& args,
                     const std::string& input = "")
{
    return runSofttoken(store, args, fs::path(store).parent_path().string(), input);
}

std::string logText(const RunFolder& run)
{
    const std::string path = run.work + "/log.txt";
    // A missing log reads as empty, so the first run in a folder starts at offset 0.
    return fileExists(path) ? readFileBytes(path) : std::string();
}

// Runs boardtool in the run's working folder; returns the process result
// and the part of log.txt this run wrote.
ProcessResult boardtool(const RunFolder& run, const std::vector<std::string>& args, bool traced,
                        std::string& logged, SweepTotals& totals)
{
    // The log's length before the run is the offset where this run's lines begin. If log.txt holds
    // 800 bytes beforehand, logged is everything from byte 800 on.
    const std::size_t before = logText(run).size();
    std::vector<std::string> argv = {BOARDTOOL_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    // SOFTTOKEN_DIR points the library at this run's store copy. SOFTTOKEN_TRACE is set only for
    // traced runs, so the follow-up runs write no trace.
    Environment env = {{"SOFTTOKEN_DIR", run.store}};
    if (traced) {
        env.emplace_back("SOFTTOKEN_TRACE", run.trace);
    }
    ProcessResult result = runProcess(argv, run.work, "", env);
    // Counted whatever the outcome, killed runs included.
    ++totals.runs;
    logged = logText(run).substr(before);
    return result;
}

std::string describe(const Flow& flow, Injection injection, const TracedCall& call)
{
    // For example, "delete with a data file: failing rtLock #2".
    return flow.name + (injection == Injection::Fail ? ": failing " : ": aborting at ") +
           call.name + " #" + std::to_string(call.occurrence);
}

// A new run folder with a copy of the flow's store as it was set up.
RunFolder freshRun(const Flow& flow, const std::string& templateStore)
{
    RunFolder run;
    run.root = makeTempDir("sweep-run");
    run.store = run.root + "/store";
    run.work = run.root + "/work";
    run.trace = run.root + "/trace.txt";
    // Each run starts from a recursive copy of the template, so runs never see each other's
    // changes.
    fs::copy(templateStore, run.store, fs::copy_options::recursive);
    fs::create_directory(run.work);
    // The third value follows from the boards: move 5 to 7 gives 1000 + 50000 + 7 = 51007, and
    // create 0 to 7 gives 1007.
    writeCommandFileAt(run.work + "/" + COMMAND_FILE, flow.fromBoard, flow.toBoard,
                       1000u + flow.fromBoard * 10000u + flow.toBoard);
    return run;
}

// The store after a run, or a problem when a file of it does not parse.
bool loadAfter(const RunFolder& run, StoreState& state, std::vector<std::string>& problems)
{
    // A StoreError from a file that does not parse becomes one problem, not the end of the test.
    try {
        state = loadStore(run.store);
        return true;
    } catch (const softtoken::StoreError& error) {
        problems.push_back(std::string("the store is damaged: ") + error.what());
        return false;
    }
}

// A second run of the same command file, without faults, then the
// diagnostics report: both must work on what the first run left, with no
// repair in between.
void checkNextRuns(const Flow& flow, const RunFolder& run, const StoreState& original,
                   const StoreState& left, std::vector<std::string>& problems, SweepTotals& totals)
{
    std::string logged;
    // Runs on the store exactly as the faulted run left it; injectAt has already removed
    // faults.txt, so no fault is armed.
    const ProcessResult again = boardtool(run, {COMMAND_FILE}, false, logged, totals);
    StoreState after;
    // If the store no longer parses, that is already recorded, and neither the next-run checks nor
    // the report run.
    if (!loadAfter(run, after, problems)) {
        return;
    }
    for (const auto& problem : nextRunProblems(flow, original, left, after, again, logged)) {
        problems.push_back(problem);
    }

    // Empty arguments run boardtool's diagnostics report. logged now holds the report's part of
    // the log, which must contain no "!!!" marker, and the exit code must be 0.
    const ProcessResult report = boardtool(run, {}, false, logged, totals);
    if (report.exitCode != 0 || logged.find("!!!") != std::string::npos) {
        problems.push_back("the diagnostics report afterwards found failures:\n" + logged);
    }
}

void injectAt(const Flow& flow, Injection injection, const TracedCall& call,
              const std::string& templateStore, const StoreState& original, SweepTotals& totals)
{
    const RunFolder run = freshRun(flow, templateStore);
    std::vector<std::string> problems;

    // The fault names the call and its occurrence. With --abort, the checks below expect the
    // process to end by SIGKILL at that call.
    std::vector<std::string> fault = {"fail", call.name, "--nth", std::to_string(call.occurrence)};
    if (injection == Injection::Abort) {
        fault.push_back("--abort");
    }
    const ProcessResult set = runCli(run.store, fault);
    // EXPECT rather than ASSERT, so a failed setup still leads to the trace check below.
    EXPECT_EQ(set.exitCode, 0) << set.err;

    std::string logged;
    const ProcessResult result = boardtool(run, {COMMAND_FILE}, true, logged, totals);
    ++totals.injections;

    // The fault hit the call it was meant for.
    const std::vector<TracedCall> calls = parseTrace(readFileBytes(run.trace));
    const TracedCall* hit = nullptr;
    // Entries are matched by name and occurrence; if several matched, the last one is kept.
    for (const auto& traced : calls) {
        if (traced.name == call.name && traced.occurrence == call.occurrence) {
            hit = &traced;
        }
    }
    // An unreached call is its own failure and ends this injection at once, since no later check
    // has a call to refer to.
    if (hit == nullptr) {
        ADD_FAILURE() << describe(flow, injection, call) << ": the call was never reached";
        removeTree(run.root);
        return;
    } else if (injection == Injection::Fail && !failedResult(*hit)) {
        problems.push_back("the call did not fail: " + hit->line);
    } else if (injection == Injection::Abort &&
               (hit != &calls.back() || hit->line.find(" = aborted") == std::string::npos)) {
        // For an abort, the hit call must be the last traced line and must end in " = aborted".
        problems.push_back("the process did not end at the call");
    }

    int exitCode = result.exitCode;
    if (injection == Injection::Fail) {
        // A failed call may end with 0 (the tool carried on) or 1; any other code, or any signal,
        // is a problem.
        if (result.signal != 0 || (result.exitCode != 0 && result.exitCode != 1)) {
            problems.push_back("ended with exit code " + std::to_string(result.exitCode) +
                               ", signal " + std::to_string(result.signal));
        }
        // Every handle still held at exit is a problem, except the one that a refused release
        // kept.
        for (const auto& leak : leaksBesidesRefused(readFileBytes(run.trace), *hit)) {
            problems.push_back("left held: " + leak);
        }
    } else {
        if (result.signal != SIGKILL) {
            problems.push_back("the abort did not end the process (exit code " +
                               std::to_string(result.exitCode) + ")");
        }
        // -1 tells logProblems that the run was killed, and skips the finished-state check below.
        exitCode = -1;
    }
    for (const auto& problem : logProblems(flow, logged, exitCode)) {
        problems.push_back(problem);
    }

    std::error_code ignored;
    // The fault file is removed before loading and before the next runs, so they run without a
    // fault; a missing file is ignored.
    fs::remove(run.store + "/faults.txt", ignored);
    StoreState left;
    if (loadAfter(run, left, problems)) {
        for (const auto& problem : tokensThatWillNotLock(run.store)) {
            problems.push_back("afterwards " + problem);
        }
        bool lost = false;
        for (const auto& problem : invariantProblems(flow, original, left, lost)) {
            problems.push_back(problem);
        }
        // Counted once per injection, however many problems the run has.
        totals.dataLost += lost ? 1 : 0;
        // Only a run that exited 0 must have completed the operation; failed and killed runs are
        // judged by the invariants alone.
        if (exitCode == 0) {
            for (const auto& problem : finishedStateProblems(flow, left)) {
                problems.push_back("exit 0 but " + problem);
            }
        }
        // Runs even when problems were found above, so one failure message lists them all.
        checkNextRuns(flow, run, original, left, problems, totals);
    }

    if (!problems.empty()) {
        std::string text = describe(flow, injection, call) + ":";
        for (const auto& problem : problems) {
            text += "\n  " + problem;
        }
        // All problems of this injection go into one failure, followed by the run's log.
        ADD_FAILURE() << text << "\n  log:\n" << logged;
    }
    removeTree(run.root);
}

} // namespace

void sweepFlow(const Flow& flow, Injection injection, SweepTotals& totals)
{
    SCOPED_TRACE(flow.name);
    const std::string templateRoot = makeTempDir("sweep-template");
    const std::string templateStore = templateRoot + "/store";
    // The template is built once per flow through the CLI; any failing step stops the flow through
    // ASSERT.
    for (const auto& step : flow.setup) {
        const ProcessResult result = runCli(templateStore, step.args, step.input);
        ASSERT_EQ(result.exitCode, 0) << step.args.at(0) << ": " << result.err;
    }
    // Read once; every injection of this flow compares against it.
    const StoreState original = loadStore(templateStore);
    ++totals.flows;

    // The run without faults: it must finish, and its trace is the list of
    // calls to inject at.
    const RunFolder baseline = freshRun(flow, templateStore);
    std::string logged;
    // ASSERT: a baseline that did not exit 0 would not give the call list of the whole flow.
    const ProcessResult result = boardtool(baseline, {COMMAND_FILE}, true, logged, totals);
    ASSERT_EQ(result.exitCode, 0) << logged << result.err;
    const std::string trace = readFileBytes(baseline.trace);
    // A run without faults must hold no handle at exit.
    EXPECT_EQ(trace.find("leak "), std::string::npos) << trace;
    std::vector<std::string> problems = logProblems(flow, logged, 0);
    const StoreState after = loadStore(baseline.store);
    for (const auto& problem : finishedStateProblems(flow, after)) {
        problems.push_back(problem);
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    removeTree(baseline.root);

    // One injection per traced call, in trace order. An empty trace would leave nothing to sweep,
    // so it fails the test.
    const std::vector<TracedCall> calls = parseTrace(trace);
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls) {
        injectAt(flow, injection, call, templateStore, original, totals);
    }
    removeTree(templateRoot);
}

std::string closingFigure(const std::string& sweep, const SweepTotals& totals)
{
    return sweep + ": " + std::to_string(totals.flows) + " flows, " +
           std::to_string(totals.injections) + " injections, " + std::to_string(totals.runs) +
           " runs, data lost: " + std::to_string(totals.dataLost);
}
