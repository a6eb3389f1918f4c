/*
 * Reads and writes the faults file: a header with the store format version, an optional
 * next-serial line, one line per fault and a closing end line. parseFaultsFile checks each line
 * against the known function names and the fault grammar, and reports any failure as a damaged
 * file with the line's index. formatFaultsFile writes the same grammar back, using describeFault
 * for the part of a fault line after its serial.
 */
#include "faults_format.h"

#include "store_format.h"
#include "store_model.h"
#include "store_text.h"

namespace softtoken {

// The vector is built once, on the first call, and every later caller shares it.
const std::vector<std::string>& libraryFunctionNames()
{
    // Written by the build from tokenapi.def, the one list of the functions.
    static const std::vector<std::string> names = {
#include "library_functions.inc"
    };
    return names;
}

bool isLibraryFunction(std::string_view name)
{
    for (const auto& known : libraryFunctionNames()) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

bool reportsCount(std::string_view name)
{
    return name == "rtReadFile" || name == "rtUpdateFile";
}

FaultList parseFaultsFile(std::string_view bytes)
{
    if (bytes.size() > MAX_FAULTS_FILE) {
        damaged("faults", "file too large", 0);
    }
    auto lines = splitLines(bytes, MAX_FAULTS + 8);
    // The first line must match exactly, so a file from another format version is refused instead
    // of half read.
    if (lines.empty() || lines[0] != "softtoken-faults " + std::to_string(STORE_FORMAT_VERSION)) {
        damaged("faults", "not a version " + std::to_string(STORE_FORMAT_VERSION) + " faults file",
                0);
    }
    FaultList list;
    bool sawEnd = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (sawEnd) {
            damaged("faults", "text after \"end\"", i);
        }
        auto [word, rest] = splitWord(lines[i]);
        try {
            if (word == "next-serial") {
                list.nextSerial = parseNumber(std::string(rest), UINT64_MAX);
            } else if (word == "fault") {
                // fault SERIAL CALL every|nth K fail|abort|count N [reader NAME]
                Fault fault;
                // Each splitWord takes the next word and leaves the rest: "fault 3 rtReadFile nth
                // 2 count 0 reader R" gives serial 3, call rtReadFile, nth 2, count 0, abort false
                // and reader R.
                auto [serial, r1] = splitWord(rest);
                fault.serial = parseNumber(std::string(serial), UINT64_MAX);
                auto [call, r2] = splitWord(r1);
                if (!isLibraryFunction(call)) {
                    damaged("faults", "unknown function", i);
                }
                fault.call = std::string(call);
                auto [when, r3] = splitWord(r2);
                if (when == "nth") {
                    auto [k, r4] = splitWord(r3);
                    // The parse limit is the largest uint32_t, so the cast never cuts the value;
                    // nth 0 is refused because a stored 0 means every call.
                    fault.nth =
                        static_cast<std::uint32_t>(parseNumber(std::string(k), 0xFFFFFFFFu));
                    if (fault.nth == 0) {
                        damaged("faults", "nth 0", i);
                    }
                    r3 = r4;
                } else if (when != "every") {
                    damaged("faults", "expected \"every\" or \"nth\"", i);
                }
                auto [action, r5] = splitWord(r3);
                // count is accepted only for functions that report an out-count; fail and abort
                // leave count unset.
                if (action == "count") {
                    if (!reportsCount(fault.call)) {
                        damaged("faults", "count for a function without an out-count", i);
                    }
                    auto [n, r6] = splitWord(r5);
                    fault.count =
                        static_cast<std::uint32_t>(parseNumber(std::string(n), 0xFFFFFFFFu));
                    r5 = r6;
                } else if (action != "fail" && action != "abort") {
                    damaged("faults", "expected \"fail\", \"abort\" or \"count\"", i);
                }
                // abort is true only for the abort action, so a parsed fault never has both abort
                // and a count.
                fault.abort = action == "abort";
                if (!r5.empty()) {
                    auto [tag, name] = splitWord(r5);
                    // The reader name is all the text after "reader", spaces included, and must be
                    // 1 to MAX_READER_NAME characters long.
                    if (tag != "reader" || name.empty() || name.size() > MAX_READER_NAME) {
                        damaged("faults", "bad reader", i);
                    }
                    fault.reader = std::string(name);
                }
                list.faults.push_back(std::move(fault));
            } else if (word == "end" && rest.empty()) {
                sawEnd = true;
            } else {
                damaged("faults", "unknown line", i);
            }
        } catch (const StoreError& e) {
            // A message that already starts with "damaged" is rethrown as it is; any other
            // StoreError, such as a bad number, is reported through damaged with this line's
            // index.
            std::string what = e.what();
            if (what.rfind("damaged", 0) == 0) {
                throw;
            }
            damaged("faults", what, i);
        }
    }
    if (!sawEnd) {
        damaged("faults", "incomplete file", lines.size());
    }
    // New faults take their serials from next-serial, so every serial in
    // the file must lie below it, wherever the next-serial line stands (or
    // when it is missing and the default applies): otherwise a fault added
    // later would share a serial, and so a call count, with an old one.
    for (const auto& fault : list.faults) {
        // Example: next-serial 5 accepts faults 3 and 4 but not 5; with no next-serial line, the
        // default of 1 lets only serial 0 through.
        if (fault.serial >= list.nextSerial) {
            damaged("faults", "serial not below next-serial", 0);
        }
    }
    return list;
}

std::string describeFault(const Fault& fault)
{
    std::string text = fault.call;
    text += fault.nth == 0 ? " every" : " nth " + std::to_string(fault.nth);
    // A set count is written in place of the action, so abort is not written for a fault that has
    // a count.
    if (fault.count) {
        text += " count " + std::to_string(*fault.count);
    } else {
        text += fault.abort ? " abort" : " fail";
    }
    if (!fault.reader.empty()) {
        text += " reader " + fault.reader;
    }
    return text;
}

std::string formatFaultsFile(const FaultList& list)
{
    std::string out = "softtoken-faults " + std::to_string(STORE_FORMAT_VERSION) + "\n";
    out += "next-serial " + std::to_string(list.nextSerial) + "\n";
    for (const auto& fault : list.faults) {
        out += "fault " + std::to_string(fault.serial) + " " + describeFault(fault) + "\n";
    }
    out += "end\n";
    return out;
}

} // namespace softtoken
