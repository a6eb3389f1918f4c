// listTokens and openToken against the emulator's store, with faults
// injected through its CLI and the call order read from its trace.
#include "token_fixture.h"

#include "token/messages.h"

namespace {

using Names = std::vector<std::string>;

class Discovery : public TokenStoreTest {};

// Runs the same open at access levels 1 and 2 against one reader. Both levels must give an
// identical trace: the full open calls, then the closing calls, with no leaked handles.
TEST_F(Discovery, OpenTokenCallsInOrderAndTheGuardClosesInOrder)
{
    softtoken({"add", "KeyToken 0"});
    // Only levels 1 and 2 are looped here, because levels 0 and 3 are refused before any library
    // call.
    for (const char* level : {"1", "2"}) {
        DriverRun run = drive({"open", level, "0"});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, "open ok\n");
        EXPECT_EQ(run.err, "");
        // The closing calls follow the open ones because the driver's readerGuard is destroyed at
        // the end of its "open" branch, after "open ok" is printed.
        EXPECT_EQ(run.calls, concat({OPEN_CALLS, CLOSE_CALLS})) << "level " << level;
        EXPECT_TRUE(run.leaks.empty());
    }
}

// Slot 0 had its level-1 PIN replaced and slot 1 its level-2 PIN, so each slot opens at exactly
// one level: level 2 on slot 0 and level 1 on slot 1.
TEST_F(Discovery, OpenTokenLogsInWithTheLevelsUserTypeAndPin)
{
    // A token that knows only one of the two PINs lets in only that level.
    softtoken({"add", "KeyToken 0", "--pin1", "other-pin"});
    softtoken({"add", "KeyToken 1", "--pin2", "other-pin"});
    struct Case {
        const char* level;
        const char* slot;
        bool opens;
    } cases[] = {{"1", "0", false}, {"2", "0", true}, {"1", "1", true}, {"2", "1", false}};
    for (const auto& c : cases) {
        DriverRun run = drive({"open", c.level, c.slot});
        if (c.opens) {
            EXPECT_EQ(run.out, "open ok\n") << c.level << "/" << c.slot;
            EXPECT_TRUE(run.leaks.empty());
        } else {
            // A refused login is expected to raise code 8 with the login-failed message.
            expectRaised(run, 8, MSG_LOGIN_FAILED);
        }
    }
}

// A reader whose name lacks the filter text is skipped entirely and takes no slot number. So
// "KeyToken 7" becomes slot 0, and slot 1 does not exist.
TEST_F(Discovery, ReadersWithoutTheFilterTextAreNotCounted)
{
    softtoken({"add", "Other reader"});
    softtoken({"add", "KeyToken 7", "--id", "0x77"});
    DriverRun list = drive({"list"});
    // The ID 0x77 is printed as eight upper-case hex digits followed by a space.
    EXPECT_EQ(list.out, "entry [KeyToken 7 0x00000077 ]\n");
    EXPECT_EQ(drive({"open", "2", "0"}).out, "open ok\n");
    // Only one reader matches, so slot 1 is past the end and raises code 5.
    expectRaised(drive({"open", "2", "1"}), 5, MSG_NO_SUCH_TOKEN);
}

// One row of the failure table: the emulator commands that build the store and inject the fault,
// the open arguments, the expected code and message, and the exact library trace.
struct OpenFailure {
    const char* name;
    // Each inner vector is one softtoken command line, run in order after the store is reset.
    std::vector<Names> setup; // softtoken commands
    const char* level;
    const char* slot;
    int code;
    const char* message;
    // This is empty when the open is refused before any library call, as for levels 0 and 3.
    Names calls;
};

