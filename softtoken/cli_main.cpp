// softtoken [--dir DIR] COMMAND ...: plug emulated tokens in and out, look
// inside them, change them, and inject faults into the substitute library.
// Exit codes: 0 done, 1 a failure (one line on standard error, nothing
// changed), 2 a misused command line (one line and a hint to --help).
#include "cli_commands.h"
#include "cli_support.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#ifndef SOFTTOKEN_VERSION
#error "SOFTTOKEN_VERSION is set by the build"
#endif

namespace {

using namespace softtoken;

// Writes the message and a hint to run --help on standard error, then returns exit code 2. An
// empty command points to the list of commands; a named command points to that command's own
// usage.
int usageFailure(const std::string& message, const std::string& command)
{
    std::cerr << "softtoken: " << message << "\n"
              << "Run \"softtoken " << (command.empty() ? "" : command + " ") << "--help\" for "
              << (command.empty() ? "the commands" : "its usage") << ".\n";
    return 2;
}

// The command word of a command line that CLI11 found no command in: the
// first argument that is neither an option nor --dir's value.
std::string firstWord(int argc, char** argv)
{
    // --dir is skipped together with its value, and other dash words are skipped as options. After
    // "--", the next argument is the word even if it starts with a dash. For example, "--dir /s -v
    // frob" gives frob.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0) {
            ++i;
        } else if (argv[i][0] != '-' || std::strcmp(argv[i], "--") == 0) {
            return std::strcmp(argv[i], "--") == 0 ? (i + 1 < argc ? argv[i + 1] : "") : argv[i];
        }
    }
    return {};
}

// A SOFTTOKEN_DIR that is set but empty counts as not set.
std::string dirSource(const CLI::Option& dirOption)
{
    if (dirOption.count() > 0) {
        return "--dir";
    }
    const char* env = std::getenv("SOFTTOKEN_DIR");
    return env != nullptr && env[0] != '\0' ? "SOFTTOKEN_DIR" : "default";
}

} // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Binary mode stops Windows from translating line endings, so write and read pass a file's
    // bytes through unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    CLI::App app(
        "Plugs emulated tokens in and out, shows and changes what is on them, and injects faults "
        "into the substitute token library.",
        "softtoken");
    app.set_version_flag("--version", SOFTTOKEN_VERSION, "the version, then exit");
    std::string dir;
    CLI::Option* dirOption =
        app.add_option("--dir", dir,
                       "the store folder (default: SOFTTOKEN_DIR, else the per-user folder)")
            ->check(CLI::Validator(
                [](std::string& text) {
                    // CLI11 treats an empty returned string as acceptance and any other string as
                    // the error message.
                    return text.empty() ? std::string("needs a folder") : std::string();
                },
                "DIR"));
    // Options of the tool itself (--dir) may come after the command too.
    app.fallthrough();
    // No command at all still parses, so that case gets this tool's own message below instead of a
    // CLI11 error.
    app.require_subcommand(0, 1);
    app.footer("PATH: IDs separated by \"/\", each decimal or 0x-hex: 7/0x1001 is board 7's data "
               "file; \"\" or "
               "\"/\" is the master folder.\nRun \"softtoken help COMMAND\" or \"softtoken COMMAND "
               "--help\" for "
               "a command's options.");

    // Each subcommand is paired with its runner. The define functions run before parsing so their
    // options exist, and after parsing the runner is found by matching the selected subcommand.
    std::vector<std::pair<CLI::App*, CommandRun>> runs;
    for (const auto& command : cliCommands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        runs.emplace_back(sub, command.define(*sub));
    }
    CLI::App* help = app.add_subcommand("help", "the usage of the tool or of one command");
    std::string topic;
    help->add_option("COMMAND", topic, "a command");

    std::string commandName;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version arrive as CLI::Success; app.exit prints them and returns 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // If parsing reached a command, the error gets that command's help hint. Otherwise, an
        // unrecognized first word is reported as an unknown command.
        if (!app.get_subcommands().empty()) {
            commandName = app.get_subcommands().front()->get_name();
        } else if (std::string word = firstWord(argc, argv); !word.empty()) {
            return usageFailure("unknown command \"" + word + "\"", "");
        }
        return usageFailure(e.what(), commandName);
    }
    if (app.get_subcommands().empty()) {
        return usageFailure("no command given", "");
    }
    CLI::App* selected = app.get_subcommands().front();
    commandName = selected->get_name();
    if (selected == help) {
        // The formatter directly: App::help() would show the help command's
        // own usage, the command selected.
        if (topic.empty()) {
            std::cout << app.get_formatter()->make_help(&app, "softtoken",
                                                        CLI::AppFormatMode::Normal);
            return 0;
        }
        for (const auto& [sub, run] : runs) {
            if (sub->get_name() == topic) {
                std::cout << sub->get_formatter()->make_help(sub, "softtoken " + topic,
                                                             CLI::AppFormatMode::Normal);
                return 0;
            }
        }
        return usageFailure("no command named \"" + topic + "\"", "");
    }

    // The --dir value is used only if the option was given; otherwise storeFolderFromEnvironment
    // picks the folder.
    CliContext context{dirOption->count() > 0 ? dir : storeFolderFromEnvironment(),
                       dirSource(*dirOption), std::cin, std::cout, std::cerr};
    try {
        for (const auto& [sub, run] : runs) {
            if (sub == selected) {
                int code = run(context);
                // Flushing before the check means a failed write to standard output, such as a
                // closed pipe, turns a success into exit 1.
                std::cout.flush();
                return std::cout.good() ? code : 1;
            }
        }
        return usageFailure("no command given", "");
    } catch (const StoreError& e) {
        // Whatever the command already wrote is flushed before the error line goes to standard
        // error.
        std::cout.flush();
        // usageError throws StoreError with USAGE_ERROR, which becomes exit 2 with the help hint.
        // Every other StoreError is a failure with exit 1.
        if (e.code == USAGE_ERROR) {
            return usageFailure(e.what(), commandName);
        }
        std::cerr << "softtoken: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "softtoken: " << e.what() << "\n";
        return 1;
    }
}
