// Selection, child enumeration, create, delete, read, update and free
// memory through the library's C interface.
#include "store_fixture.h"

using Ids = std::vector<std::uint16_t>;

namespace {

// Plain copy of the three FCP fields the tests compare, so that one case can check length, ID and
// folder flag together.
struct FcpView {
    std::uint16_t length = 0;
    std::uint16_t id = 0;
    std::uint32_t isFolder = 0;
};

// Each getter has to return non-zero; if one fails, the EXPECT records it and that field keeps its
// default of 0, so the comparisons that follow also fail.
FcpView viewOf(RT_HANDLE fcp)
{
    FcpView view;
    EXPECT_NE(rtFCP_GetFileLength(fcp, &view.length), 0u);
    EXPECT_NE(rtFCP_GetFileID(fcp, &view.id), 0u);
    EXPECT_NE(rtFCP_GetIsFolder(fcp, &view.isFolder), 0u);
    return view;
}

// The vector's element count is passed as the 32-bit count. The default fcp of 0 selects without
// filling any FCP, and the tests that pass no FCP expect that to succeed.
RT_RESULT selectPath(RT_HANDLE h, const Ids& path, RT_HANDLE fcp = 0)
{
    return rtSelectByPath(h, path.data(), static_cast<std::uint32_t>(path.size()), 1, fcp);
}

} // namespace

// Every test starts with a freshly added reader "KeyToken 0", opened and logged in, with its
// handle in h. TearDown closes that reader before the base fixture runs, so any test that reopens
// the reader must leave a live handle in h.
class TokenTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        cli({"add", "KeyToken 0"});
        h = openLoggedIn("KeyToken 0");
    }
    void TearDown() override
    {
        closeReader(h);
        StoreTest::TearDown();
    }
    // Creates a folder or file in the folder at `parent`.
    void create(const Ids& parent, std::uint16_t id, int size = -1)
    {
        // An empty parent goes through rtSelectMF because a path names the master folder's
        // children and not the master folder itself, as the {0x1001} case in the selection test
        // shows.
        ASSERT_NE(parent.empty() ? rtSelectMF(h, 0) : selectPath(h, parent), 0u);
        // The default size of -1 makes a folder. A size of 0 or more makes a file of that many
        // bytes, which must fit the 16-bit size argument.
        if (size < 0) {
            ASSERT_NE(rtCreateFolder(h, id, TOOL_ATTRIBUTES, 3), 0u);
        } else {
            ASSERT_NE(rtCreateFile(h, id, static_cast<std::uint16_t>(size), TOOL_ATTRIBUTES, 3),
                      0u);
        }
    }
    // Writes from offset 0 and expects every byte to be reported as written. The data may not be
    // longer than the file, because an update past the end is refused (see the update test).
    void write(const Ids& path, const std::string& data)
    {
        ASSERT_NE(selectPath(h, path), 0u);
        std::uint32_t written = 0;
        ASSERT_NE(
            rtUpdateFile(h, 0, data.data(), static_cast<std::uint32_t>(data.size()), &written), 0u);
        EXPECT_EQ(written, data.size());
    }
    // Stays 0 until SetUp opens the reader, and a valid handle is never 0.
    RT_HANDLE h = 0;
};