// Each failure must release just what it acquired. The reader is closed if it was opened, it is
// unlocked after a login attempt, and the enumeration is closed in every row that created it. A
// failed count is treated like zero readers (code 18). A failed login still shows rtLogout before
// rtLoginA.
TEST_F(Discovery, OpenTokenFailuresLeaveNothingOpen)
{
    // This prefix is shared by each row whose enumeration succeeds.
    const Names enumerateAndCount = {"rtEnumReadersA", "rtGetReadersCount"};
    // This prefix is shared by each row that reaches a reader: enumerate, count, name the slot,
    // open it.
    const Names toOpen = {"rtEnumReadersA", "rtGetReadersCount", "rtGetReaderNameFromListA",
                          "rtOpenReaderA"};
    // clang-format off
    const std::vector<OpenFailure> cases = {
        {"no enumeration", {{"add", "KeyToken 0"}, {"fail", "rtEnumReadersA"}}, "2", "0", 3,
         MSG_NO_ENUMERATOR, {"rtEnumReadersA"}},
        {"no readers", {}, "2", "0", 18, MSG_NO_TOKEN_AVAILABLE,
         concat({enumerateAndCount, {"rtEnumReadersClose"}})},
        {"count fails", {{"add", "KeyToken 0"}, {"fail", "rtGetReadersCount"}}, "2", "0", 18,
         MSG_NO_TOKEN_AVAILABLE, concat({enumerateAndCount, {"rtEnumReadersClose"}})},
        {"slot past the last reader", {{"add", "KeyToken 0"}}, "2", "1", 5, MSG_NO_SUCH_TOKEN,
         concat({enumerateAndCount, {"rtGetReaderNameFromListA", "rtEnumReadersClose"}})},
        {"reader without a token", {{"add", "KeyToken 0", "--empty"}}, "2", "0", 6,
         MSG_TOKEN_FAULTY, concat({toOpen, {"rtEnumReadersClose"}})},
        {"lock fails", {{"add", "KeyToken 0"}, {"fail", "rtLock"}}, "2", "0", 7, MSG_LOCK_FAILED,
         concat({toOpen, {"rtLock", "rtCloseReader", "rtEnumReadersClose"}})},
        {"login fails", {{"add", "KeyToken 0"}, {"fail", "rtLoginA"}}, "2", "0", 8,
         MSG_LOGIN_FAILED,
         concat({toOpen,
                 {"rtLock", "rtLogout", "rtLoginA", "rtUnlock", "rtCloseReader",
                  "rtEnumReadersClose"}})},
        {"wrong PIN", {{"add", "KeyToken 0", "--pin2", "Wrongpin"}}, "2", "0", 8,
         MSG_LOGIN_FAILED,
         concat({toOpen,
                 {"rtLock", "rtLogout", "rtLoginA", "rtUnlock", "rtCloseReader",
                  "rtEnumReadersClose"}})},
        {"access level 0", {{"add", "KeyToken 0"}}, "0", "0", 8, MSG_LOGIN_FAILED, {}},
        {"access level 3", {{"add", "KeyToken 0"}}, "3", "0", 8, MSG_LOGIN_FAILED, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting drops the readers and faults of the previous row, so "no readers" starts with
        // an empty store.
        resetStore();
        for (const auto& command : c.setup) {
            softtoken(command);
        }
        DriverRun run = drive({"open", c.level, c.slot});
        expectRaised(run, c.code, c.message);
        EXPECT_EQ(run.calls, c.calls);
    }
}

// In the merged output the error line must fall after rtCloseReader but before rtEnumReadersClose.
// The reader is released, then the message is written, then the enumeration is closed.
TEST_F(Discovery, TheConsoleLineComesBeforeTheEnumerationIsClosed)
{
    softtoken({"add", "KeyToken 0"});
    softtoken({"fail", "rtLock"});
    // The lines compared mix library calls and console output in the order they were written.
    Names lines = driveMerged({"open", "2", "0"});
    Names expected = {"rtEnumReadersA",
                      "rtGetReadersCount",
                      "rtGetReaderNameFromListA",
                      "rtOpenReaderA",
                      "rtLock",
                      "rtCloseReader",
                      std::string("ERROR: ") + MSG_LOCK_FAILED,
                      "rtEnumReadersClose"};
    EXPECT_EQ(lines, expected);
}

TEST_F(Discovery, ListTokensShowsEachReaderWithItsTokenId)
{
    softtoken({"add", "KeyToken 0", "--id", "255"});
    // An empty reader prints only its name. Its trace is a name lookup and an open, with no ID
    // read and no close.
    softtoken({"add", "KeyToken 1", "--empty"});
    // A real ID of 0 still prints as 0x00000000, which keeps it distinct from an empty reader.
    softtoken({"add", "KeyToken 2", "--id", "0"});
    softtoken({"add", "KeyToken 3", "--id", "0xDEADBEEF"});
    DriverRun run = drive({"list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "entry [KeyToken 0 0x000000FF ]\n"
                       "entry [KeyToken 1]\n"
                       "entry [KeyToken 2 0x00000000 ]\n"
                       "entry [KeyToken 3 0xDEADBEEF ]\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.leaks.empty());
    // Each reader opened for its ID is closed before the next is looked
    // at; nothing is locked or logged in to.
    const Names oneToken = {"rtGetReaderNameFromListA", "rtOpenReaderA", "rtGetTokenID",
                            "rtCloseReader"};
    EXPECT_EQ(run.calls, concat({{"rtEnumReadersA", "rtGetReadersCount"},
                                 oneToken,
                                 {"rtGetReaderNameFromListA", "rtOpenReaderA"},
                                 oneToken,
                                 oneToken,
                                 {"rtEnumReadersClose"}}));
}

// With no readers the enumeration is still created, counted and closed. An empty list is not an
// error here, unlike an open, which raises code 18.
TEST_F(Discovery, ListTokensOfNoReadersIsEmptyAndQuiet)
{
    DriverRun run = drive({"list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.calls, (Names{"rtEnumReadersA", "rtGetReadersCount", "rtEnumReadersClose"}));
}

// A failed ID read shows as zeros instead of raising, and the next reader is still read normally.
// The output looks the same as a real ID of 0.
TEST_F(Discovery, AnUnreadableTokenIdShowsAsZeros)
{
    softtoken({"add", "KeyToken 0", "--id", "0x12345678"});
    softtoken({"add", "KeyToken 1", "--id", "0x9ABCDEF0"});
    // The fault is limited to the named reader.
    softtoken({"fail", "rtGetTokenID", "--reader", "KeyToken 0"});
    DriverRun run = drive({"list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "entry [KeyToken 0 0x00000000 ]\n"
                       "entry [KeyToken 1 0x9ABCDEF0 ]\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.leaks.empty());
}

// Each fault raises instead of returning part of the list. With --nth 2 the second name lookup
// fails after the first reader was read, yet still no "entry" line appears.
TEST_F(Discovery, ListTokensFailuresDiscardTheWholeList)
{
    softtoken({"add", "KeyToken 0"});
    softtoken({"add", "KeyToken 1"});
    struct Case {
        Names fault;
        int code;
        const char* message;
    } cases[] = {
        {{"fail", "rtEnumReadersA"}, 3, MSG_NO_ENUMERATOR},
        {{"fail", "rtGetReadersCount"}, 18, MSG_NO_TOKEN_AVAILABLE},
        {{"fail", "rtGetReaderNameFromListA", "--nth", "2"}, 5, MSG_NO_SUCH_TOKEN},
    };
    for (const auto& c : cases) {
        // Element 1 of the fault is the name of the failing function.
        SCOPED_TRACE(c.fault.at(1));
        // Clearing first keeps the previous row's fault from firing; the two readers stay.
        softtoken({"fail", "--clear"});
        softtoken(c.fault);
        DriverRun run = drive({"list"});
        expectRaised(run, c.code, c.message);
        EXPECT_EQ(run.out.find("entry"), std::string::npos);
    }
}

} // namespace
