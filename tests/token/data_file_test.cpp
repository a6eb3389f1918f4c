// readDataFile and writeDataFile against the emulator's store.
#include "token_fixture.h"

#include "token/messages.h"

#include <ostream>

namespace {

using Names = std::vector<std::string>;

// The counts asked for by each rtReadFile call of a trace, with the
// positions they were asked at.
struct ReadCall {
    // The second argument of an rtReadFile trace line, as readCalls picks it out.
    unsigned long position;
    // The fourth argument of the same line: how many bytes that call asked for.
    unsigned long count;
    // Defaulted equality and the stream operator let vectors of calls be compared with EXPECT_EQ
    // and printed when they differ.
    bool operator==(const ReadCall&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ReadCall& call)
    {
        return out << "{" << call.position << ", " << call.count << "}";
    }
};

// Splits the text between the first '(' and the last ')' at every comma and strips leading spaces,
// e.g. "f(a, 0x10)" gives {"a", "0x10"}; "f()" gives one empty argument.
std::vector<std::string> argumentsOf(const std::string& line)
{
    std::vector<std::string> args;
    std::size_t open = line.find('(');
    std::size_t close = line.rfind(')');
    std::string inner = line.substr(open + 1, close - open - 1);
    std::size_t start = 0;
    // Using <= keeps the final piece, also an empty one after a trailing comma, because start then
    // equals the size.
    while (start <= inner.size()) {
        std::size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            comma = inner.size();
        }
        std::string arg = inner.substr(start, comma - start);
        arg.erase(0, arg.find_first_not_of(' '));
        args.push_back(arg);
        start = comma + 1;
    }
    return args;
}

std::vector<ReadCall> readCalls(const DriverRun& run)
{
    std::vector<ReadCall> reads;
    for (const auto& line : run.trace) {
        // rfind from position 0 can only match at the start, so this is a prefix test for lines
        // naming rtReadFile.
        if (line.rfind("rtReadFile(", 0) == 0) {
            auto args = argumentsOf(line);
            // Base 0 lets stoul accept decimal or 0x-prefixed values alike.
            reads.push_back(
                {std::stoul(args.at(1), nullptr, 0), std::stoul(args.at(3), nullptr, 0)});
        }
    }
    return reads;
}

// Every test starts with a token named KeyToken 0 holding folder 7, made through the command line
// after the base fixture's own setup.
class DataFile : public TokenStoreTest {
protected:
    void SetUp() override
    {
        TokenStoreTest::SetUp();
        softtoken({"add", "KeyToken 0"});
        softtoken({"mkdir", "KeyToken 0", "7"});
    }

    // Reads back through the command line, not the driver, so the check does not rest on the code
    // under test.
    std::string fileOnToken(const std::string& path)
    {
        return softtoken({"read", "KeyToken 0", path});
    }
};

TEST_F(DataFile, ReadGoesInChunksOfAtMost256Bytes)
{
    // The reads follow min(file size, capacity) in 256-byte chunks: 600 bytes give 256, 256 and
    // 600 - 512 = 88; with capacity 300 the second chunk is 300 - 256 = 44; an empty file or
    // capacity 0 makes no read call at all.
    struct Case {
        std::size_t fileSize;
        const char* capacity;
        std::size_t expected;
        std::vector<ReadCall> reads;
    } cases[] = {
        {600, "20479", 600, {{0, 256}, {256, 256}, {512, 88}}},
        {256, "20479", 256, {{0, 256}}},
        {1, "20479", 1, {{0, 1}}},
        {0, "20479", 0, {}},
        // A file longer than the buffer gives exactly the capacity.
        {600, "300", 300, {{0, 256}, {256, 44}}},
        {340, "256", 256, {{0, 256}}},
        {340, "0", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " bytes, capacity " + c.capacity);
        std::string content = patternBytes(c.fileSize);
        // Each case overwrites the same file, so one store serves every case.
        softtoken({"write", "KeyToken 0", "7/0x1001"}, content);
        DriverRun run = drive({"read", "7/0x1001", "0", c.capacity});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, "read " + std::to_string(c.expected) + " " +
                               toHex(content.substr(0, c.expected)) + " tail-clean\n");
        EXPECT_EQ(run.err, "");
        // Checks the position and size of every chunk, not only the bytes copied.
        EXPECT_EQ(readCalls(run), c.reads);
        EXPECT_TRUE(run.leaks.empty());
    }
}

