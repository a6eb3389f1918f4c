// The fixed lines with which the modes frame what they write to log.txt,
// with "\n" line ends (wrap them in platformText() to compare with the
// file's bytes).
#ifndef TESTS_SUPPORT_LOG_FRAME_H
#define TESTS_SUPPORT_LOG_FRAME_H

#include <cstdint>
#include <string>

// Command-file execution: its header, the decoded pair, the closing row.
inline std::string executionHeader()
{
    return "************Moving or Creating Board*********\n\n";
}

inline std::string decodedLine(std::uint32_t fromBoard, std::uint32_t toBoard)
{
    return "fromBoard=" + std::to_string(fromBoard) + ", toBoard=" + std::to_string(toBoard) + "\n";
}

// The closing rows as the last line of a log, without their line ends.
inline const std::string EXECUTION_CLOSING_LINE(44, '*');
inline const std::string DIAGNOSTICS_CLOSING_LINE(45, '*');

inline std::string executionClosingRow()
{
    return EXECUTION_CLOSING_LINE + "\n\n";
}

// The diagnostics report: its header and closing row.
inline std::string diagnosticsHeader()
{
    return "***************Diagnostics*******************\n\n";
}

inline std::string diagnosticsClosingRow()
{
    return DIAGNOSTICS_CLOSING_LINE + "\n\n";
}

// The last line of a log (or any text), without its line end; blank lines
// at the end are passed over.
inline std::string lastLogLine(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') {
        --end;
    }
    const std::size_t start = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, end - from);
}

#endif