// Folder 7 holds a 340-byte file and a subfolder. Found folders report length 0 and isFolder 1,
// and found files report their size and isFolder 0.
TEST_F(TokenTest, SelectByPathFillsTheFcpAndFailsOnMissingPaths)
{
    create({}, 7);
    create({7}, 0x1001, 340);
    create({7}, 0x2000);
    RT_HANDLE fcp = rtFCP_CreateFCP();
    struct Case {
        Ids path;
        bool found;
        std::uint16_t length;
        std::uint16_t id;
        std::uint32_t isFolder;
    };
    const Case cases[] = {
        {{7}, true, 0, 7, 1},
        {{7, 0x1001}, true, 340, 0x1001, 0},
        {{7, 0x2000}, true, 0, 0x2000, 1},
        {{8}, false, 0, 0, 0},
        {{7, 0x1002}, false, 0, 0, 0},
        {{7, 0x1001, 1}, false, 0, 0, 0}, // below a file
        {{0x1001}, false, 0, 0, 0},       // paths start at the master folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        // ASSERT stops at the first wrong result, because reading the FCP after an unexpected
        // failure would compare stale fields.
        ASSERT_EQ(selectPath(h, c.path, fcp) != 0, c.found);
        if (c.found) {
            FcpView view = viewOf(fcp);
            EXPECT_EQ(view.length, c.length);
            EXPECT_EQ(view.id, c.id);
            EXPECT_EQ(view.isFolder, c.isFolder);
        }
    }
    // A null path array with a count of 1 is refused rather than read.
    EXPECT_EQ(rtSelectByPath(h, nullptr, 1, 1, 0), 0u);
    // An FCP handle that was never created makes the whole selection fail, not just the filling of
    // the FCP.
    EXPECT_EQ(selectPath(h, {7}, 0x7FFFFFF0), 0u) << "an unknown FCP handle";
    rtFCP_RemoveFCP(fcp);
}

// The order is creation order, not ID order. IDs 0 and 0xFFFF are valid, and so is a zero-size
// file (0x0001). Grandchild 9 appears only under {7, 5}, and an empty folder lists nothing.
TEST_F(TokenTest, ChildEnumerationGivesDirectChildrenInCreationOrderWithAnyIds)
{
    create({}, 7);
    create({}, 0);
    create({}, 0xFFFF, 3);
    create({}, 3);
    create({7}, 0x1001, 10);
    create({7}, 5);
    create({7, 5}, 9, 1);
    create({7}, 0x0001, 0);
    EXPECT_EQ(listChildren(h, {}), (Ids{7, 0, 0xFFFF, 3}));
    EXPECT_EQ(listChildren(h, {7}), (Ids{0x1001, 5, 1}));
    EXPECT_EQ(listChildren(h, {7, 5}), (Ids{9}));
    EXPECT_TRUE(listChildren(h, {3}).empty());
}

// As used here, mode 0 gives the first child of the current folder, and mode 2 gives the child
// that follows the given ID.
TEST_F(TokenTest, ChildStepsMoveTheCurrentFolderIntoFolderChildrenOnly)
{
    create({}, 1);
    create({1}, 2, 4);
    create({1}, 3);
    create({1, 3}, 4, 4);
    ASSERT_NE(selectPath(h, {1}), 0u);
    RT_HANDLE fcp = rtFCP_CreateFCP();
    ASSERT_NE(rtSelectChildFileObject(h, 0, 0, fcp), 0u);
    EXPECT_EQ(viewOf(fcp).id, 2);
    // A file child leaves the folder current: its sibling comes next.
    ASSERT_NE(rtSelectChildFileObject(h, 2, 2, fcp), 0u);
    EXPECT_EQ(viewOf(fcp).id, 3);
    // The folder child became the current folder: its own first child.
    ASSERT_NE(rtSelectChildFileObject(h, 0, 0, fcp), 0u);
    EXPECT_EQ(viewOf(fcp).id, 4);
    // After child 4, the current folder 3 has no further children.
    EXPECT_EQ(rtSelectChildFileObject(h, 4, 2, fcp), 0u) << "past the last child";
    // This steps back from folder 3 to folder 1, so the next call continues among 1's children.
    ASSERT_NE(rtSelectUpperFolder(h, 0), 0u);
    EXPECT_EQ(rtSelectChildFileObject(h, 3, 2, fcp), 0u) << "past the last child of 1";
    // Mode 2 needs an ID that exists in the current folder. An ID of 99 is not a position to
    // continue from.
    EXPECT_EQ(rtSelectChildFileObject(h, 99, 2, fcp), 0u) << "after an ID that is not there";
    EXPECT_EQ(rtSelectChildFileObject(h, 0, 7, fcp), 0u) << "an unknown mode";
    ASSERT_NE(rtSelectUpperFolder(h, 0), 0u);
    EXPECT_EQ(rtSelectUpperFolder(h, 0), 0u) << "the master folder has no parent";
    // Selecting a file by its path makes it current, which is why the read below works without a
    // child step.
    ASSERT_NE(rtSelectByPath(h, Ids{1, 2}.data(), 2, 1, 0), 0u);
    std::uint32_t got = 0;
    char byte = 0;
    EXPECT_NE(rtReadFile(h, 0, &byte, 1, &got), 0u) << "the selected file is current";
    rtFCP_RemoveFCP(fcp);
}

