/*
 * Builds the seven flows the sweeps run, and the two checks that judge a store after a run. Each
 * flow's setup is a list of softtoken CLI steps. It starts from two tokens that carry boards 900
 * and 901, which no flow touches, so the comparison of the rest of the store has content to check;
 * the added steps create the boards the operation works on. sweepFlows builds the list once and
 * hands out the same vector afterwards. finishedStateProblems checks what a completed operation
 * must leave. invariantProblems checks what must hold after any run, against the store loaded
 * before it.
 */
#include "flows.h"

namespace {

const std::string READER0 = "KeyToken 0";
const std::string READER1 = "KeyToken 1";

// Decimal text of a board number, used both in CLI paths and in problem messages.
std::string id(unsigned value)
{
    return std::to_string(value);
}

// The CLI path of a board's data file: the board in decimal, then 0x1001, which matches DATA_FILE.
// Board 7 gives "7/0x1001".
std::string dataPath(unsigned board)
{
    return id(board) + "/0x1001";
}

// Two tokens, each with a board that no flow touches.
std::vector<SetupStep> twoTokens()
{
    // The readers must be added before any mkdir or write names them. Board 901 carries a second
    // file beside its data file, and restOfStore must also find that file unchanged.
    return {
        {{"add", READER0}, ""},
        {{"add", READER1}, ""},
        {{"mkdir", READER0, "900"}, ""},
        {{"write", READER0, dataPath(900)}, patternBytes(200, 900)},
        {{"mkdir", READER1, "901"}, ""},
        {{"write", READER1, dataPath(901)}, patternBytes(120, 901)},
        {{"write", READER1, "901/0x3003"}, patternBytes(30, 3003)},
    };
}

// Takes steps by value and appends more, so each flow gets its own copy of the twoTokens list.
// Order is kept, so the added mkdir steps run after the readers exist.
std::vector<SetupStep> with(std::vector<SetupStep> steps, const std::vector<SetupStep>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Board 5's data file: 600 bytes, so that reading it takes three chunks.
const std::string SOURCE = patternBytes(600, 5);

std::vector<Flow> makeFlows()
{
    std::vector<Flow> flows;
    // A create has no source board, so fromBoard is 0, which invariantProblems and restOfStore
    // treat as no board; sourceBytes stays empty.
    flows.push_back({"create on a new board", Operation::Create, 0, 7, twoTokens(), "", false});
    // Board 7 already exists on KeyToken 1 with a 500-byte data file. finishedStateProblems still
    // requires some token's board 7 to hold 340 zero bytes afterwards.
    flows.push_back({"create on an existing board", Operation::Create, 0, 7,
                     with(twoTokens(), {{{"mkdir", READER1, "7"}, ""},
                                        {{"write", READER1, dataPath(7)}, patternBytes(500, 7)}}),
                     "", false});
    // Source and target are both on KeyToken 0. sourceKeepsFolder is false, so afterwards no token
    // may still have a board 5 folder.
    flows.push_back({"move within one token", Operation::Move, 5, 7,
                     with(twoTokens(), {{{"mkdir", READER0, "5"}, ""},
                                        {{"write", READER0, dataPath(5)}, SOURCE}}),
                     SOURCE, false});
    // The source lives on KeyToken 1, while board 7 exists on neither token.
    flows.push_back({"move across tokens to a new board", Operation::Move, 5, 7,
                     with(twoTokens(), {{{"mkdir", READER1, "5"}, ""},
                                        {{"write", READER1, dataPath(5)}, SOURCE}}),
                     SOURCE, false});
    // Board 5 also holds file 0x2002, so its folder must outlive the data file: sourceKeepsFolder
    // is true and exactly one token must still have board 5. Board 7 already holds 300 other bytes
    // on the other token.
    flows.push_back({"move onto a board whose data file exists", Operation::Move, 5, 7,
                     with(twoTokens(), {{{"mkdir", READER0, "5"}, ""},
                                        {{"write", READER0, dataPath(5)}, SOURCE},
                                        {{"write", READER0, "5/0x2002"}, patternBytes(10, 2002)},
                                        {{"mkdir", READER1, "7"}, ""},
                                        {{"write", READER1, dataPath(7)}, patternBytes(300, 7)}}),
                     SOURCE, true});
    // A delete has toBoard 0, so invariantProblems passes changed as 0 and only board 5 is left
    // out of the comparison.
    flows.push_back({"delete with a data file", Operation::Delete, 5, 0,
                     with(twoTokens(), {{{"mkdir", READER1, "5"}, ""},
                                        {{"write", READER1, dataPath(5)}, SOURCE}}),
                     "", false});
    // Board 5 is only an empty folder here, and the delete must still remove it.
    flows.push_back({"delete without a data file", Operation::Delete, 5, 0,
                     with(twoTokens(), {{{"mkdir", READER1, "5"}, ""}}), "", false});
    return flows;
}

} // namespace

const std::vector<Flow>& sweepFlows()
{
    // A function-local static: it is initialized once on the first call, and the same vector is
    // returned on every later call.
    static const std::vector<Flow> flows = makeFlows();
    return flows;
}

std::vector<std::string> finishedStateProblems(const Flow& flow, const StoreState& after)
{
    std::vector<std::string> problems;
    const std::uint16_t from = flow.fromBoard;
    const std::uint16_t to = flow.toBoard;
    switch (flow.operation) {
    case Operation::Create:
        // holdsData succeeds if any token's board holds exactly these bytes, so an extra copy on
        // another token is not flagged here.
        if (!holdsData(after, to, std::string(340, '\0'))) {
            problems.push_back("board " + id(to) + " has no data file of 340 zero bytes");
        }
        break;
    case Operation::Move:
        if (!holdsData(after, to, flow.sourceBytes)) {
            problems.push_back("board " + id(to) + " does not hold the source bytes");
        }
        // The source must have no data file on any token, not only on the token it started on.
        if (!dataFiles(after, from).empty()) {
            problems.push_back("board " + id(from) + " still has a data file");
        }
        // If the source folder held only its data file, it must be gone from every token (count
        // 0). If it held more, exactly one folder must remain; the 0x2002 flow expects 1.
        if (boardCount(after, from) != (flow.sourceKeepsFolder ? 1 : 0)) {
            problems.push_back("board " + id(from) + " folder count is " +
                               id(static_cast<unsigned>(boardCount(after, from))));
        }
        break;
    case Operation::Delete:
        // A delete requires both the data file and the board folder to be gone on every token,
        // even when the folder never had a data file.
        if (!dataFiles(after, from).empty()) {
            problems.push_back("board " + id(from) + " still has a data file");
        }
        if (boardCount(after, from) != 0) {
            problems.push_back("board " + id(from) + " folder is still there");
        }
        break;
    }
    return problems;
}

std::vector<std::string> invariantProblems(const Flow& flow, const StoreState& before,
                                           const StoreState& after, bool& dataLost)
{
    std::vector<std::string> problems;
    // changed is the board whose folders the flow may rewrite; emptied is the board it may strip
    // of its data file; 0 means none. Move 5 to 7 gives changed 7 and emptied 5. Create 0 to 7
    // gives changed 7 and emptied 0. Delete 5 gives changed 0 and emptied 5.
    const std::uint16_t changed = flow.operation == Operation::Delete ? 0 : flow.toBoard;
    const std::uint16_t emptied = flow.operation == Operation::Create ? 0 : flow.fromBoard;
    // Compares the store text with those boards taken out, so any change to readers, other boards
    // or other files shows up as one problem.
    if (restOfStore(after, changed, emptied) != restOfStore(before, changed, emptied)) {
        problems.push_back("objects outside the flow's boards changed");
    }
    // Reset before the check so a caller never sees a stale true; only moves can set it.
    dataLost = false;
    if (flow.operation == Operation::Move) {
        // Bytes still on the source count as kept, since an interrupted move may not have copied
        // them yet. Data is lost only when neither board holds them on any token.
        if (!holdsData(after, flow.fromBoard, flow.sourceBytes) &&
            !holdsData(after, flow.toBoard, flow.sourceBytes)) {
            dataLost = true;
            problems.push_back("DATA LOST: the source bytes are on neither board");
        }
        // Every data file left on the source board must be unchanged. Each altered copy adds its
        // own problem line, so one run can report this more than once.
        for (const auto& file : dataFiles(after, flow.fromBoard)) {
            if (file != flow.sourceBytes) {
                problems.push_back("the source data file was altered");
            }
        }
    }
    return problems;
}
