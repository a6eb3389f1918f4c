/*
 * Reads what one run left. parseTrace turns trace text into numbered calls. failedResult and
 * leaksBesidesRefused judge the faulted call and the handles left open. logProblems checks the
 * log's frame and its last line against the exit code. nextRunProblems decides, from the store the
 * interrupted run left, what a rerun without faults must end with. The expected wording comes from
 * token_messages.h and the log frame helpers.
 */
#include "sweep_checks.h"

#include <map>
#include <sstream>

#include "log_frame.h"
#include "token_messages.h"

namespace {

// The last log lines the execution mode leaves when it ends with 1 after a
// token failure, as far as they can follow a failed library call.
bool isFailureLine(const Flow& flow, const std::string& line)
{
    // Any of these, as a fatal line, fits an exit code of 1.
    static const std::vector<std::string> messages = {
        msg::ENUMERATOR, msg::NO_SUCH_SLOT,  msg::BROKEN_TOKEN, msg::LOCK_FAILED,
        msg::NOT_FOUND,  msg::READ_FAILED,   msg::WRITE_FAILED, msg::DELETE_FAILED,
        msg::NO_FOLDER,  msg::CREATE_FAILED, msg::LOGIN_FAILED, msg::NO_TOKEN_AVAILABLE};
    for (const auto& message : messages) {
        if (line == "!!!FATAL ERROR!!!: " + message) {
            return true;
        }
    }
    // A move that finds its source gone stops with one of these lines instead of a fatal error;
    // for board 5 the first reads "\tBoard 5 not found, terminating".
    if (flow.operation == Operation::Move) {
        return line == "\tBoard " + std::to_string(flow.fromBoard) + " not found, terminating" ||
               line == "\tFile 4097 not found, terminating";
    }
    return false;
}

} // namespace

std::vector<TracedCall> parseTrace(const std::string& text)
{
    std::vector<TracedCall> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t paren = line.find('(');
        // Leak lines and lines without "(" are skipped, so they take no occurrence number.
        if (line.rfind("leak ", 0) == 0 || paren == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, paren);
        // Occurrences count per name: a(...), b(...), a(...) gives a #1, b #1, a #2.
        calls.push_back({name, ++seen[name], line});
    }
    return calls;
}

bool failedResult(const TracedCall& call)
{
    // The result is whatever follows the last " = ". With none, it is empty and never counts as
    // failed.
    const std::size_t at = call.line.rfind(" = ");
    const std::string result = at == std::string::npos ? "" : call.line.substr(at + 3);
    // rtGetReadersCount fails with -1; every other call fails with 0.
    return result == (call.name == "rtGetReadersCount" ? "-1" : "0");
}

std::vector<std::string> leaksBesidesRefused(const std::string& trace, const TracedCall& injected)
{
    static const std::map<std::string, std::string> releases = {
        {"rtEnumReadersClose", "enumeration"},
        {"rtCloseReader", "reader"},
        {"rtFCP_RemoveFCP", "fcp"}};
    std::string refused;
    const auto release = releases.find(injected.name);
    // Only a release call can account for a leak. For any other call refused stays empty and every
    // leak is reported.
    if (release != releases.end()) {
        const std::size_t open = injected.line.find('(');
        const std::size_t close = injected.line.find(')', open);
        // Takes the handle text between the parentheses: "rtCloseReader(3) = 0" gives "leak reader
        // 3".
        refused =
            "leak " + release->second + " " + injected.line.substr(open + 1, close - open - 1);
    }
    std::vector<std::string> leaks;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("leak ", 0) != 0) {
            continue;
        }
        const bool isRefused =
            !refused.empty() && (line == refused || line.rfind(refused + " ", 0) == 0);
        if (!isRefused) {
            leaks.push_back(line);
        }
    }
    return leaks;
}

std::vector<std::string> logProblems(const Flow& flow, const std::string& logged, int exitCode)
{
    std::vector<std::string> problems;
    // The log must begin with the header immediately followed by the decoded board pair.
    if (logged.rfind(executionHeader() + decodedLine(flow.fromBoard, flow.toBoard), 0) != 0) {
        problems.push_back("the log does not start with the header and the decoded pair");
    }
    // An empty log or a cut-off final line fails here.
    if (logged.empty() || logged.back() != '\n') {
        problems.push_back("the log does not end with a whole line");
    }
    const std::string last = lastLogLine(logged);
    // Exit codes other than 0, 1 and -1 get no check of the last line.
    if (exitCode == 0 && last != EXECUTION_CLOSING_LINE) {
        problems.push_back("exit 0 but the last log line is \"" + last + "\"");
    }
    if (exitCode == 1 && !isFailureLine(flow, last)) {
        problems.push_back("exit 1 but the last log line is \"" + last + "\"");
    }
    // A killed run may stop anywhere, but never after writing the closing line.
    if (exitCode == -1 && logged.find(EXECUTION_CLOSING_LINE) != std::string::npos) {
        problems.push_back("a killed run logged the closing row");
    }
    return problems;
}

std::vector<std::string> nextRunProblems(const Flow& flow, const StoreState& original,
                                         const StoreState& left, const StoreState& after,
                                         const ProcessResult& again, const std::string& logged)
{
    std::vector<std::string> problems;
    bool finishable = true;
    std::string expectedLast = EXECUTION_CLOSING_LINE;
    // Judged on left, the store the interrupted run left, not on the original store.
    if (flow.operation == Operation::Move && !holdsData(left, flow.fromBoard, flow.sourceBytes)) {
        // The source is gone already: the move stops, finding nothing to move.
        finishable = false;
        expectedLast =
            boardCount(left, flow.fromBoard) > 0
                ? "\tFile 4097 not found, terminating"
                : "\tBoard " + std::to_string(flow.fromBoard) + " not found, terminating";
    }
    // If the delete's folder is already gone on every token, the rerun must fail with NOT_FOUND.
    if (flow.operation == Operation::Delete && boardCount(left, flow.fromBoard) == 0) {
        finishable = false;
        expectedLast = "!!!FATAL ERROR!!!: " + msg::NOT_FOUND;
    }
    // finishable sets the exit code expected: 0 when the rerun can complete, 1 otherwise. Any
    // signal is a problem.
    if (again.signal != 0 || again.exitCode != (finishable ? 0 : 1) ||
        lastLogLine(logged) != expectedLast) {
        problems.push_back("the next run ended with " + std::to_string(again.exitCode) +
                           " (signal " + std::to_string(again.signal) + "), last log line \"" +
                           lastLogLine(logged) + "\"");
    }
    // Completed-state checks apply only when the rerun could finish.
    if (finishable) {
        for (const auto& problem : finishedStateProblems(flow, after)) {
            problems.push_back("after the next run: " + problem);
        }
    }
    bool lost = false;
    // Checked against the original store, so both runs together must keep the rest of the store
    // and the source bytes. The lost flag is not added to any total here.
    for (const auto& problem : invariantProblems(flow, original, after, lost)) {
        problems.push_back("after the next run: " + problem);
    }
    return problems;
}
