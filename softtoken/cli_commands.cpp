/*
 * Holds the tool's command table. Each entry pairs a command name and its help summary with the
 * function that declares that command's arguments on a CLI11 subcommand and returns its runner.
 * main walks the table in order, so this order is the order the help lists.
 */
#include "cli_commands.h"

namespace softtoken {

const std::vector<CliCommand>& cliCommands()
{
    // A function-local static is built once, on the first call, and then returned by reference, so
    // every caller sees the same table.
    static const std::vector<CliCommand> commands = {
        {"add", "plug in a reader in the next slot, with a fresh token or none", defineAdd},
        {"remove", "take a reader out and delete its token", defineRemove},
        {"unplug", "pull a reader out, keeping its token for plug", defineUnplug},
        {"plug", "plug an unplugged reader in again, in the last slot", definePlug},
        {"list", "the plugged-in readers in slot order", defineList},
        {"info", "the store in use and how many readers it has", defineInfo},
        {"ls", "the direct children of a folder on a token", defineLs},
        {"tree", "everything on a token", defineTree},
        {"mkdir", "create a folder on a token", defineMkdir},
        {"write", "create or replace a file with standard input or zero bytes", defineWrite},
        {"read", "a file's bytes on standard output", defineRead},
        {"rm", "delete a file or an empty folder", defineRm},
        {"fail", "make a library function fail, or list or clear the faults", defineFail},
    };
    return commands;
}

} // namespace softtoken
