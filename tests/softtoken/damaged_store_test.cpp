// A damaged or hand-edited store: the library call that meets it fails
// cleanly, the CLI prints one message and exits 1, and a repaired store
// works again.
#include "store_fixture.h"

using Ids = std::vector<std::uint16_t>;

TEST_F(StoreTest, DamagedReadersFileFailsTheEnumeration)
{
    cli({"add", "KeyToken 0"});
    std::string good = readFileBytes(dir + "/readers.txt");
    // The damaged texts are: empty, unparseable, cut in half, all NUL bytes, and a well-formed
    // file whose header has an unknown version.
    const std::string damaged[] = {"", "garbage\n", good.substr(0, good.size() / 2),
                                   std::string(3000, '\0'),
                                   "softtoken-readers 99\nnext-key 2\nreader 1 KeyToken 0\nend\n"};
    for (const auto& text : damaged) {
        writeFileBytes(dir + "/readers.txt", text);
        // Enumeration and opening both report failure with 0, and the CLI error names readers.txt.
        EXPECT_EQ(rtEnumReadersA("KeyToken"), 0u);
        EXPECT_EQ(rtOpenReaderA("KeyToken 0"), 0u);
        ProcessResult list = cli({"list"}, 1);
        EXPECT_NE(list.err.find("readers.txt"), std::string::npos) << list.err;
    }
    writeFileBytes(dir + "/readers.txt", good);
    // Restoring the saved text works again, so the failures left no cached state behind.
    EXPECT_EQ(enumerate("KeyToken"), std::vector<std::string>{"KeyToken 0"});
}

TEST_F(StoreTest, DamagedTokenFileCannotBeOpenedAndFailsCallsOnAnOpenHandle)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "KeyToken 1"});
    cli({"mkdir", "KeyToken 0", "7"});
    // Cutting this file breaks "KeyToken 0", so it holds that token.
    std::string path = dir + "/token-1.txt";
    std::string good = readFileBytes(path);
    // The handle is opened while the file is good. Each later call on it fails once the file is
    // damaged, so the calls read the file again rather than keep an earlier copy.
    RT_HANDLE h = openLoggedIn("KeyToken 0");
    writeFileBytes(path, good.substr(0, good.size() - 4)); // "end" lost: a hand edit
    Ids board{7};
    std::uint32_t value = 0;
    EXPECT_EQ(rtSelectByPath(h, board.data(), 1, 1, 0), 0u);
    EXPECT_EQ(rtSelectMF(h, 0), 0u);
    EXPECT_EQ(rtGetTokenFreeMemory(h, &value), 0u);
    // Creating a folder fails without writing, as the unchanged file bytes show.
    EXPECT_EQ(rtCreateFolder(h, 8, TOOL_ATTRIBUTES, 3), 0u);
    EXPECT_EQ(readFileBytes(path), good.substr(0, good.size() - 4))
        << "a failed call writes nothing";
    closeReader(h);
    EXPECT_EQ(rtOpenReaderA("KeyToken 0"), 0u);
    // The other token and the enumeration are unaffected.
    EXPECT_EQ(enumerate("KeyToken").size(), 2u);
    RT_HANDLE other = openLoggedIn("KeyToken 1");
    closeReader(other);
    ProcessResult ls = cli({"ls", "KeyToken 0"}, 1);
    EXPECT_NE(ls.err.find("token-1.txt"), std::string::npos) << ls.err;
    writeFileBytes(path, good);
    h = openLoggedIn("KeyToken 0");
    // After the repair, the same token opens and still has board 7.
    EXPECT_EQ(listChildren(h, {}), Ids{7});
    closeReader(h);
}

TEST_F(StoreTest, MissingTokenFileIsAReaderThatCannotBeOpened)
{
    cli({"add", "KeyToken 0"});
    ASSERT_EQ(::unlink((dir + "/token-1.txt").c_str()), 0);
    // The reader is still enumerated, because its entry in readers.txt is intact. Only opening it
    // fails.
    EXPECT_EQ(enumerate("KeyToken").size(), 1u);
    EXPECT_EQ(rtOpenReaderA("KeyToken 0"), 0u);
    cli({"list"}, 1);
}
