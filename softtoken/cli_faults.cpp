// The fail command: adds a fault to the store's faults file, lists the
// faults, or clears them.
#include "cli_commands.h"
#include "cli_support.h"
#include "faults_format.h"

#include <chrono>
#include <memory>
#include <ostream>

namespace softtoken {

CommandRun defineFail(CLI::App& command)
{
    // These fields live behind a shared_ptr because CLI11 writes into them while parsing, after
    // defineFail has returned. The runner reads them later, and the pointer keeps them alive for
    // both.
    struct Options {
        // nth and count stay as text so that an option left out shows as empty rather than as
        // zero.
        std::string call, reader, nth, count;
        bool abort = false, clear = false, list = false;
    };
    auto o = std::make_shared<Options>();
    auto* call = command.add_option("CALL", o->call, "the library function, e.g. rtUpdateFile");
    auto* reader = command.add_option("--reader", o->reader, "only calls on this reader")
                       ->check(readerNameText());
    auto* nth = command.add_option("--nth", o->nth, "only the K-th matching call of each process")
                    ->check(numberIn("K", 0xFFFFFFFFu));
    auto* abort = command.add_flag("--abort", o->abort, "end the process at the call instead");
    auto* count = command
                      .add_option("--count", o->count,
                                  "succeed, but report N as the count (rtReadFile, rtUpdateFile)")
                      ->check(numberIn("N", 0xFFFFFFFFu))
                      ->excludes(abort);
    auto* clear = command.add_flag("--clear", o->clear,
                                   "remove every fault (also replaces a damaged faults file)");
    auto* list = command.add_flag("--list", o->list, "the faults, one per line");
    // --clear and --list each stand alone, so CLI11 rejects either one next to a function name or
    // any fault option. The two also exclude each other.
    for (auto* alone : {clear, list}) {
        alone->excludes(call)->excludes(reader)->excludes(nth)->excludes(abort)->excludes(count);
    }
    clear->excludes(list);
    return [o](const CliContext& c) {
        // --list only reads the faults file: it neither creates the store folder nor takes the
        // store lock.
        if (o->list) {
            std::string text;
            for (const auto& fault : loadFaults(c.dir).faults) {
                text += describeFault(fault) + "\n";
            }
            c.out << text;
            return 0;
        }
        // With --clear this Fault is never filled or saved; only the list is emptied.
        Fault fault;
        if (!o->clear) {
            if (o->call.empty()) {
                usageError("fail needs a function name, --list or --clear");
            }
            fault.call = o->call;
            if (!isLibraryFunction(fault.call)) {
                usageError("no library function named \"" + fault.call + "\"");
            }
            if (!o->nth.empty()) {
                fault.nth = static_cast<std::uint32_t>(numberValue(o->nth));
                // Matching calls are counted from 1, so 0 is refused here even though the
                // validator lets it through.
                if (fault.nth == 0) {
                    usageError("--nth counts from 1");
                }
            }
            fault.reader = o->reader;
            fault.abort = o->abort;
            if (!o->count.empty()) {
                // --count is accepted only for functions whose result reports a count.
                if (!reportsCount(fault.call)) {
                    usageError("--count is for rtReadFile and rtUpdateFile");
                }
                fault.count = static_cast<std::uint32_t>(numberValue(o->count));
            }
        }
        // The folders are created first, so a fault can be added before any store exists. The
        // load, change and save then all happen under the store lock, so another softtoken process
        // cannot interleave with them.
        makeFolders(c.dir);
        FileLock lock = lockOrFail(storeLockPath(c.dir), "the store");
        FaultList faults;
        try {
            faults = loadFaults(c.dir);
        } catch (const StoreError&) {
            if (!o->clear) {
                throw;
            }
            // A damaged faults file is replaced; serials go on from a value
            // no earlier fault can have had.
            faults.nextSerial =
                static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
        }
        if (o->clear) {
            faults.faults.clear();
        } else {
            // The MAX_FAULTS cap is checked against the list as loaded, before anything is
            // appended.
            if (faults.faults.size() >= MAX_FAULTS) {
                throw StoreError("too many faults");
            }
            // The new fault takes the next serial, and the counter moves on. For example,
            // nextSerial 5 gives this fault serial 5 and saves 6, so serials in the file keep
            // rising.
            fault.serial = faults.nextSerial++;
            faults.faults.push_back(fault);
        }
        // Saved while the lock is still held. With --clear, this writes an empty list that keeps
        // its nextSerial.
        saveFaults(c.dir, faults);
        return 0;
    };
}

} // namespace softtoken
