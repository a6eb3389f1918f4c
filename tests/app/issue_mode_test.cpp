#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "cmdfile/command_file.h"
#include "log/log.h"
#include "platform_text.h"
#include "process.h"
#include "tool_folder.h"

namespace {

// The access code as the operator types it, with Enter.
const std::string CODE = "Vk93q";

struct IssueCase {
    const char* title;
    std::string fromText;
    std::string toText;
    std::string keys;
    int exitCode;
    std::string out;
    std::string fileName; // empty: no file may appear
    BoardPair pair;
};

std::string stars(std::size_t n)
{
    return std::string(n, '*');
}

// clang-format off
const IssueCase ISSUE_CASES[] = {
    // Board numbers: refused before anything is printed or read.
    {"from above 9999", "10000", "5", CODE + "\n", 1, "", "", {}},
    {"to above 9999", "5", "10000", CODE + "\n", 1, "", "", {}},
    {"from not a number", "abc", "5", CODE + "\n", 1, "", "", {}},
    {"to not a number", "5", "x5", CODE + "\n", 1, "", "", {}},
    {"from empty", "", "5", CODE + "\n", 1, "", "", {}},
    {"negative wraps above 9999", "-1", "5", CODE + "\n", 1, "", "", {}},
    {"huge number", "99999999999999999999", "5", CODE + "\n", 1, "", "", {}},
    // A minus sign never turns into a board, whatever the width of long:
    // negated in 32 or 64 bits, these would wrap around to 1.
    {"minus 2 to the 32 less 1", "-4294967295", "5", CODE + "\n", 1, "", "", {}},
    {"minus 2 to the 64 less 1", "5", "-18446744073709551615", CODE + "\n", 1, "", "", {}},
    {"minus 2 to the 64 plus 1", "-18446744073709551617", "5", CODE + "\n", 1, "", "", {}},
    {"minus one board", "-12", "5", CODE + "\n", 1, "", "", {}},
    {"wraps in 32 bits", "4294967297", "5", CODE + "\n", 1, "", "", {}},
    {"sign alone", "-", "5", CODE + "\n", 1, "", "", {}},
    {"blank after sign", "- 5", "7", CODE + "\n", 1, "", "", {}},
    {"two signs", "--0", "7", CODE + "\n", 1, "", "", {}},
    // Texts naming another folder or a drive.
    {"slash", "12/../x", "5", CODE + "\n", 1, "", "", {}},
    {"backslash", "7", "12\\x", CODE + "\n", 1, "", "", {}},
    {"colon", "7:", "12", CODE + "\n", 1, "", "", {}},
    // The access code.
    {"Enter first", "0", "5", "\n" + CODE + "\n", 1, "fromBoard=0, toBoard=5\n", "", {}},
    {"no key at all", "0", "5", "", 1, "fromBoard=0, toBoard=5\n", "", {}},
    {"partial code", "0", "5", CODE.substr(0, 4) + "\n", 1,
     "fromBoard=0, toBoard=5\n" + stars(4), "", {}},
    {"wrong case", "0", "5", "vK93Q\n", 1, "fromBoard=0, toBoard=5\n" + stars(5), "", {}},
    {"no line editing", "0", "5", CODE.substr(0, 4) + "x\x08" + CODE.substr(4) + "\n", 1,
     "fromBoard=0, toBoard=5\n" + stars(7), "", {}},
    {"key with character 0", "0", "5", CODE.substr(0, 3) + std::string(1, '\0') + CODE.substr(3) + "\n",
     1, "fromBoard=0, toBoard=5\n" + stars(6), "", {}},
    {"overlong wrong", "0", "5", "abcdefghijklmnop\n", 1, "fromBoard=0, toBoard=5\n" + stars(11),
     "", {}},
    {"code", "0", "5", CODE + "\n", 0, "fromBoard=0, toBoard=5\n" + stars(5), "create5.rtn", {0, 5}},
    {"code with carriage return", "34", "0", CODE + "\r", 0, "fromBoard=34, toBoard=0\n" + stars(5),
     "delete34.rtn", {34, 0}},
    {"code at end of input", "9999", "1", CODE, 0, "fromBoard=9999, toBoard=1\n" + stars(5),
     "9999to1.rtn", {9999, 1}},
    {"code and more", "007", "12", CODE + "xyz\n", 0, "fromBoard=7, toBoard=12\n" + stars(8),
     "007to12.rtn", {7, 12}},
    {"overlong code", "12abc", "345", CODE + "abcdefghij\n", 0,
     "fromBoard=12, toBoard=345\n" + stars(11), "12abcto345.rtn", {12, 345}},
    {"leading blanks", " 12", "345", CODE + "\n", 0, "fromBoard=12, toBoard=345\n" + stars(5),
     " 12to345.rtn", {12, 345}},
    {"zero and zero", "0", "0", CODE + "\n", 0, "fromBoard=0, toBoard=0\n" + stars(5),
     "create0.rtn", {0, 0}},
    {"minus zero", "-0", "5", CODE + "\n", 0, "fromBoard=0, toBoard=5\n" + stars(5),
     "create5.rtn", {0, 5}},
    {"minus zeros to zero", "34", " -000", CODE + "\n", 0, "fromBoard=34, toBoard=0\n" + stars(5),
     "delete34.rtn", {34, 0}},
    {"plus sign", "+7", "+0012", CODE + "\n", 0, "fromBoard=7, toBoard=12\n" + stars(5),
     "+7to+0012.rtn", {7, 12}},
};
// clang-format on

class IssueOutcome : public ToolFolder, public testing::WithParamInterface<IssueCase> {};

// Reads a command file back in the folder, as the executing mode would.
std::optional<BoardPair> readBack(const std::string& folder, const std::string& name)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    logLevel = 10;
    auto pair = readCommandFile(name);
    std::filesystem::remove("log.txt");
    std::filesystem::current_path(previous);
    return pair;
}

} // namespace

