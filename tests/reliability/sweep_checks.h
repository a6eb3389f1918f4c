// What the sweeps check about one run: its trace of library calls, its
// log, the handles it left held, and what the run after it must do. The
// checks only read what a run left; sweep.cpp starts the runs.
#ifndef TESTS_RELIABILITY_SWEEP_CHECKS_H
#define TESTS_RELIABILITY_SWEEP_CHECKS_H

#include <string>
#include <vector>

#include "flows.h"
#include "process.h"
#include "store_state.h"

// One library call of a trace: its name and its occurrence among the
// calls of that name (1 for the first).
struct TracedCall {
    std::string name;
    int occurrence = 0;
    std::string line;
};

std::vector<TracedCall> parseTrace(const std::string& text);

// Whether the traced call returned the library's failure result.
bool failedResult(const TracedCall& call);

// The leak lines of a trace, less the one handle whose release the fault
// refused: the tool called the release and the library kept the handle,
// which only the end of the process gives back.
std::vector<std::string> leaksBesidesRefused(const std::string& trace, const TracedCall& injected);

// The log of one execution run: the frame, and a last line that fits the
// exit code (`exitCode` -1: the run was killed, so it has no last line of
// its own but must not claim to have finished).
std::vector<std::string> logProblems(const Flow& flow, const std::string& logged, int exitCode);

// The run of the same command file that follows, without faults, on what
// an interrupted run left (`left`): it must finish the operation, or stop
// with the message that fits when there is nothing left to do. `original`
// is the store before the first run, `after` the store after this one.
std::vector<std::string> nextRunProblems(const Flow& flow, const StoreState& original,
                                         const StoreState& left, const StoreState& after,
                                         const ProcessResult& again, const std::string& logged);

#endif