// IDs are unique among siblings whatever the object's kind: once folder 7 exists, a file with ID 7
// is refused too.
TEST_F(TokenTest, CreateRefusesDuplicatesAndKeepsAttributes)
{
    create({}, 7);
    ASSERT_NE(rtSelectMF(h, 0), 0u);
    EXPECT_EQ(rtCreateFolder(h, 7, TOOL_ATTRIBUTES, 3), 0u);
    EXPECT_EQ(rtCreateFile(h, 7, 10, TOOL_ATTRIBUTES, 3), 0u);
    // With a null attribute pointer, a last argument of 3 is refused and 0 is accepted.
    EXPECT_EQ(rtCreateFolder(h, 8, nullptr, 3), 0u) << "attributes missing";
    EXPECT_NE(rtCreateFolder(h, 8, nullptr, 0), 0u);
    closeReader(h);
    // The store file's text is compared as it stands. The attribute hex is the exact expected
    // string for TOOL_ATTRIBUTES.
    std::string token = readFileBytes(dir + "/token-1.txt");
    EXPECT_NE(token.find("folder 0x0007 attributes 000102000000010102000000060102000000\n"),
              std::string::npos)
        << token;
    // Reopened so that TearDown has a live handle to close. Both the folder with attributes and
    // the one without them are still there.
    h = openLoggedIn("KeyToken 0");
    EXPECT_EQ(listChildren(h, {}), (Ids{7, 8}));
}

TEST_F(TokenTest, CreatedFileIsZeroFilledAndCurrent)
{
    create({}, 7);
    // Creating folder 7 made it the current folder, so the file lands in 7. The new file then
    // becomes current, so the update below goes into it: writing "ab" at offset 1 of five zero
    // bytes gives "\0ab\0\0".
    ASSERT_NE(rtCreateFile(h, 0x1001, 5, TOOL_ATTRIBUTES, 3), 0u);
    std::uint32_t written = 0;
    ASSERT_NE(rtUpdateFile(h, 1, "ab", 2, &written), 0u);
    EXPECT_EQ(readFile(h, {7, 0x1001}), std::string("\0ab\0\0", 5));
    // The CLI, running as its own process, sees the same bytes.
    EXPECT_EQ(cli({"read", "KeyToken 0", "7/0x1001"}).out, std::string("\0ab\0\0", 5));
}

