// The tool's command line as a whole (help, version, the forms of --dir),
// stores that are missing or cannot be used, info, a damaged token beside
// healthy ones, and pulling a reader out and plugging it in again.
#include "store_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One table row: the arguments, the expected exit code and the expected start of standard output.
// DIR and --dir=DIR are replaced by the store path.
struct CommandLine {
    std::vector<std::string> args; // after the executable; DIR stands for the store
    int exitCode;
    std::string outStart; // what standard output starts with
};

// Each CommandLine row runs as its own test on the fixture's store.
class CliForms : public StoreTest, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CliForms, GiveTheirOutputAndExitCode)
{
    // A reader is added first, so the list rows have something to show.
    cli({"add", "KeyToken 0"});
    std::vector<std::string> argv = {SOFTTOKEN_EXE};
    for (const auto& arg : GetParam().args) {
        // Only the exact arguments DIR and --dir=DIR are replaced. "--dir=" in the last row stays
        // empty and must exit 2.
        argv.push_back(arg == "DIR" ? dir : arg == "--dir=DIR" ? "--dir=" + dir : arg);
    }
    // SOFTTOKEN_DIR names another store: the listed reader proves --dir won.
    ProcessResult result = runProcess(argv, root, "", {{"SOFTTOKEN_DIR", root + "/other"}});
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    // Only the start of standard output is compared, so an empty outStart accepts any output.
    EXPECT_EQ(result.out.substr(0, GetParam().outStart.size()), GetParam().outStart) << result.out;
}

// The rows cover --version and the help forms, and --dir before or after the command, also in its
// --dir= form. They also cover -- letting a name that starts with a dash be added, and adding a
// reader named like a command. The exit 2 rows check only the code. The tests are named line0 to
// line13 by row index.
INSTANTIATE_TEST_SUITE_P(
    Table, CliForms,
    // clang-format off
    ::testing::Values(
        CommandLine{{"--version"}, 0, EXPECTED_VERSION "\n"},
        CommandLine{{"--help"}, 0, "Plugs emulated tokens in and out"},
        CommandLine{{"help"}, 0, "Plugs emulated tokens in and out"},
        CommandLine{{"help", "unplug"}, 0, "pull a reader out, keeping its token for plug\nUsage: softtoken unplug"},
        CommandLine{{"add", "--help"}, 0, "plug in a reader in the next slot"},
        CommandLine{{"help", "nothing"}, 2, ""},
        CommandLine{{"--dir", "DIR", "list"}, 0, "0\tKeyToken 0\t"},
        CommandLine{{"--dir=DIR", "list"}, 0, "0\tKeyToken 0\t"},
        CommandLine{{"list", "--dir", "DIR"}, 0, "0\tKeyToken 0\t"},
        CommandLine{{"list", "--dir=DIR"}, 0, "0\tKeyToken 0\t"},
        CommandLine{{"--dir", "DIR", "ls", "--", "KeyToken 0"}, 0, ""},
        CommandLine{{"--dir", "DIR", "add", "--", "-dash"}, 0, "\"-dash\" plugged in at slot 1\n"},
        CommandLine{{"--dir", "DIR", "add", "ls"}, 0, "\"ls\" plugged in at slot 1\n"},
        CommandLine{{"--dir="}, 2, ""}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return "line" + std::to_string(info.index); });

TEST_F(StoreTest, MissingStoreIsEmptyForListAndNamedByOtherCommands)
{
    // No add has run, so the store folder does not exist yet.
    ProcessResult list = cli({"list"});
    EXPECT_EQ(list.out, "");
    // list exits 0 with a note on stderr, while ls and unplug below must exit 1 and name the
    // missing store.
    EXPECT_EQ(list.err, "softtoken: no store at " + dir + " (no readers)\n");
    EXPECT_EQ(cli({"ls", "KeyToken 0"}, 1).err, "softtoken: no store at " + dir + "\n");
    EXPECT_EQ(cli({"unplug", "KeyToken 0"}, 1).err, "softtoken: no store at " + dir + "\n");
    EXPECT_FALSE(fileExists(dir)) << "looking creates nothing";
    // info describes the missing store instead of failing, and counts zero readers.
    EXPECT_EQ(cli({"info"}).out, "store\t" + dir + "\nfrom\t--dir\nstate\tno store yet (created by the first add)\n"
                                 "plugged\t0\nunplugged\t0\n");
}
// clang-format on