TEST_P(IssueOutcome, ExitCodeConsoleAndFile)
{
    const IssueCase& c = GetParam();
    const ProcessResult result = run({c.fromText, c.toText}, c.keys);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, platformText(c.out));
    EXPECT_EQ(result.err, "");
    if (c.fileName.empty()) {
        EXPECT_TRUE(files().empty());
        return;
    }
    // The command file alone: no log, no temporary file left behind.
    EXPECT_EQ(files(), std::set<std::string>{c.fileName});
    const std::string body = file(c.fileName);
    EXPECT_EQ(body.size(), 48u);
    EXPECT_EQ(body.find_first_not_of("0123456789"), std::string::npos) << body;
    const auto pair = readBack(folder_, c.fileName);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->fromBoard, c.pair.fromBoard);
    EXPECT_EQ(pair->toBoard, c.pair.toBoard);
}

INSTANTIATE_TEST_SUITE_P(Table, IssueOutcome, testing::ValuesIn(ISSUE_CASES),
                         [](const testing::TestParamInfo<IssueCase>& info) {
                             std::string name;
                             for (const char* p = info.param.title; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(ToolFolder, ExistingFileIsReplacedAndKeptWhenRefused)
{
    writeFileBytes(folder_ + "/create5.rtn", "old content");
    EXPECT_EQ(run({"0", "5"}, "wrong\n").exitCode, 1);
    EXPECT_EQ(file("create5.rtn"), "old content");

    EXPECT_EQ(run({"0", "5"}, CODE + "\n").exitCode, 0);
    EXPECT_EQ(files(), std::set<std::string>{"create5.rtn"});
    const auto pair = readBack(folder_, "create5.rtn");
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->toBoard, 5u);
}

TEST_F(ToolFolder, UnwritableWorkingFolderEndsWithOneAndNoFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine runs as the Linux user, root here: no Windows folder refuses it files";
#else
    // Permission bits do not stop root; /proc refuses new files for all.
    std::string workDir = folder_;
    if (geteuid() == 0) {
        workDir = "/proc";
    } else {
        ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    }
    const ProcessResult result = run({"0", "5"}, CODE + "\n", workDir);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "fromBoard=0, toBoard=5\n" + stars(5));
    EXPECT_FALSE(fileExists(workDir + "/create5.rtn"));
#endif
}

// A file size limit below the body's 48 characters makes the write fail
// part way, after the open has emptied any file of that name: the partial
// file is removed, whether or not one was there before.
TEST_F(ToolFolder, FailedWriteLeavesNoPartialFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit to make a write fail part way";
#else
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an existing file" : "new file");
        if (existed) {
            writeFileBytes(folder_ + "/create5.rtn", "old content");
        }
        rlimit previousLimit = {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit limit = previousLimit;
        limit.rlim_cur = 40; // room for the console output, not for the body
        auto previousHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const ProcessResult result = run({"0", "5"}, CODE + "\n");
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        signal(SIGXFSZ, previousHandler);

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "fromBoard=0, toBoard=5\n" + stars(5));
        EXPECT_TRUE(files().empty());
    }
#endif
}

// The command file is opened by its own name: a file that merely carries
// some temporary name beside it is somebody else's and stays.
TEST_F(ToolFolder, FilesBesideTheCommandFileStay)
{
    const std::set<std::string> others = {"~create5.rtn.tmp", "create5.rtn.tmp", "~create5.rtn"};
    for (const auto& name : others) {
        writeFileBytes(folder_ + "/" + name, "not mine: " + name);
    }
    EXPECT_EQ(run({"0", "5"}, CODE + "\n").exitCode, 0);
    for (const auto& name : others) {
        EXPECT_EQ(file(name), "not mine: " + name);
    }
    EXPECT_EQ(files().size(), others.size() + 1);
    const auto pair = readBack(folder_, "create5.rtn");
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->toBoard, 5u);
}

