// The softtoken command-line tool: its commands, their output, and the exit
// codes of usage errors (2) and failures (1), after which nothing changed.
#include "store_fixture.h"

#include <dirent.h>

#include <cctype>
#include <map>

namespace {

// Every file of the store folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir)
{
    // Maps each entry name to its bytes, so two snapshots compare equal only if no file was added,
    // removed or rewritten. It reads only the top level of the folder and does not go into
    // subfolders.
    std::map<std::string, std::string> files;
    // If the folder cannot be opened, the map stays empty. That still compares equal to another
    // empty snapshot.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* entry = ::readdir(d)) {
            std::string name = entry->d_name;
            // Skips readdir's entries for the folder itself and its parent, which are not store
            // files.
            if (name != "." && name != "..") {
                files[name] = readFileBytes(dir + "/" + name);
            }
        }
        ::closedir(d);
    }
    return files;
}

} // namespace

// Every test starts from the same store. "KeyToken 0" has 1000 bytes of memory, board 7, the
// 4-byte file 7/0x1001 and folder 7/0x20 holding the 3-byte file 7/0x20/1. "KeyToken 1" has a
// reader but no token.
class CliTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The token is added before "KeyToken 1", so it lists at slot 0.
        cli({"add", "KeyToken 0", "--memory", "1000"});
        cli({"add", "KeyToken 1", "--empty"});
        cli({"mkdir", "KeyToken 0", "7"});
        // The third argument is the text fed to standard input, and the file takes its bytes from
        // there. The 0 is the expected exit code.
        cli({"write", "KeyToken 0", "7/0x1001"}, 0, "data");
        cli({"mkdir", "KeyToken 0", "7/0x20"});
        // With --size and no input, the file is created at that size and filled with zero bytes,
        // as the read of 7/0x20/1 below shows.
        cli({"write", "KeyToken 0", "7/0x20/1", "--size", "3"});
    }
};

TEST_F(CliTest, CommandsShowWhatTheyChanged)
{
    // The columns are slot, name, token id, memory and free memory. A reader with no token shows
    // dashes. Setup used 135 of the 1000 bytes, which leaves 865 free.
    EXPECT_EQ(cli({"list"}).out, "0\tKeyToken 0\t0x00000001\t1000\t865\n"
                                 "1\tKeyToken 1\t-\t-\t-\n");
    // Boards, the folders right under the master folder, also in decimal.
    EXPECT_EQ(cli({"ls", "KeyToken 0"}).out, "0x0007 (7) dir\n");
    // Paths take decimal or hex numbers, and ids print as four hex digits. Only boards also show
    // their decimal value.
    EXPECT_EQ(cli({"ls", "KeyToken 0", "7"}).out, "0x1001 4\n0x0020 dir\n");
    // 0x7 is 7 and 32 is 0x20, so this lists the folder made in setup.
    EXPECT_EQ(cli({"ls", "KeyToken 0", "0x7/32"}).out, "0x0001 3\n");
    EXPECT_EQ(cli({"tree", "KeyToken 0"}).out,
              "/\n  0x0007 (7) dir\n    0x1001 4\n    0x0020 dir\n      0x0001 3\n");
    // 4097 is the decimal spelling of 0x1001.
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/4097"}).out, "data");
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/0x20/1"}).out, std::string(3, '\0'));
    // Replacing keeps the file's place; bytes go through unchanged.
    std::string binary("\0\xff\r\n\x1a"
                       "end",
                       8);
    cli({"write", "KeyToken 0", "7/0x1001"}, 0, binary);
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/0x1001"}).out, binary);
    // The replaced file keeps its place ahead of 0x0020, and its size changes from 4 to 8.
    EXPECT_EQ(cli({"ls", "KeyToken 0", "7"}).out, "0x1001 8\n0x0020 dir\n");
    cli({"rm", "KeyToken 0", "7/0x20/1"});
    // The file goes first, because a folder that is not empty cannot be removed (see the failure
    // cases).
    cli({"rm", "KeyToken 0", "7/0x20"});
    EXPECT_EQ(cli({"ls", "KeyToken 0", "7"}).out, "0x1001 8\n");
    // An empty input makes a zero-length file.
    cli({"write", "KeyToken 0", "0xFFFF"}, 0, "");
    cli({"mkdir", "KeyToken 0", "0"});
    // Entries list in creation order, not numeric order, so 0x0000 comes last.
    EXPECT_EQ(cli({"ls", "KeyToken 0", "/"}).out, "0x0007 (7) dir\n0xFFFF 0\n0x0000 (0) dir\n");
    cli({"remove", "KeyToken 0"});
    // Removing the reader moves "KeyToken 1" to slot 0.
    EXPECT_EQ(cli({"list"}).out, "0\tKeyToken 1\t-\t-\t-\n");
    // --id accepts the largest 32-bit value, and PINs may contain spaces. The new reader takes
    // slot 1, the next free one.
    EXPECT_EQ(cli({"add", "KeyToken 0", "--id", "4294967295", "--pin1", "a b", "--pin2", "c"}).out,
              "\"KeyToken 0\" plugged in at slot 1\n");
    // With no --memory, the token gets 32768 bytes, all of them free.
    EXPECT_EQ(cli({"list"}).out,
              "0\tKeyToken 1\t-\t-\t-\n1\tKeyToken 0\t0xFFFFFFFF\t32768\t32768\n");
    EXPECT_EQ(cli({"ls", "KeyToken 0"}).out, "") << "a new token, not the removed one";
}

