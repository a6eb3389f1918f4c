// Reader enumeration, opening, handles, login and the token ID through the
// library's C interface.
#include "store_fixture.h"

#include <set>

using Ids = std::vector<std::uint16_t>;

// Enumerating an absent store folder succeeds with no readers. Index 0 is refused, and the call
// does not create the folder.
TEST_F(StoreTest, MissingStoreFolderIsAnEmptyStore)
{
    RT_HANDLE e = rtEnumReadersA("KeyToken");
    ASSERT_NE(e, 0u);
    EXPECT_EQ(rtGetReadersCount(e), 0);
    char name[1024];
    std::uint32_t length = sizeof name;
    EXPECT_EQ(rtGetReaderNameFromListA(e, 0, name, &length), 0u);
    EXPECT_NE(rtEnumReadersClose(e), 0u);
    EXPECT_FALSE(fileExists(dir));
}

// The filter keeps names that contain the text anywhere ("My KeyToken 2"), and it keeps a reader
// with no token. An empty string and null both list all four readers. Removing the reader in the
// first slot moves the others up.
TEST_F(StoreTest, EnumerationFiltersByNameInSlotOrderAndRemovalMovesLaterReadersUp)
{
    cli({"add", "KeyToken 0"});
    cli({"add", "Other reader"});
    cli({"add", "KeyToken 1", "--empty"});
    cli({"add", "My KeyToken 2"});
    EXPECT_EQ(enumerate("KeyToken"),
              (std::vector<std::string>{"KeyToken 0", "KeyToken 1", "My KeyToken 2"}));
    EXPECT_EQ(enumerate("").size(), 4u);
    EXPECT_EQ(enumerate(nullptr).size(), 4u);
    EXPECT_TRUE(enumerate("nothing like it").empty());
    cli({"remove", "KeyToken 0"});
    EXPECT_EQ(enumerate("KeyToken"), (std::vector<std::string>{"KeyToken 1", "My KeyToken 2"}));
}

// A reader added after rtEnumReadersA is not in the list already taken.
TEST_F(StoreTest, EnumerationIsASnapshotAndNameBufferIsChecked)
{
    cli({"add", "KeyToken 0"});
    RT_HANDLE e = rtEnumReadersA("KeyToken");
    cli({"add", "KeyToken 1"});
    EXPECT_EQ(rtGetReadersCount(e), 1);
    char small[5];
    std::uint32_t length = sizeof small;
    // A too-small buffer fails and sets length to the size needed including the NUL (11). On
    // success, length is the name's length without the NUL (10).
    EXPECT_EQ(rtGetReaderNameFromListA(e, 0, small, &length), 0u);
    EXPECT_EQ(length, 11u); // what the name needs, NUL included
    char name[1024];
    length = sizeof name;
    ASSERT_NE(rtGetReaderNameFromListA(e, 0, name, &length), 0u);
    EXPECT_STREQ(name, "KeyToken 0");
    EXPECT_EQ(length, 10u);
    length = sizeof name;
    // Index 1 is past the one reader in the snapshot.
    EXPECT_EQ(rtGetReaderNameFromListA(e, 1, name, &length), 0u);
    rtEnumReadersClose(e);
    // A closed enumeration gives -1, not 0, so it can be told apart from an empty list.
    EXPECT_EQ(rtGetReadersCount(e), -1) << "a closed enumeration";
    EXPECT_EQ(enumerate("KeyToken").size(), 2u);
}

// --id sets the number that rtGetTokenID reports. A null output pointer is refused. A reader added
// with --empty cannot be opened.
TEST_F(StoreTest, OpeningNeedsAWorkingTokenAndGivesItsId)
{
    cli({"add", "KeyToken 0", "--id", "0xFF"});
    cli({"add", "KeyToken 1", "--empty"});
    RT_HANDLE h = rtOpenReaderA("KeyToken 0");
    ASSERT_NE(h, 0u);
    std::uint32_t id = 0;
    ASSERT_NE(rtGetTokenID(h, &id), 0u);
    EXPECT_EQ(id, 0xFFu);
    EXPECT_EQ(rtGetTokenID(h, nullptr), 0u);
    EXPECT_NE(rtCloseReader(h), 0u);
    EXPECT_EQ(rtOpenReaderA("KeyToken 1"), 0u) << "a reader without a token";
    EXPECT_EQ(rtOpenReaderA("KeyToken 9"), 0u) << "no such reader";
    EXPECT_EQ(rtOpenReaderA("KeyToken"), 0u) << "names match exactly";
    EXPECT_EQ(rtOpenReaderA(nullptr), 0u);
}

