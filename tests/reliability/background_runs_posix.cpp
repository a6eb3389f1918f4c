/*
 * Starts programs with posix_spawn, standard input from /dev/null and output and error into files,
 * then polls them until all have ended or a deadline passes. startInBackground builds the child's
 * environment and argument arrays and briefly switches this process's working folder so the child
 * inherits it. waitForAll reaps each run with non-blocking waits and reads its output files once
 * it ends; after the deadline it kills the remaining runs and reaps them with blocking waits.
 */
#include "background_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

BackgroundRun startInBackground(const std::vector<std::string>& argv, const std::string& workDir,
                                const Environment& env, const std::string& outputDir)
{
    const std::string output = outputDir.empty() ? workDir : outputDir;
    std::vector<std::string> envTexts;
    // The extra variables replace those of the same name.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& extra : env) {
            replaced = replaced || text.rfind(extra.first + "=", 0) == 0;
        }
        if (!replaced) {
            envTexts.push_back(text);
        }
    }
    for (const auto& [name, value] : env) {
        envTexts.push_back(name + "=" + value);
    }
    // posix_spawn takes non-const char pointers; these copies and envTexts must outlive the call,
    // as the pointer arrays point into them.
    std::vector<std::string> args = argv;
    std::vector<char*> argPointers;
    for (auto& arg : args) {
        argPointers.push_back(arg.data());
    }
    argPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (auto& text : envTexts) {
        envPointers.push_back(text.data());
    }
    envPointers.push_back(nullptr);

    // Descriptors 0, 1 and 2 are reopened in the child only; the output files are created or
    // truncated with mode 0600.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (output + "/out.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (output + "/err.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child inherits the working folder; the test's own thread is the
    // only one, so changing it around the spawn is safe.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(workDir);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args.at(0).c_str(), &actions, nullptr, argPointers.data(),
                               envPointers.data());
    // Restored before rc is checked, so a failed spawn still leaves the test in its own folder.
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, which is why rc rather than errno goes to
    // strerror.
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args.at(0) + ": " + std::strerror(rc));
    }
    return {pid, output};
}

std::vector<ProcessResult> waitForAll(const std::vector<BackgroundRun>& runs, int seconds)
{
    std::vector<ProcessResult> results(runs.size());
    std::vector<bool> done(runs.size(), false);
    std::size_t left = runs.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (left > 0) {
        // Read once per pass, so once the deadline is past every run still open in that pass is
        // killed.
        const bool late = std::chrono::steady_clock::now() > deadline;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (done[i]) {
                continue;
            }
            if (late) {
                kill(runs[i].pid, SIGKILL);
            }
            int status = 0;
            // Before the deadline WNOHANG returns 0 for a running child and the run is skipped;
            // after a kill the wait blocks until that child is reaped.
            const pid_t got = waitpid(runs[i].pid, &status, late ? 0 : WNOHANG);
            if (got != runs[i].pid) {
                continue;
            }
            if (WIFEXITED(status)) {
                results[i].exitCode = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                results[i].signal = WTERMSIG(status);
            }
            results[i].out = readFileBytes(runs[i].outputDir + "/out.txt");
            results[i].err = readFileBytes(runs[i].outputDir + "/err.txt");
            done[i] = true;
            --left;
        }
        // Sleeps 5 ms between passes only while runs remain, so the last reap returns at once.
        if (left > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return results;
}
