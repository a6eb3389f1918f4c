// The run lock: one machine-wide lock that command-file execution holds for
// its whole run, so that two executions never interleave.
#ifndef APP_RUN_LOCK_H
#define APP_RUN_LOCK_H

#include <cstdint>

// The token lock covers one token operation only. A move is several of
// them (read the source, write the target, delete the source), so two
// executions on boards they share could interleave between those steps and
// lose a board's data while both report success (a move 2->3 deleting
// board 2's file after a move 1->2 has just written it). Every execution
// therefore takes this lock before its header line and keeps it past its
// last log line: a second one waits, without bound and without a word,
// and then runs on what the first left.
//
// This is the tool's one lock beside the token lock, its one look at the
// environment (XDG_RUNTIME_DIR or the temporary folder, for where the lock
// file lives) and its one file that outlives a run besides the log and the
// command files (the lock file stays). The data loss above is what they
// buy off.
//
// Windows: a named mutex in the global namespace, open to every user of the
// machine (the tokens are shared by all its users and sessions); a mutex
// left abandoned by a process that died counts as taken; the session's
// namespace only where the global one is refused. Elsewhere: a lock file
// held with flock in the user's runtime folder (XDG_RUNTIME_DIR, else the
// temporary folder with the user ID in the name); the system lets go of it
// when the holder dies. A lock that cannot be created at all is skipped:
// the run goes on without it.
//
// The lock makes no library call and writes nothing to the log or the
// console.
class runLockGuard {
public:
    runLockGuard();  // waits until the lock is held, or skips it
    ~runLockGuard(); // lets go of it
    runLockGuard(const runLockGuard&) = delete;
    runLockGuard& operator=(const runLockGuard&) = delete;

    // The mutex handle on Windows, the lock file's descriptor elsewhere;
    // -1 when the run goes without the lock.
    std::intptr_t handle;
};

#endif