TEST_F(DataFile, ReadCallOrderRemovesTheFcpBeforeClosingTheToken)
{
    softtoken({"write", "KeyToken 0", "7/0x1001"}, patternBytes(300));
    DriverRun run = drive({"read", "7/0x1001", "0", "20479"});
    // The FCP is removed after the last chunk and before the token's closing calls.
    EXPECT_EQ(run.calls, concat({OPEN_CALLS,
                                 {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_GetFileLength",
                                  "rtReadFile", "rtReadFile", "rtFCP_RemoveFCP"},
                                 CLOSE_CALLS}));
}

TEST_F(DataFile, ReadFailures)
{
    softtoken({"write", "KeyToken 0", "7/0x1001"}, patternBytes(600));
    // An empty file and a second token added with --empty give the cases below an empty file and a
    // slot 1.
    softtoken({"write", "KeyToken 0", "7/0x20"}, "");
    softtoken({"add", "KeyToken 1", "--empty"});
    // tail lists the calls between the open and the close; once rtFCP_CreateFCP succeeds,
    // rtFCP_RemoveFCP follows on every failure path, even a failed selection.
    struct Case {
        const char* name;
        Names fault;
        const char* path;
        const char* slot;
        int code;
        const char* message;
        Names tail; // calls after the open, up to the close
        // clang-format off
    } cases[] = {
        {"missing file", {}, "7/0x1002", "0", 9, MSG_NOT_FOUND,
         {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_RemoveFCP"}},
        {"missing board", {}, "8/0x1001", "0", 9, MSG_NOT_FOUND,
         {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_RemoveFCP"}},
        {"selection fails", {"fail", "rtSelectByPath"}, "7/0x1001", "0", 9, MSG_NOT_FOUND,
         {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_RemoveFCP"}},
        {"second chunk fails", {"fail", "rtReadFile", "--nth", "2"}, "7/0x1001", "0", 10,
         MSG_READ_FAILED,
         {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_GetFileLength", "rtReadFile", "rtReadFile",
          "rtFCP_RemoveFCP"}},
        // Without the file's length a non-empty file would read as 0 bytes.
        // There is no FCP to remove when none was created.
        {"no FCP", {"fail", "rtFCP_CreateFCP"}, "7/0x1001", "0", 10, MSG_READ_FAILED,
         {"rtFCP_CreateFCP", "rtSelectByPath"}},
        {"no FCP, missing file", {"fail", "rtFCP_CreateFCP"}, "7/0x1002", "0", 9, MSG_NOT_FOUND,
         {"rtFCP_CreateFCP", "rtSelectByPath"}},
        {"length not reported", {"fail", "rtFCP_GetFileLength"}, "7/0x1001", "0", 10,
         MSG_READ_FAILED, {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_GetFileLength", "rtFCP_RemoveFCP"}},
        {"length of an empty file not reported", {"fail", "rtFCP_GetFileLength"}, "7/0x20", "0", 10,
         MSG_READ_FAILED, {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_GetFileLength", "rtFCP_RemoveFCP"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared before each case so one case's fault cannot carry into the next.
        softtoken({"fail", "--clear"});
        if (!c.fault.empty()) {
            // fault is the argument list of one softtoken command, e.g. fail rtReadFile --nth 2
            // makes the second rtReadFile call fail.
            softtoken(c.fault);
        }
        DriverRun run = drive({"read", c.path, c.slot, "20479"});
        expectRaised(run, c.code, c.message);
        EXPECT_EQ(run.calls, concat({OPEN_CALLS, c.tail, CLOSE_CALLS}));
    }
    // The open's own failures pass out unchanged.
    softtoken({"fail", "--clear"});
    // Slot 1 holds the token added with --empty and slot 2 none; their codes are the ones the open
    // raises itself.
    expectRaised(drive({"read", "7/0x1001", "1", "20479"}), 6, MSG_TOKEN_FAULTY);
    expectRaised(drive({"read", "7/0x1001", "2", "20479"}), 5, MSG_NO_SUCH_TOKEN);
}

// A chunk read that succeeds but reports no bytes would never reach the
// end; one that reports more than asked would move past what was copied.
// Either is a read failure, raised at that chunk. Each driver run has a
// time limit, so a read that loops fails instead of hanging.
TEST_F(DataFile, ChunkReadReportingNoBytesOrMoreThanAskedIsAReadFailure)
{
    // 600 bytes give three chunks of 256, 256 and 88, so --nth 3 hits the last one.
    softtoken({"write", "KeyToken 0", "7/0x1001"}, patternBytes(600));
    struct Case {
        const char* name;
        Names fault; // `softtoken fail rtReadFile --count N ...`
        // The reads up to and including the one whose reported count ends the read.
        std::vector<ReadCall> reads;
    } cases[] = {
        {"every chunk reports 0", {"--count", "0"}, {{0, 256}}},
        {"second chunk reports 0", {"--count", "0", "--nth", "2"}, {{0, 256}, {256, 256}}},
        {"last chunk reports 0", {"--count", "0", "--nth", "3"}, {{0, 256}, {256, 256}, {512, 88}}},
        {"first chunk reports 257", {"--count", "257"}, {{0, 256}}},
        {"last chunk reports 89 of 88",
         {"--count", "89", "--nth", "3"},
         {{0, 256}, {256, 256}, {512, 88}}},
        {"a chunk reports the largest count",
         {"--count", "0xFFFFFFFF", "--nth", "2"},
         {{0, 256}, {256, 256}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        softtoken({"fail", "--clear"});
        // Each case becomes one command, fail rtReadFile --count N with an optional --nth K, which
        // sets what that call reports.
        softtoken(concat({{"fail", "rtReadFile"}, c.fault}));
        DriverRun run = drive({"read", "7/0x1001", "0", "20479"});
        expectRaised(run, 10, MSG_READ_FAILED);
        EXPECT_EQ(readCalls(run), c.reads);
        Names tail = {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_GetFileLength"};
        // One rtReadFile per recorded read, then rtFCP_RemoveFCP: the FCP is released even after
        // the failed chunk.
        tail.insert(tail.end(), c.reads.size(), "rtReadFile");
        tail.push_back("rtFCP_RemoveFCP");
        EXPECT_EQ(run.calls, concat({OPEN_CALLS, tail, CLOSE_CALLS}));
    }
}

// A chunk that reports fewer bytes than asked, but some, is read on from
// where it stopped: the copy is still whole and exact.
TEST_F(DataFile, ShortChunkReportsAreReadOnFromWhereTheyStopped)
{
    std::string content = patternBytes(600);
    softtoken({"write", "KeyToken 0", "7/0x1001"}, content);
    // Every call reports 100 bytes, so the position steps by 100 and each asks min(256, 600 -
    // position): 256 four times, then 200 at 400 and 100 at 500, six calls for 600 bytes.
    softtoken({"fail", "rtReadFile", "--count", "100"});
    DriverRun run = drive({"read", "7/0x1001", "0", "20479"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "read 600 " + toHex(content) + " tail-clean\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.leaks.empty());
    EXPECT_EQ(readCalls(run),
              (std::vector<ReadCall>{
                  {0, 256}, {100, 256}, {200, 256}, {300, 256}, {400, 200}, {500, 100}}));
}

TEST_F(DataFile, AFailedReadWritesItsLineBeforeAnyHandleIsReleased)
{
    softtoken({"write", "KeyToken 0", "7/0x1001"}, patternBytes(600));
    softtoken({"fail", "rtReadFile", "--nth", "2"});
    // The expected list holds both the calls and the ERROR line, so it fixes that line before
    // rtFCP_RemoveFCP and the closing calls.
    Names lines = driveMerged({"read", "7/0x1001", "0", "20479"});
    EXPECT_EQ(lines,
              concat({OPEN_CALLS,
                      {"rtFCP_CreateFCP", "rtSelectByPath", "rtFCP_GetFileLength", "rtReadFile",
                       "rtReadFile", std::string("ERROR: ") + MSG_READ_FAILED, "rtFCP_RemoveFCP"},
                      CLOSE_CALLS}));
}

TEST_F(DataFile, WriteReplacesAFileOfAnySizeWithExactlyTheNewBytes)
{
    struct Case {
        const char* name;
        int oldSize; // -1: no old file
        std::string data;
    } cases[] = {
        {"none to 340 zeros", -1, std::string(340, '\0')},
        {"empty to 340 zeros", 0, std::string(340, '\0')},
        {"smaller to 340 zeros", 100, std::string(340, '\0')},
        {"same size", 340, std::string(340, '\0')},
        {"larger to 340 zeros", 1000, std::string(340, '\0')},
        {"340 to 600 bytes", 340, patternBytes(600)},
        {"600 to 5 bytes", 600, patternBytes(5)},
        {"to empty", 50, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file may be absent, so rm goes through softtokenRaw and its result is not checked.
        softtokenRaw({"rm", "KeyToken 0", "7/0x1001"});
        if (c.oldSize >= 0) {
            softtoken({"write", "KeyToken 0", "7/0x1001"}, std::string(c.oldSize, 'x'));
        }
        DriverRun run = drive({"write", "7/0x1001", "0"}, c.data);
        EXPECT_EQ(run.out, "write 1\n");
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.leaks.empty());
        EXPECT_EQ(fileOnToken("7/0x1001"), c.data);
        // The listing shows the new size, so no byte of a larger old file remains.
        EXPECT_EQ(softtoken({"ls", "KeyToken 0", "7"}),
                  "0x1001 " + std::to_string(c.data.size()) + "\n");
        // The first rtSelectByPath selects the old file, the second its parent folder, the third
        // the created file for rtUpdateFile; a delete follows the first selection only when an old
        // file exists.
        Names middle = {"rtSelectByPath", "rtSelectByPath", "rtCreateFile", "rtSelectByPath",
                        "rtUpdateFile"};
        if (c.oldSize >= 0) {
            middle.insert(middle.begin() + 1, "rtDeleteCurrentFileObject");
        }
        EXPECT_EQ(run.calls, concat({OPEN_CALLS, middle, CLOSE_CALLS}));
    }
}

TEST_F(DataFile, WriteOfAFileInTheMasterFolderSelectsItAsParent)
{
    // A path with no board folder: the parent is selected with rtSelectMF instead of a second
    // rtSelectByPath, and there is no old file to delete.
    DriverRun run = drive({"write", "0x2000", "0"}, "abc");
    EXPECT_EQ(run.out, "write 1\n");
    EXPECT_EQ(fileOnToken("0x2000"), "abc");
    EXPECT_EQ(run.calls, concat({OPEN_CALLS,
                                 {"rtSelectByPath", "rtSelectMF", "rtCreateFile", "rtSelectByPath",
                                  "rtUpdateFile"},
                                 CLOSE_CALLS}));
}

TEST_F(DataFile, WriteFailuresAndWhatTheyLeave)
{
    struct Case {
        const char* name;
        Names fault;
        const char* path;
        int code;
        const char* message;
        // The listing shows what each failure left: the old 10-byte file if it came before the
        // delete, nothing if it came after the delete but before creation, and a 20-byte file once
        // rtCreateFile has succeeded.
        const char* lsBoard; // `ls KeyToken 0 7` afterwards
        // clang-format off
    } cases[] = {
        // The old file is 10 bytes; the new data is 20.
        {"board folder missing", {}, "8/0x1001", 13, MSG_NO_WORKING_FOLDER, "0x1001 10\n"},
        {"old file not deleted", {"fail", "rtDeleteCurrentFileObject"}, "7/0x1001", 12,
         MSG_DELETE_FAILED, "0x1001 10\n"},
        {"parent not selected", {"fail", "rtSelectByPath", "--nth", "2"}, "7/0x1001", 13,
         MSG_NO_WORKING_FOLDER, ""},
        {"file not created", {"fail", "rtCreateFile"}, "7/0x1001", 14, MSG_CREATE_FAILED, ""},
        {"new file not selected", {"fail", "rtSelectByPath", "--nth", "3"}, "7/0x1001", 14,
         MSG_CREATE_FAILED, "0x1001 20\n"},
        {"update fails", {"fail", "rtUpdateFile"}, "7/0x1001", 10, MSG_WRITE_FAILED,
         "0x1001 20\n"},
        // A write reported as partial is a failure, whatever was written.
        {"update reports nothing written", {"fail", "rtUpdateFile", "--count", "0"}, "7/0x1001", 10,
         MSG_WRITE_FAILED, "0x1001 20\n"},
        {"update reports one byte short", {"fail", "rtUpdateFile", "--count", "19"}, "7/0x1001", 10,
         MSG_WRITE_FAILED, "0x1001 20\n"},
        {"update reports one byte more", {"fail", "rtUpdateFile", "--count", "21"}, "7/0x1001", 10,
         MSG_WRITE_FAILED, "0x1001 20\n"},
        {"update reports 20 + 65536, 20 in 16 bits", {"fail", "rtUpdateFile", "--count", "65556"}, "7/0x1001", 10,
         MSG_WRITE_FAILED, "0x1001 20\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        softtoken({"fail", "--clear"});
        softtoken({"write", "KeyToken 0", "7/0x1001"}, std::string(10, 'o'));
        if (!c.fault.empty()) {
            softtoken(c.fault);
        }
        // Every case writes 20 bytes; the 65556 case reports 20 + 65536, whose low 16 bits equal
        // 20, so a count compared in 16 bits alone would match.
        DriverRun run = drive({"write", c.path, "0"}, std::string(20, 'n'));
        expectRaised(run, c.code, c.message);
        // Faults are cleared again before the listing, so the ls command runs without one.
        softtoken({"fail", "--clear"});
        EXPECT_EQ(softtoken({"ls", "KeyToken 0", "7"}), c.lsBoard);
        // Whatever failed, the token is still closed last.
        EXPECT_EQ(run.calls.back(), "rtCloseReader");
    }
}

TEST_F(DataFile, UpdateReportingExactlyItsLengthIsASuccess)
{
    // A reported count equal to the data length, 20, is the one value that counts as success.
    softtoken({"fail", "rtUpdateFile", "--count", "20"});
    DriverRun run = drive({"write", "7/0x1001", "0"}, patternBytes(20));
    EXPECT_EQ(run.out, "write 1\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.leaks.empty());
    EXPECT_EQ(fileOnToken("7/0x1001"), patternBytes(20));
}

TEST_F(DataFile, WriteIntoAMissingBoardMakesNoDeleteCall)
{
    // With board 8 missing, both the file and its parent fail to select, so no delete is tried.
    DriverRun run = drive({"write", "8/0x1001", "0"}, "data");
    expectRaised(run, 13, MSG_NO_WORKING_FOLDER);
    EXPECT_EQ(run.calls, concat({OPEN_CALLS, {"rtSelectByPath", "rtSelectByPath"}, CLOSE_CALLS}));
    // The failed write creates no board either: ls of folder 8 still exits with 1.
    EXPECT_EQ(softtokenRaw({"ls", "KeyToken 0", "8"}).exitCode, 1);
}

} // namespace