// Over 20 rounds the 60 handles of the three kinds are all distinct and non-zero, even though each
// is closed or removed within its round.
TEST_F(StoreTest, HandlesAreNeverZeroAndNotReusedAfterClosing)
{
    cli({"add", "KeyToken 0"});
    std::set<RT_HANDLE> seen;
    for (int i = 0; i < 20; ++i) {
        RT_HANDLE e = rtEnumReadersA("KeyToken");
        RT_HANDLE h = rtOpenReaderA("KeyToken 0");
        RT_HANDLE f = rtFCP_CreateFCP();
        for (RT_HANDLE handle : {e, h, f}) {
            EXPECT_NE(handle, 0u);
            EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle << " reused";
        }
        rtEnumReadersClose(e);
        rtCloseReader(h);
        rtFCP_RemoveFCP(f);
    }
}

// Every reader call fails when given 0, an enumeration handle, an FCP handle or a number that was
// never issued. A handle of one kind does not work as another kind either.
TEST_F(StoreTest, CallsOnUnknownHandlesFail)
{
    cli({"add", "KeyToken 0"});
    RT_HANDLE e = rtEnumReadersA("KeyToken");
    RT_HANDLE f = rtFCP_CreateFCP();
    std::uint32_t value = 0;
    std::uint16_t id = 0;
    // Handles of one kind are no good as another kind, and 0 is no handle.
    for (RT_HANDLE bad : {RT_HANDLE{0}, e, f, RT_HANDLE{0x7FFFFFFF}}) {
        EXPECT_EQ(rtLock(bad), 0u);
        EXPECT_EQ(rtLoginA(bad, 2, PIN2), 0u);
        EXPECT_EQ(rtSelectMF(bad, 0), 0u);
        EXPECT_EQ(rtGetTokenFreeMemory(bad, &value), 0u);
        EXPECT_EQ(rtCloseReader(bad), 0u);
    }
    EXPECT_EQ(rtFCP_GetFileID(e, &id), 0u);
    EXPECT_EQ(rtEnumReadersClose(f), 0u);
    EXPECT_EQ(rtFCP_GetFileID(f, &id), 0u) << "an FCP no selection filled";
    // The failed calls leave a non-zero last error.
    ASSERT_NE(rtGetLastError(&value), 0u);
    EXPECT_NE(value, 0u);
    rtEnumReadersClose(e);
    rtFCP_RemoveFCP(f);
    EXPECT_EQ(rtFCP_RemoveFCP(f), 0u) << "removed twice";
}

// With pin1 null, the reader is added with the add command's default PINs. userType is passed to
// rtLoginA as it stands.
struct LoginCase {
    const char* pin1;
    const char* pin2;
    std::uint8_t userType;
    const char* pin;
    bool accepted;
};

class LoginTest : public StoreTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, LoginChecksThePinOfTheUserType)
{
    const auto& c = GetParam();
    std::vector<std::string> args = {"add", "KeyToken 0"};
    // Both PINs are passed together, so a case that sets pin1 also has to set pin2.
    if (c.pin1 != nullptr) {
        args.insert(args.end(), {"--pin1", c.pin1, "--pin2", c.pin2});
    }
    cli(args);
    RT_HANDLE h = rtOpenReaderA("KeyToken 0");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(rtLoginA(h, c.userType, c.pin) != 0, c.accepted);
    // A login is what lets the folder be created.
    EXPECT_EQ(rtCreateFolder(h, 7, TOOL_ATTRIBUTES, 3) != 0, c.accepted);
    rtCloseReader(h);
}

