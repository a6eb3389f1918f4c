/*
 * Loads a store into memory through the emulator's reader and token parsers, and answers the
 * sweeps' questions about it. It reports which data files a board has across the tokens, how many
 * tokens have the board's folder, and the store as text with the flow's boards left out. Every
 * query walks the tokens in slot order, and tokens[i] belongs to readerNames[i].
 */
#include "store_state.h"

#include <algorithm>

#include "store_access.h"
#include "store_format.h"

StoreState loadStore(const std::string& dir)
{
    StoreState state;
    const softtoken::ReaderList readers = softtoken::loadReaders(dir);
    for (const auto& reader : readers.readers) {
        state.readerNames.push_back(reader.name);
        // A reader with an empty token key gets a default-constructed Token, which keeps tokens
        // aligned with readerNames by index.
        state.tokens.push_back(reader.tokenKey.empty()
                                   ? softtoken::Token{}
                                   : softtoken::loadToken(dir, reader.tokenKey));
    }
    return state;
}

std::vector<std::string> dataFiles(const StoreState& state, std::uint16_t board)
{
    std::vector<std::string> files;
    for (const auto& token : state.tokens) {
        // Only a non-folder object at board/DATA_FILE counts; a folder with that id is skipped.
        const softtoken::Object* file = softtoken::findObject(token.root, {board, DATA_FILE});
        if (file != nullptr && !file->isFolder) {
            files.push_back(file->data);
        }
    }
    return files;
}

bool holdsData(const StoreState& state, std::uint16_t board, const std::string& bytes)
{
    const auto files = dataFiles(state, board);
    return std::find(files.begin(), files.end(), bytes) != files.end();
}

int boardCount(const StoreState& state, std::uint16_t board)
{
    int count = 0;
    for (const auto& token : state.tokens) {
        // Only a direct child of the token root is looked at, and it counts only if it is a
        // folder.
        const softtoken::Object* folder = softtoken::findChild(token.root, board);
        count += folder != nullptr && folder->isFolder ? 1 : 0;
    }
    return count;
}

std::string restOfStore(const StoreState& state, std::uint16_t changed, std::uint16_t emptied)
{
    std::string text;
    for (std::size_t slot = 0; slot < state.tokens.size(); ++slot) {
        // Works on a copy of each token, so the caller's state is left as it was.
        softtoken::Token token = state.tokens[slot];
        auto& boards = token.root.children;
        if (changed != 0) {
            // The whole changed board is dropped, whatever it holds.
            std::erase_if(boards, [&](const softtoken::Object& o) { return o.id == changed; });
        }
        if (emptied != 0) {
            for (auto& board : boards) {
                if (board.id == emptied) {
                    // The emptied board loses only its data file. Its folder is dropped only if
                    // nothing else remains in it, so a 0x2002 file left beside the data file is
                    // still compared.
                    std::erase_if(board.children,
                                  [](const softtoken::Object& o) { return o.id == DATA_FILE; });
                }
            }
            std::erase_if(boards, [&](const softtoken::Object& o) {
                return o.id == emptied && o.children.empty();
            });
        }
        // Each token is prefixed with its reader name, so a renamed or reordered reader changes
        // the text too.
        text += state.readerNames[slot] + "\n" + softtoken::formatTokenFile(token);
    }
    return text;
}