TEST_F(StoreTest, StoreThatIsAFileOrUnderOneGivesThePathAndTheReason)
{
    // A plain file sits where the store, or its parent folder, should be.
    const std::string file = root + "/plain-file";
    writeFileBytes(file, "x");
    struct Case {
        std::string store;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {file, {"list"}, "cannot open store " + file + ": Not a directory"},
        {file, {"ls", "KeyToken 0"}, "cannot open store " + file + ": Not a directory"},
        {file, {"add", "KeyToken 0"}, "cannot create folder " + file + ": Not a directory"},
        {file, {"fail", "rtLock"}, "cannot create folder " + file + ": Not a directory"},
        {file + "/store", {"list"}, "cannot open store " + file + "/store: Not a directory"},
        {file + "/store",
         {"add", "KeyToken 0"},
         "cannot create folder " + file + ": Not a directory"},
    };
    for (const auto& c : cases) {
        // Each case runs twice, once through SOFTTOKEN_DIR and once through --dir. The
        // SOFTTOKEN_DIR run gets only the command name, so cases with more arguments check the
        // --dir run alone.
        ProcessResult viaEnv =
            runProcess({SOFTTOKEN_EXE, c.args[0]}, root, "", {{"SOFTTOKEN_DIR", c.store}});
        std::vector<std::string> argv = {SOFTTOKEN_EXE, "--dir", c.store};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult viaDir = runProcess(argv, root);
        EXPECT_EQ(viaDir.exitCode, 1) << c.store << " " << c.args[0];
        EXPECT_EQ(viaDir.err, "softtoken: " + c.message + "\n");
        if (c.args.size() == 1) {
            EXPECT_EQ(viaEnv.err, "softtoken: " + c.message + "\n");
        }
    }
    // The library sees no readers there, as with any store it cannot read.
    ::setenv("SOFTTOKEN_DIR", file.c_str(), 1);
    // enumerate calls the library inside this test process, which picks the store from
    // SOFTTOKEN_DIR as set just above.
    EXPECT_TRUE(enumerate("KeyToken").empty());
}

TEST_F(StoreTest, StoreFolderTheUserCannotWriteIsReportedAsSuch)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: every folder is writable";
    }
    cli({"add", "KeyToken 0"});
    // The store folder is made read-only, so adding a second token must fail.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    ProcessResult add = cli({"add", "KeyToken 1"}, 1);
    ::chmod(dir.c_str(), 0755);
    // The message must give the system's reason and must not mention a lock.
    EXPECT_NE(add.err.find("Permission denied"), std::string::npos) << add.err;
    EXPECT_EQ(add.err.find("locked"), std::string::npos) << add.err;
}

TEST_F(StoreTest, InfoNamesTheStoreItsSourceAndTheReaders)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "KeyToken 1"});
    cli({"add", "KeyToken 2", "--empty"});
    cli({"unplug", "KeyToken 1"});
    // With --dir the source reads "from --dir", and the unplugged reader is listed by name.
    EXPECT_EQ(cli({"info"}).out, "store\t" + dir +
                                     "\nfrom\t--dir\nplugged\t2\nunplugged\t1\n"
                                     "unplugged reader\tKeyToken 1\n");
    // For the SOFTTOKEN_DIR form, only the first two lines are compared.
    ProcessResult env = runProcess({SOFTTOKEN_EXE, "info"}, root, "", {{"SOFTTOKEN_DIR", dir}});
    EXPECT_EQ(env.out.substr(0, ("store\t" + dir + "\nfrom\tSOFTTOKEN_DIR\n").size()),
              "store\t" + dir + "\nfrom\tSOFTTOKEN_DIR\n");
    // An empty SOFTTOKEN_DIR falls back to softtoken under XDG_DATA_HOME, which info reports as
    // default.
    ProcessResult fallback = runProcess({SOFTTOKEN_EXE, "info"}, root, "",
                                        {{"SOFTTOKEN_DIR", ""}, {"XDG_DATA_HOME", root + "/xdg"}});
    EXPECT_EQ(fallback.out.substr(0, fallback.out.find("state")),
              "store\t" + root + "/xdg/softtoken\nfrom\tdefault\n");
}

