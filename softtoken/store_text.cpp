#include "store_text.h"

#include "store_model.h"

namespace softtoken {

void damaged(std::string_view kind, const std::string& what, std::size_t line)
{
    throw StoreError("damaged " + std::string(kind) + " file: " + what + " (line " +
                     std::to_string(line + 1) + ")");
}

std::vector<std::string_view> splitLines(std::string_view bytes, std::size_t maxLines)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find('\0') != std::string_view::npos) {
            damaged("store", "NUL byte", lines.size());
        }
        if (lines.size() >= maxLines) {
            damaged("store", "too many lines", lines.size());
        }
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::pair<std::string_view, std::string_view> splitWord(std::string_view line)
{
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        return {line, {}};
    }
    return {line.substr(0, blank), line.substr(blank + 1)};
}

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        hex[2 * i] = digits[b >> 4];
        hex[2 * i + 1] = digits[b & 15];
    }
    return hex;
}

std::string fromHex(std::string_view hex)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) {
        throw StoreError("odd number of hex digits");
    }
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int high = value(hex[2 * i]);
        int low = value(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            throw StoreError("bad hex digit");
        }
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

bool isPrintable(std::string_view text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace softtoken
