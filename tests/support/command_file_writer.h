// Command files for tests that execute them: written with the project's
// own writer, with fillers from a fixed seed, so that a run sees the same
// file every time.
#ifndef TESTS_SUPPORT_COMMAND_FILE_WRITER_H
#define TESTS_SUPPORT_COMMAND_FILE_WRITER_H

#include <cstdint>
#include <string>

// Writes a command file carrying the pair to `path`, its fillers drawn from
// a generator seeded with `seed`; a test failure when that does not work.
void writeCommandFileAt(const std::string& path, std::uint32_t fromBoard, std::uint32_t toBoard,
                        std::uint32_t seed);

#endif