TEST_F(TokenTest, ReadsAreBoundsCheckedAndReportWhatTheyRead)
{
    create({}, 7);
    create({7}, 1, 600);
    std::string data;
    // The bytes vary with the offset, so a read taken from the wrong position does not match.
    for (int i = 0; i < 600; ++i) {
        data += static_cast<char>(i * 7 + 1);
    }
    write({7, 1}, data);
    EXPECT_EQ(readFile(h, {7, 1}, 256), data);
    EXPECT_EQ(readFile(h, {7, 1}, 1000), data);
    ASSERT_NE(selectPath(h, {7, 1}), 0u);
    struct Case {
        std::uint32_t position;
        std::uint32_t count;
        bool ok;
        std::uint32_t got;
    };
    // A read returns what lies between the position and the end: 512+256 on 600 bytes gives 88,
    // and 599+10 gives 1. Position 600 (the end) succeeds with 0 bytes, but 601 and 0xFFFFFFFF
    // fail. A count of 0 succeeds.
    const Case cases[] = {{0, 256, true, 256}, {512, 256, true, 88}, {599, 10, true, 1},
                          {600, 10, true, 0},  {601, 1, false, 0},   {0xFFFFFFFF, 1, false, 0},
                          {0, 0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "+" + std::to_string(c.count));
        // The buffer is filled with 'x' and got is preset to 12345, so an untouched count or a
        // byte written past what was read shows up.
        std::string buffer(1024, 'x');
        std::uint32_t got = 12345;
        EXPECT_EQ(rtReadFile(h, c.position, buffer.data(), c.count, &got) != 0, c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.got);
            EXPECT_EQ(buffer.substr(0, got), data.substr(c.position, got));
            EXPECT_EQ(buffer[got], 'x') << "nothing written past what was read";
        }
    }
    ASSERT_NE(selectPath(h, {7}), 0u);
    std::uint32_t got = 0;
    char buffer[4];
    // A read fails whenever the current object is a folder.
    EXPECT_EQ(rtReadFile(h, 0, buffer, 4, &got), 0u) << "a folder is not read";
}

TEST_F(TokenTest, UpdatesAreBoundsCheckedAndChangeNothingWhenRefused)
{
    create({}, 7);
    create({7}, 1, 8);
    write({7, 1}, "12345678");
    struct Case {
        std::uint32_t position;
        std::string data;
        bool ok;
        std::string after;
    };
    // clang-format off
    const Case cases[] = {
        {0, "ab", true, "ab345678"}, {6, "yz", true, "ab3456yz"},  {7, "zz", false, "ab3456yz"},
        {9, "", false, "ab3456yz"},  {8, "", true, "ab3456yz"},    {0, "123456789", false, "ab3456yz"},
        {0xFFFFFFFF, "a", false, "ab3456yz"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + c.data);
        // The file is selected again on every pass, so each update starts with it current whatever
        // readFile left selected.
        ASSERT_NE(selectPath(h, {7, 1}), 0u);
        std::uint32_t written = 0;
        EXPECT_EQ(rtUpdateFile(h, c.position, c.data.data(),
                               static_cast<std::uint32_t>(c.data.size()), &written) != 0,
                  c.ok);
        EXPECT_EQ(readFile(h, {7, 1}), c.after);
    }
    ASSERT_NE(selectPath(h, {7}), 0u);
    std::uint32_t written = 0;
    EXPECT_EQ(rtUpdateFile(h, 0, "a", 1, &written), 0u) << "a folder is not a file";
}

// A folder with children is refused. Deleting the file makes it unselectable and leaves 7 empty,
// so 7 can then be deleted. The master folder is never deleted.
TEST_F(TokenTest, DeleteRemovesFilesAndEmptyFoldersOnly)
{
    create({}, 7);
    create({7}, 1, 4);
    ASSERT_NE(selectPath(h, {7}), 0u);
    EXPECT_EQ(rtDeleteCurrentFileObject(h), 0u) << "a folder that has children";
    ASSERT_NE(selectPath(h, {7, 1}), 0u);
    EXPECT_NE(rtDeleteCurrentFileObject(h), 0u);
    EXPECT_EQ(selectPath(h, {7, 1}), 0u);
    EXPECT_TRUE(listChildren(h, {7}).empty());
    ASSERT_NE(selectPath(h, {7}), 0u);
    EXPECT_NE(rtDeleteCurrentFileObject(h), 0u);
    EXPECT_TRUE(listChildren(h, {}).empty());
    ASSERT_NE(rtSelectMF(h, 0), 0u);
    EXPECT_EQ(rtDeleteCurrentFileObject(h), 0u) << "the master folder";
    // The CLI tree then shows only the root.
    EXPECT_EQ(cli({"tree", "KeyToken 0"}).out, "/\n");
}