// With the defaults, type 2 and type 1 each accept only their own PIN. A change of case, a dropped
// character, an empty or null PIN, and types 0 and 3 are refused. Once pin2 is set, type 2 takes
// it and no longer takes the default.
INSTANTIATE_TEST_SUITE_P(Pins, LoginTest,
                         ::testing::Values(LoginCase{nullptr, nullptr, 2, "Qwmzhvoa", true},
                                           LoginCase{nullptr, nullptr, 1, "uKDwarsoLGx", true},
                                           LoginCase{nullptr, nullptr, 1, "Qwmzhvoa", false},
                                           LoginCase{nullptr, nullptr, 2, "qwmzhvoa", false},
                                           LoginCase{nullptr, nullptr, 2, "Qwmzhvo", false},
                                           LoginCase{nullptr, nullptr, 2, "", false},
                                           LoginCase{nullptr, nullptr, 3, "Qwmzhvoa", false},
                                           LoginCase{nullptr, nullptr, 0, "", false},
                                           LoginCase{nullptr, nullptr, 2, nullptr, false},
                                           LoginCase{"one", "two", 2, "two", true},
                                           LoginCase{"one", "two", 2, "Qwmzhvoa", false}));

// A logout does not fail when nobody is logged in. After it, a change fails and sets the last
// error, and a login with a wrong PIN does not bring the right back.
TEST_F(StoreTest, LogoutEndsTheRightToChange)
{
    cli({"add", "KeyToken 0"});
    RT_HANDLE h = openLoggedIn("KeyToken 0");
    ASSERT_NE(rtCreateFolder(h, 1, TOOL_ATTRIBUTES, 3), 0u);
    EXPECT_NE(rtLogout(h), 0u);
    EXPECT_NE(rtLogout(h), 0u) << "logging out twice is harmless";
    ASSERT_NE(rtSelectMF(h, 0), 0u);
    EXPECT_EQ(rtCreateFolder(h, 2, TOOL_ATTRIBUTES, 3), 0u);
    std::uint32_t error = 0;
    rtGetLastError(&error);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(rtLoginA(h, 2, "wrong"), 0u);
    EXPECT_EQ(rtCreateFolder(h, 2, TOOL_ATTRIBUTES, 3), 0u);
    closeReader(h);
    // Only folder 1, made before the logout, reaches the token.
    EXPECT_EQ(cli({"ls", "KeyToken 0"}).out, "0x0001 (1) dir\n");
}

// An unlock with nothing locked fails. A second lock does not stack: one unlock releases it and
// the next unlock fails.
TEST_F(StoreTest, UnlockWithoutLockFailsAndLockTwiceIsHeld)
{
    cli({"add", "KeyToken 0"});
    RT_HANDLE h = rtOpenReaderA("KeyToken 0");
    EXPECT_EQ(rtUnlock(h), 0u);
    EXPECT_NE(rtLock(h), 0u);
    EXPECT_NE(rtLock(h), 0u);
    EXPECT_NE(rtUnlock(h), 0u);
    EXPECT_EQ(rtUnlock(h), 0u);
    rtCloseReader(h);
}

// Each enumeration reads the store folder that SOFTTOKEN_DIR names at the time of the call, so
// readers in the other folder cannot be opened.
TEST_F(StoreTest, SwitchingStoreFoldersBetweenEnumerations)
{
    cli({"add", "KeyToken A"});
    std::string first = dir;
    dir = root + "/second";
    cli({"add", "KeyToken B"});
    cli({"add", "KeyToken C"});
    ::setenv("SOFTTOKEN_DIR", first.c_str(), 1);
    EXPECT_EQ(enumerate("KeyToken"), (std::vector<std::string>{"KeyToken A"}));
    ::setenv("SOFTTOKEN_DIR", dir.c_str(), 1);
    EXPECT_EQ(enumerate("KeyToken"), (std::vector<std::string>{"KeyToken B", "KeyToken C"}));
    EXPECT_EQ(rtOpenReaderA("KeyToken A"), 0u);
}