TEST_F(CliTest, FaultsAreListedAndCleared)
{
    // A fault with no --nth lists as "every"; options list in the order nth, abort, count, reader.
    // --count 0x100 is shown as 256.
    cli({"fail", "rtLock"});
    cli({"fail", "rtUpdateFile", "--nth", "2", "--abort", "--reader", "KeyToken 0"});
    cli({"fail", "rtReadFile", "--count", "0x100", "--nth", "3", "--reader", "KeyToken 1"});
    // A second fault for the same call is kept as its own line rather than replacing the first.
    cli({"fail", "rtUpdateFile", "--count", "0"});
    EXPECT_EQ(cli({"fail", "--list"}).out,
              "rtLock every fail\nrtUpdateFile nth 2 abort reader KeyToken 0\n"
              "rtReadFile nth 3 count 256 reader KeyToken 1\nrtUpdateFile every count 0\n");
    cli({"fail", "--clear"});
    EXPECT_EQ(cli({"fail", "--list"}).out, "");
}

// One table row: the arguments, the expected exit code, the message, and the standard input, which
// is empty unless given.
struct BadCommand {
    std::vector<std::string> args;
    int exitCode;
    std::string message; // the error line after "softtoken: "
    std::string input = "";
};

class CliErrorTest : public CliTest, public ::testing::WithParamInterface<BadCommand> {};

// A usage error is one line and a hint to --help (exit 2); a failure is one
// line (exit 1); neither changes anything in the store.
TEST_P(CliErrorTest, FailsWithOneMessageAndChangesNothing)
{
    const auto& c = GetParam();
    // The snapshot is taken before the run, so the comparison at the end shows the failed command
    // left every store file as it was.
    auto before = snapshot(dir);
    ProcessResult result = cli(c.args, c.exitCode, c.input);
    EXPECT_EQ(result.out, "");
    std::string expected = "softtoken: " + c.message + "\n";
    if (c.exitCode == 2) {
        // The usage hint names the command only when the first argument is a known command. With
        // no arguments, "frobnicate" or a bare --dir, the hint points to the general help instead.
        bool known = !c.args.empty() && c.args[0] != "frobnicate" && c.args[0] != "--dir";
        expected += known ? "Run \"softtoken " + c.args[0] + " --help\" for its usage.\n"
                          : std::string("Run \"softtoken --help\" for the commands.\n");
    }
    EXPECT_EQ(result.err, expected);
    EXPECT_EQ(snapshot(dir), before);
}

std::string caseName(const ::testing::TestParamInfo<BadCommand>& info)
{
    // The index prefix keeps names unique when two rows reduce to the same characters. Only
    // letters and digits are kept, because test names may contain only those and underscores. For
    // example, row 3, {"add", "X", "--memory"}, becomes "case3add_X_memory_".
    std::string name = "case" + std::to_string(info.index);
    for (const auto& arg : info.param.args) {
        for (char ch : arg) {
            if (std::isalnum(static_cast<unsigned char>(ch))) {
                name += ch;
            }
        }
        name += '_';
    }
    return name;
}

// The message ends with the store folder, which differs per test, so callers append dir.
const std::string NO_K9 = "no reader named \"KeyToken 9\" in the store at ";