TEST_F(StoreTest, DamagedTokenIsListedBesideTheHealthyReaders)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "KeyToken 1"});
    cli({"add", "KeyToken 2", "--empty"});
    // token-1.txt gets a valid header and then garbage. The list below shows that this is the
    // token of slot 0, KeyToken 0.
    writeFileBytes(dir + "/token-1.txt", "softtoken-token 1\ngarbage\n");
    // A damaged token makes list exit 1, but every reader is still listed; the --empty reader
    // shows dashes.
    ProcessResult list = cli({"list"}, 1);
    EXPECT_EQ(list.out, "0\tKeyToken 0\tdamaged\t" + dir +
                            "/token-1.txt: damaged store file: incomplete file (line 3)\n"
                            "1\tKeyToken 1\t0x00000002\t32768\t32768\n"
                            "2\tKeyToken 2\t-\t-\t-\n");
    EXPECT_EQ(list.err, "softtoken: 1 token is damaged\n");
    // The library keeps its contract: that reader cannot be opened.
    EXPECT_EQ(rtOpenReaderA("KeyToken 0"), 0u);
    // The healthy reader still opens, and its handle is closed again.
    RT_HANDLE healthy = rtOpenReaderA("KeyToken 1");
    EXPECT_NE(healthy, 0u);
    rtCloseReader(healthy);
}

TEST_F(StoreTest, UnpluggedReaderLeavesTheEnumerationAndComesBackLastWithItsContent)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "KeyToken 1"});
    cli({"add", "KeyToken 2"});
    cli({"mkdir", "KeyToken 0", "345"});
    // Board 345 gets its data file before the unplug, so it can be read back after the plug.
    cli({"write", "KeyToken 0", "345/0x1001"}, 0, "board data");
    EXPECT_EQ(cli({"unplug", "KeyToken 0"}).out, "");
    // An unplugged reader drops out of the library's enumeration and cannot be opened.
    EXPECT_EQ(enumerate("KeyToken"), (std::vector<std::string>{"KeyToken 1", "KeyToken 2"}));
    EXPECT_EQ(rtOpenReaderA("KeyToken 0"), 0u);
    EXPECT_EQ(cli({"ls", "KeyToken 0"}, 1).err,
              "softtoken: reader \"KeyToken 0\" is unplugged (plug it in with: softtoken plug)\n");
    EXPECT_EQ(cli({"unplug", "KeyToken 0"}, 1).err,
              "softtoken: reader \"KeyToken 0\" is unplugged already\n");
    EXPECT_EQ(cli({"add", "KeyToken 0"}, 1).err,
              "softtoken: a reader named \"KeyToken 0\" is unplugged: plug it in or remove it\n");
    // Plugging back appends the reader at the next slot, 2, after the readers still plugged in.
    EXPECT_EQ(cli({"plug", "KeyToken 0"}).out, "\"KeyToken 0\" plugged in at slot 2\n");
    EXPECT_EQ(enumerate("KeyToken"),
              (std::vector<std::string>{"KeyToken 1", "KeyToken 2", "KeyToken 0"}));
    // ls prints ids in hex and decimal: 345 is 0x0159.
    EXPECT_EQ(cli({"ls", "KeyToken 0"}).out, "0x0159 (345) dir\n");
    EXPECT_EQ(cli({"read", "KeyToken 0", "345/0x1001"}).out, "board data");
    // remove still deletes, plugged in or not.
    cli({"unplug", "KeyToken 1"});
    // remove works on an unplugged reader. token-2.txt disappearing shows that it held KeyToken
    // 1's token.
    cli({"remove", "KeyToken 1"});
    EXPECT_FALSE(fileExists(dir + "/token-2.txt"));
    // Once removed, the name is unknown to plug.
    EXPECT_EQ(cli({"plug", "KeyToken 1"}, 1).err,
              "softtoken: no reader named \"KeyToken 1\" in the store at " + dir + "\n");
}

