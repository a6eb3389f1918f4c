// What every command of the softtoken tool runs with: the store folder and
// where it came from, the standard streams, and the shape of a command.
#ifndef SOFTTOKEN_CLI_CONTEXT_H
#define SOFTTOKEN_CLI_CONTEXT_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace softtoken {

// StoreError code of a misused command line: exit 2 instead of 1.
inline constexpr std::uint32_t USAGE_ERROR = 0xFFFF;

struct CliContext {
    std::string dir;       // the store folder
    std::string dirSource; // "--dir", "SOFTTOKEN_DIR" or "default"
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Runs a parsed command; returns the exit code, or throws StoreError.
using CommandRun = std::function<int(const CliContext&)>;

// One command of the tool: its name, a one-line summary, and the function
// that declares its arguments on its subcommand and returns what runs it.
struct CliCommand {
    const char* name;
    const char* summary;
    CommandRun (*define)(CLI::App& command);
};

} // namespace softtoken

#endif
