// Command-file execution: decodes the command file, then creates, moves or
// deletes a board's data file on the tokens. Every step is logged; a code 9
// (object on no token) turns into the fallback of the step that met it,
// every other token failure ends the run with the fatal line.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/modes.h"
#include "cmdfile/command_file.h"
#include "log/log.h"
#include "token/board_ops.h"
#include "token/discovery.h"
#include "token/messages.h"
#include "token/rt_error.h"

#include "remove_board.h"
#include "run_lock.h"

namespace {

constexpr const char* HEADER = "************Moving or Creating Board*********\n";
constexpr const char* CLOSING_ROW = "********************************************\n";

void setPath(TokenPath& path, std::uint16_t depth, std::uint16_t board, std::uint16_t file = 0)
{
    path.depth = depth;
    path.ids[0] = board;
    if (depth >= 2) {
        path.ids[1] = file;
    }
}

// Finds the token holding the board that `boardPath` (depth 1) names; when
// none does, creates the board on slot 0. Returns the slot the board is on.
std::uint16_t findOrCreateBoard(const TokenPath& boardPath)
{
    const int board = boardPath.ids[0];
    if (const std::optional<std::uint16_t> slot = findSlotIfPresent(boardPath)) {
        logPrintf(1, "\tBoard %i found on slot %i\n", board, static_cast<int>(*slot));
        return *slot;
    }
    logPrintf(1, "\tBoard not found, creating board %i on slot 0\n", board);
    createFolder(boardPath, 0);
    return 0;
}

int createBoardDataFile(WorkingObjects& objects, std::uint16_t toBoard)
{
    TokenPath& path = objects.path;
    setPath(path, 1, toBoard);
    logPrintf(1, "Searching for board %i\n", static_cast<int>(toBoard));
    const std::uint16_t slot = findOrCreateBoard(path);

    logPrintf(1, "\tCreating file 0x%04x on slot %i\n", static_cast<unsigned>(objects.dataFileId),
              static_cast<int>(slot));
    setPath(path, 2, toBoard, objects.dataFileId);
    std::fill_n(objects.dataBuffer.begin(), objects.newDataFileSize, std::uint8_t{0});
    writeDataFile(path, objects.dataBuffer.data(), objects.newDataFileSize, slot);
    return 0;
}

int moveBoardDataFile(WorkingObjects& objects, std::uint16_t fromBoard, std::uint16_t toBoard)
{
    TokenPath& path = objects.path;
    const int fileId = objects.dataFileId;

    setPath(path, 1, fromBoard);
    logPrintf(1, "Searching for board %i\n", static_cast<int>(fromBoard));
    const std::optional<std::uint16_t> sourceSlot = findSlotIfPresent(path);
    if (!sourceSlot) {
        logPrintf(1, "\tBoard %i not found, terminating\n", static_cast<int>(fromBoard));
        return 1;
    }
    logPrintf(1, "\tBoard %i found on slot %i\n", static_cast<int>(fromBoard),
              static_cast<int>(*sourceSlot));

    setPath(path, 2, fromBoard, objects.dataFileId);
    logPrintf(1, "\tReading file 0x%4x from board %i\n", static_cast<unsigned>(fileId),
              static_cast<int>(fromBoard));
    const std::optional<std::uint32_t> read =
        readDataFileIfPresent(path, objects.dataBuffer.data(), READ_CAPACITY, *sourceSlot);
    if (!read) {
        logPrintf(1, "\tFile %i not found, terminating\n", fileId);
        return 1;
    }
    const auto length = static_cast<std::uint16_t>(*read);
    logPrintf(1, "\t%i bytes read\n", static_cast<int>(length));

    setPath(path, 1, toBoard);
    logPrintf(1, "Searching for board %i\n", static_cast<int>(toBoard));
    const std::uint16_t targetSlot = findOrCreateBoard(path);

    setPath(path, 2, toBoard, objects.dataFileId);
    logPrintf(1, "\tWriting %i bytes to file 0x%04x on board %i\n", static_cast<int>(length),
              static_cast<unsigned>(fileId), static_cast<int>(toBoard));
    writeDataFile(path, objects.dataBuffer.data(), length, targetSlot);

    // Only now that the target holds the data may the source lose it; a
    // source file gone missing meanwhile is a fatal failure, not a fallback.
    setPath(path, 2, fromBoard, objects.dataFileId);
    logPrintf(1, "Deleting file 0x%04x on board %i\n", static_cast<unsigned>(fileId),
              static_cast<int>(fromBoard));
    const std::uint16_t slot = findSlot(path);
    deleteObject(path, slot);

    objects.childIds = removeBoardIfEmpty(fromBoard, slot);
    return 0;
}

int deleteBoardDataFile(WorkingObjects& objects, std::uint16_t fromBoard)
{
    TokenPath& path = objects.path;
    const int fileId = objects.dataFileId;

    setPath(path, 2, fromBoard, objects.dataFileId);
    logPrintf(1, "Deleting file 0x%04x on board %i\n", static_cast<unsigned>(fileId),
              static_cast<int>(fromBoard));
    // No token holding the data file, or the file gone before it could be
    // deleted, is no failure: the board folder may still be there.
    bool fileDeleted = false;
    if (const std::optional<std::uint16_t> slot = findSlotIfPresent(path)) {
        logPrintf(1, "\tFile %i found on slot %i\n", fileId, static_cast<int>(*slot));
        fileDeleted = deleteObjectIfPresent(path, *slot);
    }

    setPath(path, 1, fromBoard);
    const std::uint16_t slot = findSlot(path);
    objects.childIds = removeBoardIfEmpty(fromBoard, slot);
    // The search took a token that failed to answer for one without the
    // file, yet the board still lists it: the file was not deleted, and the
    // run must not end as if it had been.
    if (!fileDeleted && std::find(objects.childIds.begin(), objects.childIds.end(),
                                  objects.dataFileId) != objects.childIds.end()) {
        throwTokenError(DELETE_FAILED);
    }
    return 0;
}

// Everything after the decoding: the token check, the operation and the
// closing row. Failures pass out as exceptions.
int carryOut(WorkingObjects& objects, const BoardPair& pair)
{
    objects.tokenList = listTokens();
    if (objects.tokenList.empty()) {
        logLine("Tokens not found!!!\n", 1);
        return 1;
    }

    const auto fromBoard = static_cast<std::uint16_t>(pair.fromBoard);
    const auto toBoard = static_cast<std::uint16_t>(pair.toBoard);
    int result = 1;
    if (fromBoard == 0 && toBoard == 0) {
        return 1;
    } else if (fromBoard == 0) {
        result = createBoardDataFile(objects, toBoard);
    } else if (toBoard == 0) {
        result = deleteBoardDataFile(objects, fromBoard);
    } else if (fromBoard == toBoard) {
        // Writing the data back and then deleting the source would lose it.
        logPrintf(1, "Board %i is both source and target, terminating\n",
                  static_cast<int>(fromBoard));
        return 1;
    } else {
        result = moveBoardDataFile(objects, fromBoard, toBoard);
    }
    if (result != 0) {
        return result;
    }
    logLine(CLOSING_ROW, 1);
    return 0;
}

} // namespace

int executeCommandFile(WorkingObjects& objects, const char* commandFilePath)
{
    // Held from before the header to after the last log line, on every way
    // out: neither the token changes nor the log lines of two executions
    // interleave.
    const runLockGuard runLock;
    logLine(HEADER, 1);
    objects.commandFileName = commandFilePath;
    const std::optional<BoardPair> pair = readCommandFile(objects.commandFileName);
    if (!pair) {
        return 1;
    }
    try {
        return carryOut(objects, *pair);
    } catch (const rtError& error) {
        logPrintf(1, "!!!FATAL ERROR!!!: %s\n", error.message.c_str());
    } catch (...) {
        logPrintf(1, "!!!UNKNOWN ERROR!!!\n");
    }
    return 1;
}