// A name of 255 characters, the most a file system takes for one name; a
// temporary name built from it would be longer.
TEST_F(ToolFolder, LongestNameIsWritten)
{
    const std::string toText = "5";
    const std::string fromText = std::string(255 - 2 - toText.size() - 4 - 1, '0') + "1";
    const std::string name = fromText + "to" + toText + ".rtn";
    ASSERT_EQ(name.size(), 255u);
    const ProcessResult result = run({fromText, toText}, CODE + "\n");
#ifdef _WIN32
    if (result.exitCode != 0 && (folder_.size() + 1 + name.size() >= 260)) {
        GTEST_SKIP() << "the folder's path and a 255-character name pass Windows' path limit";
    }
#endif
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(files(), std::set<std::string>{name});
    const auto pair = readBack(folder_, name);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->fromBoard, 1u);
    EXPECT_EQ(pair->toBoard, 5u);
}

// The existing file is written over, not replaced by a new one: every
// hard link to it sees the new body.
TEST_F(ToolFolder, HardLinkSeesTheNewBody)
{
    writeFileBytes(folder_ + "/create5.rtn", "old content");
    std::error_code error;
    std::filesystem::create_hard_link(folder_ + "/create5.rtn", folder_ + "/link.rtn", error);
    if (error) {
        GTEST_SKIP() << "no hard links here: " << error.message();
    }
    EXPECT_EQ(run({"0", "5"}, CODE + "\n").exitCode, 0);
    const std::string body = file("create5.rtn");
    EXPECT_EQ(body.size(), 48u);
    EXPECT_EQ(file("link.rtn"), body);
#ifndef _WIN32
    // Wine reports one link for every file; the bodies above tell there.
    EXPECT_EQ(std::filesystem::hard_link_count(folder_ + "/create5.rtn"), 2u);
#endif
}

#ifndef _WIN32
// A symbolic link stays a link and its target gets the body; the file's
// mode stays as its owner set it.
TEST_F(ToolFolder, SymbolicLinkAndModeStay)
{
    writeFileBytes(folder_ + "/target.rtn", "old content");
    ASSERT_EQ(chmod((folder_ + "/target.rtn").c_str(), 0604), 0);
    std::filesystem::create_symlink("target.rtn", folder_ + "/create5.rtn");

    EXPECT_EQ(run({"0", "5"}, CODE + "\n").exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "/create5.rtn"));
    EXPECT_EQ(std::filesystem::read_symlink(folder_ + "/create5.rtn"), "target.rtn");
    EXPECT_EQ(file("target.rtn").size(), 48u);
    struct stat status = {};
    ASSERT_EQ(stat((folder_ + "/target.rtn").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    const auto pair = readBack(folder_, "create5.rtn");
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->toBoard, 5u);
}

// A folder where the user may write the existing command file but may not
// create files. Root passes every permission check, so as root the tool
// runs as the user nobody (setpriv drops the rights before it starts).
TEST_F(ToolFolder, FolderThatRefusesNewFilesStillTakesTheWrite)
{
    writeFileBytes(folder_ + "/create5.rtn", "old content");
    ASSERT_EQ(chmod((folder_ + "/create5.rtn").c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    std::vector<std::string> asUser;
    if (geteuid() == 0) {
        if (!fileExists("/usr/bin/setpriv")) {
            GTEST_SKIP() << "running as root without setpriv to drop the rights";
        }
        asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // Proof that the folder refuses new files to the user that runs the tool.
    std::vector<std::string> probe = asUser;
    probe.insert(probe.end(), {"/bin/sh", "-c", "echo x > new.rtn"});
    EXPECT_NE(runProcess(probe, folder_).exitCode, 0);
    ASSERT_FALSE(fileExists(folder_ + "/new.rtn"));

    std::vector<std::string> argv = asUser;
    argv.insert(argv.end(), {BOARDTOOL_EXE, "0", "5"});
    const ProcessResult result = runProcess(argv, folder_, CODE + "\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "fromBoard=0, toBoard=5\n" + stars(5));
    EXPECT_EQ(files(), std::set<std::string>{"create5.rtn"});
    const auto pair = readBack(folder_, "create5.rtn");
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->toBoard, 5u);
}
#endif

TEST_F(ToolFolder, NameTakenByAFolderEndsWithOneAndLeavesItAlone)
{
    std::filesystem::create_directory(folder_ + "/create5.rtn");
    writeFileBytes(folder_ + "/create5.rtn/inside", "x");
    const ProcessResult result = run({"0", "5"}, CODE + "\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(files(), std::set<std::string>{"create5.rtn"});
    EXPECT_EQ(file("create5.rtn/inside"), "x");
}
