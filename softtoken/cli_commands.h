// The table of the softtoken tool's commands, each found by its name, and
// the define functions the table refers to (one per command, in the files
// cli_readers.cpp, cli_plug.cpp, cli_objects.cpp and cli_faults.cpp).
#ifndef SOFTTOKEN_CLI_COMMANDS_H
#define SOFTTOKEN_CLI_COMMANDS_H

#include "cli_context.h"

#include <vector>

namespace softtoken {

// Every command, in the order the help lists them.
const std::vector<CliCommand>& cliCommands();

CommandRun defineAdd(CLI::App& command);
CommandRun defineRemove(CLI::App& command);
CommandRun defineUnplug(CLI::App& command);
CommandRun definePlug(CLI::App& command);
CommandRun defineList(CLI::App& command);
CommandRun defineInfo(CLI::App& command);
CommandRun defineLs(CLI::App& command);
CommandRun defineTree(CLI::App& command);
CommandRun defineMkdir(CLI::App& command);
CommandRun defineWrite(CLI::App& command);
CommandRun defineRead(CLI::App& command);
CommandRun defineRm(CLI::App& command);
CommandRun defineFail(CLI::App& command);

} // namespace softtoken

#endif