// The handle keeps its selection of 7/1 after another process removes the file. Read, update and
// delete then fail instead of touching data, while selecting anything that still exists keeps
// working.
TEST_F(TokenTest, ObjectRemovedBehindTheHandleFailsCleanly)
{
    create({}, 7);
    create({7}, 1, 4);
    rtUnlock(h); // let the CLI change the token
    ASSERT_NE(selectPath(h, {7, 1}), 0u);
    cli({"rm", "KeyToken 0", "7/1"});
    char buffer[4];
    std::uint32_t got = 0;
    EXPECT_EQ(rtReadFile(h, 0, buffer, 4, &got), 0u);
    EXPECT_EQ(rtUpdateFile(h, 0, "abcd", 4, &got), 0u);
    EXPECT_EQ(rtDeleteCurrentFileObject(h), 0u);
    ASSERT_NE(selectPath(h, {7}), 0u) << "the rest of the token still works";
    EXPECT_TRUE(listChildren(h, {7}).empty());
}

// Free memory: 32 bytes per object below the master folder plus each file's size.
TEST_F(StoreTest, FreeMemoryShrinksByWhatObjectsTakeAndCreatingBeyondItFails)
{
    // The token has 200 bytes. Folder 7 takes 32, leaving 168, and it becomes current, so file 1
    // (32 + 100) goes inside it, leaving 36. A 5-byte file needs 37, while a 4-byte one needs
    // exactly 36, leaving 0. A folder then needs 32 and is refused. Deleting file 1 returns its
    // 132 bytes.
    cli({"add", "KeyToken 0", "--memory", "200"});
    RT_HANDLE h = openLoggedIn("KeyToken 0");
    std::uint32_t free = 0;
    auto freeNow = [&] {
        EXPECT_NE(rtGetTokenFreeMemory(h, &free), 0u);
        return free;
    };
    EXPECT_EQ(freeNow(), 200u);
    ASSERT_NE(rtSelectMF(h, 0), 0u);
    ASSERT_NE(rtCreateFolder(h, 7, TOOL_ATTRIBUTES, 3), 0u);
    EXPECT_EQ(freeNow(), 168u);
    ASSERT_NE(rtCreateFile(h, 1, 100, TOOL_ATTRIBUTES, 3), 0u);
    EXPECT_EQ(freeNow(), 36u);
    // Folder 7 is selected again because the file just created became current.
    ASSERT_NE(rtSelectByPath(h, std::vector<std::uint16_t>{7}.data(), 1, 1, 0), 0u);
    EXPECT_EQ(rtCreateFile(h, 2, 5, TOOL_ATTRIBUTES, 3), 0u) << "37 bytes needed, 36 free";
    ASSERT_NE(rtCreateFile(h, 2, 4, TOOL_ATTRIBUTES, 3), 0u) << "exactly what is free";
    EXPECT_EQ(freeNow(), 0u);
    ASSERT_NE(rtSelectByPath(h, std::vector<std::uint16_t>{7}.data(), 1, 1, 0), 0u);
    EXPECT_EQ(rtCreateFolder(h, 3, TOOL_ATTRIBUTES, 3), 0u);
    ASSERT_NE(rtSelectByPath(h, std::vector<std::uint16_t>{7, 1}.data(), 2, 1, 0), 0u);
    ASSERT_NE(rtDeleteCurrentFileObject(h), 0u);
    EXPECT_EQ(freeNow(), 132u);
    // The CLI's listing reports the same total of 200 and free memory of 132.
    EXPECT_EQ(cli({"list"}).out, "0\tKeyToken 0\t0x00000001\t200\t132\n");
    closeReader(h);
}