INSTANTIATE_TEST_SUITE_P(
    Commands, CliErrorTest,
    // clang-format off
    ::testing::Values(
        // usage errors
        BadCommand{{}, 2, "no command given"},
        BadCommand{{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        BadCommand{{"add"}, 2, "READER is required"},
        BadCommand{{"add", "X", "--memory"}, 2, "--memory: 1 required TEXT:BYTES (0 to 16777216) missing"},
        BadCommand{{"add", "X", "--memory", "lots"}, 2, "--memory: \"lots\" is not a number from 0 to 16777216"},
        BadCommand{{"add", "X", "--memory", "16777217"}, 2,
                   "--memory: \"16777217\" is not a number from 0 to 16777216"},
        BadCommand{{"add", "X", "--id", "0x100000000"}, 2, "--id: \"0x100000000\" is not a number from 0 to 4294967295"},
        BadCommand{{"add", "X", "--empty", "--id", "1"}, 2, "--id excludes --empty"},
        BadCommand{{"add", "X", "--color", "red"}, 2, "The following arguments were not expected: red --color"},
        BadCommand{{"add", "X", "Y"}, 2, "The following argument was not expected: Y"},
        BadCommand{{"add", ""}, 2, "READER: bad reader name: 1 to 255 printable characters"},
        BadCommand{{"add", "X", "--pin1", std::string(65, 'p')}, 2, "--pin1: at most 64 printable characters"},
        BadCommand{{"list", "x"}, 2, "The following argument was not expected: x"},
        BadCommand{{"ls"}, 2, "READER is required"},
        BadCommand{{"ls", "KeyToken 0", "7", "8"}, 2, "The following argument was not expected: 8"},
        BadCommand{{"ls", "KeyToken 0", "7/x"}, 2, "PATH: bad path: not a number: \"x\""},
        BadCommand{{"ls", "KeyToken 0", "0x10000"}, 2, "PATH: bad path: number too large: \"0x10000\""},
        BadCommand{{"mkdir", "KeyToken 0"}, 2, "PATH is required"},
        BadCommand{{"mkdir", "KeyToken 0", "/"}, 2, "mkdir needs a folder path"},
        BadCommand{{"write", "KeyToken 0", "9", "--size", "65536"}, 2, "--size: \"65536\" is not a number from 0 to 65535"},
        BadCommand{{"rm", "KeyToken 0", ""}, 2, "the master folder cannot be removed"},
        BadCommand{{"fail"}, 2, "fail needs a function name, --list or --clear"},
        BadCommand{{"fail", "rtNothing"}, 2, "no library function named \"rtNothing\""},
        BadCommand{{"fail", "rtLock", "--nth", "0"}, 2, "--nth counts from 1"},
        BadCommand{{"fail", "rtLock", "--nth", "-1"}, 2, "--nth: \"-1\" is not a number from 0 to 4294967295"},
        BadCommand{{"fail", "--clear", "rtLock"}, 2, "CALL excludes --clear"},
        BadCommand{{"fail", "--clear", "--list"}, 2, "--clear excludes --list"},
        BadCommand{{"--dir"}, 2, "--dir: 1 required TEXT:DIR missing"},
        BadCommand{{"fail", "rtLock", "--count", "1"}, 2, "--count is for rtReadFile and rtUpdateFile"},
        BadCommand{{"fail", "rtSelectByPath", "--count", "1"}, 2, "--count is for rtReadFile and rtUpdateFile"},
        BadCommand{{"fail", "rtReadFile", "--count"}, 2, "--count: 1 required TEXT:N (0 to 4294967295) missing"},
        BadCommand{{"fail", "rtReadFile", "--count", "-1"}, 2, "--count: \"-1\" is not a number from 0 to 4294967295"},
        BadCommand{{"fail", "rtReadFile", "--count", "4294967296"}, 2,
                   "--count: \"4294967296\" is not a number from 0 to 4294967295"},
        BadCommand{{"fail", "rtUpdateFile", "--count", "1", "--abort"}, 2, "--abort excludes --count"},
        BadCommand{{"fail", "--clear", "--count", "1"}, 2, "--count excludes --clear"},
        // failures
        BadCommand{{"add", "KeyToken 0"}, 1, "a reader named \"KeyToken 0\" is plugged in already"},
        BadCommand{{"plug", "KeyToken 0"}, 1, "reader \"KeyToken 0\" is plugged in already"},
        BadCommand{{"ls", "KeyToken 1"}, 1, "reader \"KeyToken 1\" holds no token"},
        BadCommand{{"ls", "KeyToken 0", "8"}, 1, "no folder 0x0008"},
        BadCommand{{"ls", "KeyToken 0", "7/0x1001"}, 1, "0x0007/0x1001 is a file, not a folder"},
        BadCommand{{"tree", "KeyToken 1"}, 1, "reader \"KeyToken 1\" holds no token"},
        BadCommand{{"mkdir", "KeyToken 0", "8/1"}, 1, "no folder 0x0008"},
        BadCommand{{"mkdir", "KeyToken 0", "7"}, 1, "0x0007 exists already"},
        BadCommand{{"mkdir", "KeyToken 0", "7/0x1001/1"}, 1, "0x0007/0x1001 is a file, not a folder"},
        BadCommand{{"write", "KeyToken 0", "8/1"}, 1, "no folder 0x0008", "x"},
        BadCommand{{"write", "KeyToken 0", "7/0x20"}, 1, "0x0007/0x0020 is a folder", "x"},
        BadCommand{{"write", "KeyToken 0", "7/2"}, 1,
                   "standard input holds more than 65535 bytes, the largest file size", std::string(65536, 'x')},
        BadCommand{{"write", "KeyToken 0", "7/2", "--size", "900"}, 1, "not enough free memory on the token"},
        BadCommand{{"write", "KeyToken 0", "7/0x1001", "--size", "890"}, 1, "not enough free memory on the token"},
        BadCommand{{"read", "KeyToken 0", "7"}, 1, "0x0007 is a folder"},
        BadCommand{{"read", "KeyToken 0", "7/2"}, 1, "no file 0x0007/0x0002"},
        BadCommand{{"rm", "KeyToken 0", "7"}, 1, "folder 0x0007 is not empty"},
        BadCommand{{"rm", "KeyToken 0", "7/2"}, 1, "no object 0x0007/0x0002"},
        BadCommand{{"rm", "KeyToken 1", "7"}, 1, "reader \"KeyToken 1\" holds no token"}),
    caseName);

// Messages that name the store folder, which differs per test.
TEST_F(CliTest, ReaderMissingFromTheStoreIsNamedWithTheStore)
{
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"remove", "KeyToken 9"}, {"ls", "KeyToken 9"}, {"unplug", "KeyToken 9"}, {"plug", "KeyToken 9"},
             {"read", "KeyToken 9", "7/1"}, {"mkdir", "KeyToken 9", "8"}}) {
        // Every command that names a reader fails the same way, whether it removes, plugs or
        // reads, and exits 1.
        EXPECT_EQ(cli(command, 1).err, "softtoken: " + NO_K9 + dir + "\n") << command[0];
    }
    // clang-format on
}

