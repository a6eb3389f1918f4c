/*
 * Builds the expected count of each library call for every token operation the tool performs, as
 * maps from call name to count that can be added and scaled. Most operations are composed as
 * openTokenCalls, then the operation's own calls, then releaseCalls. Slot searches and listings
 * multiply those counts by a slot, token or child number. diagnosticsCalls assembles a whole
 * report from listings, free-memory queries and file reads per token and board, and total reduces
 * any result to one number.
 */
#include "call_sequences.h"

// Adds b's counts into a copy of a, name by name; a name found only in b is added with b's count.
CallCounts operator+(CallCounts a, const CallCounts& b)
{
    for (const auto& [name, count] : b) {
        a[name] += count;
    }
    return a;
}

// Scales every count by n; with n of 0 every name stays, with count 0.
CallCounts times(std::uint64_t n, const CallCounts& counts)
{
    CallCounts out;
    for (const auto& [name, count] : counts) {
        out[name] = n * count;
    }
    return out;
}

std::uint64_t total(const CallCounts& counts)
{
    std::uint64_t sum = 0;
    for (const auto& entry : counts) {
        sum += entry.second;
    }
    return sum;
}

CallCounts openTokenCalls()
{
    return {{"rtEnumReadersA", 1},
            {"rtGetReadersCount", 1},
            {"rtGetReaderNameFromListA", 1},
            {"rtOpenReaderA", 1},
            {"rtLock", 1},
            {"rtLogout", 1},
            {"rtLoginA", 1},
            {"rtEnumReadersClose", 1}};
}

// The enumeration reaches a slot with no reader, so nothing is opened, locked or logged into, and
// no release follows.
CallCounts openPastEndCalls()
{
    return {{"rtEnumReadersA", 1},
            {"rtGetReadersCount", 1},
            {"rtGetReaderNameFromListA", 1},
            {"rtEnumReadersClose", 1}};
}

CallCounts releaseCalls()
{
    return {{"rtLogout", 1}, {"rtUnlock", 1}, {"rtCloseReader", 1}};
}

// One enumeration of 3 calls plus 4 per reader: 8 readers give 3 + 4 * 8 = 35.
CallCounts listTokensCalls(unsigned readers)
{
    CallCounts perReader{{"rtGetReaderNameFromListA", 1},
                         {"rtOpenReaderA", 1},
                         {"rtGetTokenID", 1},
                         {"rtCloseReader", 1}};
    return CallCounts{{"rtEnumReadersA", 1}, {"rtGetReadersCount", 1}, {"rtEnumReadersClose", 1}} +
           times(readers, perReader);
}

CallCounts probeSlotCalls()
{
    return openTokenCalls() + CallCounts{{"rtSelectByPath", 1}} + releaseCalls();
}

// Slots are probed from 0 up to and including the one sought, 12 calls each: slot 7 takes 8
// probes, 96 calls.
CallCounts findSlotCalls(unsigned slot)
{
    return times(slot + 1u, probeSlotCalls());
}

// Every token is probed, then one open past the last reader: 8 tokens give 12 * 8 + 4 = 100.
CallCounts findSlotMissCalls(unsigned tokens)
{
    return times(tokens, probeSlotCalls()) + openPastEndCalls();
}

CallCounts listChildrenCalls(std::uint64_t children, std::uint64_t folders)
{
    // rtSelectByPath for a board folder; the master folder takes rtSelectMF
    // instead, one call either way. The callers here list boards only, and
    // the master folder through diagnosticsCalls.
    return openTokenCalls() +
           CallCounts{{"rtSelectByPath", 1},
                      {"rtFCP_CreateFCP", 1},
                      {"rtSelectChildFileObject", children + 1},
                      {"rtFCP_GetFileID", children},
                      {"rtFCP_GetIsFolder", children},
                      {"rtFCP_RemoveFCP", 1}} +
           (folders > 0 ? CallCounts{{"rtSelectUpperFolder", folders}} : CallCounts{}) +
           releaseCalls();
}

CallCounts freeMemoryCalls()
{
    return openTokenCalls() + CallCounts{{"rtGetTokenFreeMemory", 1}} + releaseCalls();
}

CallCounts readDataFileCalls(std::uint32_t size)
{
    CallCounts own{{"rtFCP_CreateFCP", 1},
                   {"rtSelectByPath", 1},
                   {"rtFCP_GetFileLength", 1},
                   {"rtFCP_RemoveFCP", 1}};
    // A size needing no chunk read adds no rtReadFile entry, so the result holds no zero count, as
    // a parsed trace never does.
    if (perfChunkReads(size) > 0) {
        own["rtReadFile"] = perfChunkReads(size);
    }
    return openTokenCalls() + own + releaseCalls();
}

CallCounts writeDataFileCalls(bool replacing)
{
    // Select the file, select its board folder (by path, as the file's
    // parent is not the master folder), select the new file.
    CallCounts own{{"rtSelectByPath", 3}, {"rtCreateFile", 1}, {"rtUpdateFile", 1}};
    if (replacing) {
        own["rtDeleteCurrentFileObject"] = 1;
    }
    return openTokenCalls() + own + releaseCalls();
}

CallCounts createNewFolderCalls()
{
    return openTokenCalls() +
           CallCounts{{"rtSelectByPath", 1}, {"rtSelectMF", 1}, {"rtCreateFolder", 1}} +
           releaseCalls();
}

CallCounts deleteObjectCalls()
{
    return openTokenCalls() + CallCounts{{"rtSelectByPath", 1}, {"rtDeleteCurrentFileObject", 1}} +
           releaseCalls();
}

CallCounts diagnosticsCalls(const PerfStoreShape& shape)
{
    // The master folder's listing selects it with rtSelectMF, not by path.
    CallCounts masterListing = listChildrenCalls(shape.boards, shape.boards);
    // Swaps the path selection for a master-folder selection; with folders equal to boards, 100
    // boards give 15 + 3 * 100 + 100 = 415.
    masterListing.erase("rtSelectByPath");
    masterListing["rtSelectMF"] += 1;

    // One board is its listing plus a read of each file, sizes cycling through PERF_FILE_SIZES: 24
    // + 17 + 16 + 18 = 75 for three files.
    CallCounts board = listChildrenCalls(shape.filesPerBoard, 0);
    for (unsigned f = 0; f < shape.filesPerBoard; ++f) {
        board = board + readDataFileCalls(PERF_FILE_SIZES[f % 3]);
    }
    CallCounts token = masterListing + freeMemoryCalls() + times(shape.boards, board);
    return listTokensCalls(shape.tokens) + times(shape.tokens, token);
}
