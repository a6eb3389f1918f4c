/*
 * Gives each end-to-end test a fresh emulator store and working folder, removed again in TearDown.
 * The helpers drive the softtoken CLI against that store to build tokens, folders, files and
 * faults, and to read them back. boardtool runs the tool under test in the working folder, pointed
 * at the same store through SOFTTOKEN_DIR. logText reads the log.txt that the tool leaves there.
 */
#include "e2e_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "command_file_writer.h"
#include "softtoken_cli.h"

void E2eTest::SetUp()
{
    store = makeTempDir("e2e-store");
    work = makeTempDir("e2e-work");
}

void E2eTest::TearDown()
{
    removeTree(store);
    removeTree(work);
}

// Returns the whole process result without checking it, for calls that are expected to fail or
// whose exit code is the answer.
ProcessResult E2eTest::softtoken(const std::vector<std::string>& args, const std::string& input)
{
    return runSofttoken(store, args, work, input);
}

// Goes through checkedSofttoken and keeps only stdout, the form used for set-up steps and for
// reading back state.
std::string E2eTest::setUp(const std::vector<std::string>& args, const std::string& input)
{
    return checkedSofttoken(store, args, work, input).out;
}

// Extra options such as --id or --memory go after the reader name.
void E2eTest::addToken(const std::string& reader, const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"add", reader};
    args.insert(args.end(), extra.begin(), extra.end());
    setUp(args);
}

void E2eTest::makeFolder(const std::string& reader, const std::string& path)
{
    setUp({"mkdir", reader, path});
}

void E2eTest::putFile(const std::string& reader, const std::string& path, const std::string& bytes)
{
    setUp({"write", reader, path}, bytes);
}

void E2eTest::addFault(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"fail"};
    all.insert(all.end(), args.begin(), args.end());
    setUp(all);
}

// An empty path leaves the path argument out, so the reader's top level is listed.
std::string E2eTest::listing(const std::string& reader, const std::string& path)
{
    std::vector<std::string> args = {"ls", reader};
    if (!path.empty()) {
        args.push_back(path);
    }
    return setUp(args);
}

std::string E2eTest::fileBytes(const std::string& reader, const std::string& path)
{
    return setUp({"read", reader, path});
}

std::string E2eTest::tree(const std::string& reader)
{
    return setUp({"tree", reader});
}

// Uses the unchecked call, so a missing path gives false instead of going through the checked
// set-up path.
bool E2eTest::exists(const std::string& reader, const std::string& path)
{
    return softtoken({"ls", reader, path}).exitCode == 0;
}

// Takes the first listed line that contains the reader's name and keeps its last all-digit word; a
// line ending in "... 100000" gives 100000. Words with any other character are skipped, and -1
// means no such word.
long E2eTest::freeMemory(const std::string& reader)
{
    // `list` shows one reader per line; the free memory is the line's last
    // number.
    std::istringstream lines(setUp({"list"}));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(reader) == std::string::npos) {
            continue;
        }
        std::istringstream words(line);
        std::string word;
        long last = -1;
        while (words >> word) {
            if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
                last = std::stol(word);
            }
        }
        return last;
    }
    ADD_FAILURE() << "reader " << reader << " not listed";
    return -1;
}

std::string boardtoolExe()
{
    // A BOARDTOOL_EXE that is unset or empty falls back to the built-in path.
    const char* const other = std::getenv("BOARDTOOL_EXE");
    return other != nullptr && *other != '\0' ? other : BOARDTOOL_EXE;
}

ProcessResult E2eTest::boardtool(const std::vector<std::string>& args, const std::string& input,
                                 const Environment& extraEnv)
{
    std::vector<std::string> argv = {boardtoolExe()};
    argv.insert(argv.end(), args.begin(), args.end());
    // SOFTTOKEN_DIR comes first; the caller's variables are appended after it.
    Environment env = {{"SOFTTOKEN_DIR", store}};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return runProcess(argv, work, input, env);
}

std::string E2eTest::commandFile(std::uint32_t fromBoard, std::uint32_t toBoard,
                                 const std::string& name)
{
    // The seed grows with both board numbers, so any pair with toBoard below 10000 gets its own
    // seed; (5, 7) adds 50007 to the fixed base.
    writeCommandFileAt(work + "/" + name, fromBoard, toBoard,
                       20240517u + fromBoard * 10000u + toBoard);
    return name;
}

// Writes the command file for the pair under its default name, then runs boardtool on it.
ProcessResult E2eTest::execute(std::uint32_t fromBoard, std::uint32_t toBoard)
{
    return boardtool({commandFile(fromBoard, toBoard)});
}

std::string E2eTest::logText()
{
    const std::string path = work + "/log.txt";
    // A missing log reads as empty text, so tests can compare it without checking first that it
    // exists.
    return fileExists(path) ? readFileBytes(path) : std::string();
}