TEST_F(CliTest, FileThatFillsFreeMemoryExactlyFits)
{
    // 865 free; replacing the 4-byte file frees 36 more.
    cli({"write", "KeyToken 0", "7/0x1001", "--size", "869"});
    // The 869 bytes take all of the 865 free plus the 36 freed by the old file, so 0 remains.
    EXPECT_EQ(cli({"list"}).out, "0\tKeyToken 0\t0x00000001\t1000\t0\n1\tKeyToken 1\t-\t-\t-\n");
}

TEST_F(StoreTest, StoreFolderComesFromTheEnvironmentUnlessDirIsGiven)
{
    // runProcess here passes no --dir, unlike cli(), so the store folder comes only from the
    // environment.
    std::string other = root + "/other";
    ProcessResult added =
        runProcess({SOFTTOKEN_EXE, "add", "KeyToken E"}, root, "", {{"SOFTTOKEN_DIR", other}});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_TRUE(fileExists(other + "/readers.txt"));
    // cli() names the fixture's own folder, which stays empty even though SOFTTOKEN_DIR pointed
    // elsewhere.
    EXPECT_EQ(cli({"list"}).out, "") << "--dir overrides SOFTTOKEN_DIR";
    ProcessResult fallback = runProcess({SOFTTOKEN_EXE, "list"}, root, "",
                                        {{"SOFTTOKEN_DIR", ""}, {"XDG_DATA_HOME", root + "/xdg"}});
    EXPECT_EQ(fallback.exitCode, 0);
    runProcess({SOFTTOKEN_EXE, "add", "KeyToken X"}, root, "",
               {{"SOFTTOKEN_DIR", ""}, {"XDG_DATA_HOME", root + "/xdg"}});
    // Under XDG_DATA_HOME, the store lives in a "softtoken" subfolder.
    EXPECT_TRUE(fileExists(root + "/xdg/softtoken/readers.txt"));
}