TEST_F(StoreTest, PullingAReaderFailsTheHoldersNextCallAndTakesItsLock)
{
    cli({"add", "KeyToken 0"});
    cli({"mkdir", "KeyToken 0", "7"});
    ::setenv("SOFTTOKEN_LOCK_TIMEOUT_MS", "200", 1);
    // The held handle stays open across the unplug and the plug.
    RT_HANDLE held = openLoggedIn("KeyToken 0");
    // The pull does not wait for the lock this process holds.
    cli({"unplug", "KeyToken 0"});
    // After the pull, calls on the held handle fail, and rtGetLastError gives 14.
    EXPECT_EQ(rtSelectMF(held, 0), 0u);
    std::uint32_t code = 0;
    rtGetLastError(&code);
    EXPECT_EQ(code, 14u) << "no token";
    // The create on the dead handle also fails, so folder 8 can only come from the fresh handle
    // below.
    EXPECT_EQ(rtCreateFolder(held, 8, TOOL_ATTRIBUTES, 3), 0u);
    cli({"plug", "KeyToken 0"});
    // The old handle stays dead; a new one locks at once, and changes.
    EXPECT_EQ(rtSelectMF(held, 0), 0u);
    RT_HANDLE fresh = openLoggedIn("KeyToken 0");
    EXPECT_NE(rtSelectMF(fresh, 0), 0u);
    // Folder 8 is created through the new handle; the final ls shows both 7 and 8.
    EXPECT_NE(rtCreateFolder(fresh, 8, TOOL_ATTRIBUTES, 3), 0u);
    closeReader(fresh);
    EXPECT_NE(rtCloseReader(held), 0u) << "a pulled reader's handle can still be closed";
    ::unsetenv("SOFTTOKEN_LOCK_TIMEOUT_MS");
    EXPECT_EQ(cli({"ls", "KeyToken 0"}).out, "0x0007 (7) dir\n0x0008 (8) dir\n");
}

TEST_F(StoreTest, VersionOneReadersFileIsStillRead)
{
    cli({"add", "KeyToken 0"});
    // Rewrites the readers file in version 1 form, with the reader under key 1.
    writeFileBytes(dir + "/readers.txt",
                   "softtoken-readers 1\nnext-key 2\nreader 1 KeyToken 0\nend\n");
    EXPECT_EQ(enumerate("KeyToken"), std::vector<std::string>{"KeyToken 0"});
    cli({"unplug", "KeyToken 0"});
    // Any change writes version 2 back; the unplug turns the reader line into an unplugged line.
    EXPECT_EQ(readFileBytes(dir + "/readers.txt"),
              "softtoken-readers 2\nnext-key 2\nunplugged 1 KeyToken 0\nend\n");
    // An unplugged line in a version 1 file must be rejected by list.
    writeFileBytes(dir + "/readers.txt",
                   "softtoken-readers 1\nnext-key 2\nunplugged 1 KeyToken 0\nend\n");
    EXPECT_NE(cli({"list"}, 1).err.find("unknown line \"unplugged\""), std::string::npos)
        << "version 1 has no unplugged readers";
}

#ifdef BOARDTOOL_EXE
// A token pulled between two runs of the tool and plugged in again: the
// second run does not see it, the third finds its board and data again.
TEST_F(StoreTest, TokenPulledBetweenToolRunsKeepsItsData)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "KeyToken 1"});
    cli({"mkdir", "KeyToken 1", "345"});
    // Board 345 on KeyToken 1 gets a 340-byte data file of 'D'.
    cli({"write", "KeyToken 1", "345/0x1001"}, 0, std::string(340, 'D'));
    // Each report runs boardtool in its own new work folder against this store and returns that
    // folder's log.txt.
    auto diagnostics = [&](const std::string& name) {
        std::string work = root + "/" + name;
        EXPECT_EQ(::mkdir(work.c_str(), 0755), 0);
        ProcessResult run = runProcess({BOARDTOOL_EXE}, work, "", {{"SOFTTOKEN_DIR", dir}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readFileBytes(work + "/log.txt");
    };
    std::string before = diagnostics("run1");
    EXPECT_NE(before.find("KeyToken 1"), std::string::npos) << before;
    EXPECT_NE(before.find("345"), std::string::npos) << before;
    cli({"unplug", "KeyToken 1"});
    std::string pulled = diagnostics("run2");
    // With KeyToken 1 unplugged, neither its name nor board 345 appears in the report.
    EXPECT_EQ(pulled.find("KeyToken 1"), std::string::npos) << pulled;
    EXPECT_EQ(pulled.find("345"), std::string::npos) << pulled;
    cli({"plug", "KeyToken 1"});
    std::string back = diagnostics("run3");
    EXPECT_EQ(back, before) << "the same report: same slots, same board";
    // The data survives the unplug and the plug unchanged.
    EXPECT_EQ(cli({"read", "KeyToken 1", "345/0x1001"}).out, std::string(340, 'D'));
}
#endif

} // namespace
