// createFolder, listChildren and deleteObject against the emulator's store.
#include "token_fixture.h"

#include "token/messages.h"

namespace {

using Names = std::vector<std::string>;

// Every test starts with one reader, KeyToken 0, and checks results through the emulator's own ls
// listing.
class Folders : public TokenStoreTest {
protected:
    void SetUp() override
    {
        TokenStoreTest::SetUp();
        softtoken({"add", "KeyToken 0"});
    }
    // With no path it lists the master folder, otherwise the folder at that path.
    std::string ls(const std::string& path = "")
    {
        return path.empty() ? softtoken({"ls", "KeyToken 0"})
                            : softtoken({"ls", "KeyToken 0", path});
    }
};

// Creation first selects the path. Only when that fails does it select the master folder and
// create. An existing board therefore costs one select, prints "Directory exist", still returns 1
// and keeps its contents.
TEST_F(Folders, CreateFolderMakesANewBoardAndLeavesAnExistingOneAlone)
{
    DriverRun created = drive({"mkdir", "7", "0"});
    EXPECT_EQ(created.out, "Created\nmkdir 1\n");
    EXPECT_EQ(created.err, "");
    EXPECT_TRUE(created.leaks.empty());
    EXPECT_EQ(
        created.calls,
        concat({OPEN_CALLS, {"rtSelectByPath", "rtSelectMF", "rtCreateFolder"}, CLOSE_CALLS}));
    EXPECT_EQ(ls(), "0x0007 (7) dir\n");

    // The four-byte file inside board 7 shows that the board was not recreated empty.
    softtoken({"write", "KeyToken 0", "7/0x1001"}, "keep");
    DriverRun existing = drive({"mkdir", "7", "0"});
    EXPECT_EQ(existing.out, "Directory exist\nmkdir 1\n");
    EXPECT_EQ(existing.err, "");
    EXPECT_EQ(existing.calls, concat({OPEN_CALLS, {"rtSelectByPath"}, CLOSE_CALLS}));
    EXPECT_EQ(ls(), "0x0007 (7) dir\n");
    EXPECT_EQ(ls("7"), "0x1001 4\n");

    // A folder inside a board selects the board as its parent.
    DriverRun nested = drive({"mkdir", "7/5", "0"});
    EXPECT_EQ(nested.out, "Created\nmkdir 1\n");
    // The second rtSelectByPath takes the place of rtSelectMF: parent 7 is selected by path.
    EXPECT_EQ(
        nested.calls,
        concat({OPEN_CALLS, {"rtSelectByPath", "rtSelectByPath", "rtCreateFolder"}, CLOSE_CALLS}));
    // The new folder is listed after the existing file.
    EXPECT_EQ(ls("7"), "0x1001 4\n0x0005 dir\n");
}

// A failed master-folder selection and a missing parent board 8 both raise 13, and a failed create
// raises 14. In each case the master folder stays empty.
TEST_F(Folders, CreateFolderFailuresCreateNothing)
{
    struct Case {
        const char* name;
        Names fault;
        const char* path;
        int code;
        const char* message;
    } cases[] = {
        {"master folder not selected", {"fail", "rtSelectMF"}, "7", 13, MSG_NO_WORKING_FOLDER},
        {"parent board missing", {}, "8/5", 13, MSG_NO_WORKING_FOLDER},
        {"create fails", {"fail", "rtCreateFolder"}, "7", 14, MSG_CREATE_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared before injecting this row's fault and again before ls, so the check
        // runs without it.
        softtoken({"fail", "--clear"});
        if (!c.fault.empty()) {
            softtoken(c.fault);
        }
        DriverRun run = drive({"mkdir", c.path, "0"});
        expectRaised(run, c.code, c.message);
        EXPECT_EQ(run.out, raisedLine(c.code, c.message)); // no notice
        softtoken({"fail", "--clear"});
        EXPECT_EQ(ls(), "");
    }
}

TEST_F(Folders, CreatingAtTheMasterFolderIsRefusedBeforeTheTokenIsOpened)
{
    // A depth-0 path names the master folder: nothing to create, no ID to
    // give. Both creating operations refuse it without a library call and
    // leave the token as it was.
    softtoken({"mkdir", "KeyToken 0", "7"});
    // The board and its file give the checks below something that must stay unchanged.
    softtoken({"write", "KeyToken 0", "7/0x1001"}, "keep");
    const std::string before = ls();
    struct Case {
        const char* name;
        Names args;
        std::string input;
    } cases[] = {
        {"createFolder", {"mkdir", "-", "0"}, ""},
        {"writeDataFile", {"write", "-", "0"}, "abc"},
        {"writeDataFile, nothing to write", {"write", "-", "0"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun run = drive(c.args, c.input);
        // Each row raises code 14, including the empty write.
        expectRaised(run, 14, MSG_CREATE_FAILED);
        EXPECT_EQ(run.out, raisedLine(14, MSG_CREATE_FAILED)); // no notice
        // The text after << is evaluated only when the expectation fails, so front() is read only
        // when calls is not empty.
        EXPECT_TRUE(run.calls.empty()) << run.calls.front();
        EXPECT_EQ(ls(), before);
        EXPECT_EQ(ls("7"), "0x1001 4\n");
    }
}

// Children come back in the token's order, not sorted: 0x1001, 5, 2 under board 7. Only direct
// children appear, so 6 shows up only for 7/5. An empty board prints a bare "children".
TEST_F(Folders, ListChildrenGivesDirectChildrenInTheTokensOrder)
{
    softtoken({"mkdir", "KeyToken 0", "7"});
    softtoken({"write", "KeyToken 0", "7/0x1001", "--size", "340"});
    softtoken({"mkdir", "KeyToken 0", "7/5"});
    softtoken({"write", "KeyToken 0", "7/5/6", "--size", "3"});
    softtoken({"write", "KeyToken 0", "7/2", "--size", "8"});
    softtoken({"mkdir", "KeyToken 0", "9"});
    softtoken({"mkdir", "KeyToken 0", "0"});
    // IDs 0 and 0xFFFF are listed like any other child of the master folder.
    softtoken({"mkdir", "KeyToken 0", "0xFFFF"});
    softtoken({"write", "KeyToken 0", "0x3000", "--size", "1"});
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"7", "children 0x1001 0x0005 0x0002\n"},
        {"7/5", "children 0x0006\n"},
        {"9", "children\n"},
        {"-", "children 0x0007 0x0009 0x0000 0xFFFF 0x3000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DriverRun run = drive({"children", c.path, "0"});
        EXPECT_EQ(run.out, c.expected);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.leaks.empty());
    }
}

// After the folder is selected and an FCP created, each rtSelectChildFileObject moves to the next
// child. A folder child is followed by rtSelectUpperFolder to return to the parent; a file child
// is not. One last rtSelectChildFileObject finds no more children, and the FCP is then removed.
TEST_F(Folders, ListChildrenStepsBackUpAfterEachFolderChild)
{
    softtoken({"mkdir", "KeyToken 0", "7"});
    softtoken({"mkdir", "KeyToken 0", "7/5"});
    softtoken({"write", "KeyToken 0", "7/0x1001", "--size", "1"});
    DriverRun run = drive({"children", "7", "0"});
    EXPECT_EQ(run.out, "children 0x0005 0x1001\n");
    const Names child = {"rtSelectChildFileObject", "rtFCP_GetFileID", "rtFCP_GetIsFolder"};
    EXPECT_EQ(run.calls, concat({OPEN_CALLS,
                                 {"rtSelectByPath", "rtFCP_CreateFCP"},
                                 child,
                                 {"rtSelectUpperFolder"},
                                 child,
                                 {"rtSelectChildFileObject", "rtFCP_RemoveFCP"},
                                 CLOSE_CALLS}));

    // In the master folder the single folder child 7 still needs its step back up before the
    // ending select.
    DriverRun master = drive({"children", "-", "0"});
    EXPECT_EQ(master.out, "children 0x0007\n");
    EXPECT_EQ(master.calls,
              concat({OPEN_CALLS,
                      {"rtSelectMF", "rtFCP_CreateFCP"},
                      child,
                      {"rtSelectUpperFolder", "rtSelectChildFileObject", "rtFCP_RemoveFCP"},
                      CLOSE_CALLS}));
}

// A missing board and a failing select both raise 13, and the trace stops at the failed select
// before the token is closed.
TEST_F(Folders, ListChildrenOfAFolderThatCannotBeSelected)
{
    softtoken({"mkdir", "KeyToken 0", "7"});
    struct Case {
        const char* name;
        Names fault;
        const char* path;
        Names tail;
    } cases[] = {
        {"missing board", {}, "8", {"rtSelectByPath"}},
        {"selection fails", {"fail", "rtSelectByPath"}, "7", {"rtSelectByPath"}},
        {"master folder fails", {"fail", "rtSelectMF"}, "-", {"rtSelectMF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        softtoken({"fail", "--clear"});
        if (!c.fault.empty()) {
            softtoken(c.fault);
        }
        DriverRun run = drive({"children", c.path, "0"});
        expectRaised(run, 13, MSG_NO_WORKING_FOLDER);
        // No FCP was created, so none is removed.
        EXPECT_EQ(run.calls, concat({OPEN_CALLS, c.tail, CLOSE_CALLS}));
    }
}

TEST_F(Folders, DeleteObjectRemovesFilesAndEmptyFolders)
{
    softtoken({"mkdir", "KeyToken 0", "7"});
    softtoken({"write", "KeyToken 0", "7/0x1001", "--size", "340"});
    softtoken({"write", "KeyToken 0", "7/2", "--size", "1"});

    // A file is deleted by selecting it and deleting it as the current object.
    DriverRun file = drive({"delete", "7/0x1001", "0"});
    EXPECT_EQ(file.out, "delete 1\n");
    EXPECT_EQ(file.err, "");
    EXPECT_EQ(file.calls,
              concat({OPEN_CALLS, {"rtSelectByPath", "rtDeleteCurrentFileObject"}, CLOSE_CALLS}));
    EXPECT_EQ(ls("7"), "0x0002 1\n");

    // The library refuses a folder that still has children.
    expectRaised(drive({"delete", "7", "0"}), 12, MSG_DELETE_FAILED);
    // A refused delete leaves the board in place.
    EXPECT_EQ(ls(), "0x0007 (7) dir\n");

    // Removing the last child through the emulator lets the same delete succeed.
    softtoken({"rm", "KeyToken 0", "7/2"});
    EXPECT_EQ(drive({"delete", "7", "0"}).out, "delete 1\n");
    EXPECT_EQ(ls(), "");
}

// A missing path and a failed selection both count as not found (code 9); only a failing delete
// call gives 12. Every row leaves the file with its 340 bytes.
TEST_F(Folders, DeleteObjectFailures)
{
    softtoken({"mkdir", "KeyToken 0", "7"});
    softtoken({"write", "KeyToken 0", "7/0x1001", "--size", "340"});
    struct Case {
        const char* name;
        Names fault;
        const char* path;
        int code;
        const char* message;
    } cases[] = {
        {"missing file", {}, "7/0x1002", 9, MSG_NOT_FOUND},
        {"missing folder", {}, "8", 9, MSG_NOT_FOUND},
        {"selection fails", {"fail", "rtSelectByPath"}, "7/0x1001", 9, MSG_NOT_FOUND},
        {"delete fails", {"fail", "rtDeleteCurrentFileObject"}, "7/0x1001", 12, MSG_DELETE_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        softtoken({"fail", "--clear"});
        if (!c.fault.empty()) {
            softtoken(c.fault);
        }
        expectRaised(drive({"delete", c.path, "0"}), c.code, c.message);
        softtoken({"fail", "--clear"});
        EXPECT_EQ(ls("7"), "0x1001 340\n");
    }
}

} // namespace
