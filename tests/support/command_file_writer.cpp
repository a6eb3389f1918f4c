/*
 * Writes the pair's command file to path through writeCommandFile, with fillers drawn from a
 * FillerGenerator seeded with seed.
 */
#include "command_file_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "cmdfile/command_file.h"
#include "cmdfile/filler_generator.h"

void writeCommandFileAt(const std::string& path, std::uint32_t fromBoard, std::uint32_t toBoard,
                        std::uint32_t seed)
{
    FillerGenerator generator;
    generator.seed(seed);
    std::FILE* stream = std::fopen(path.c_str(), "w");
    // A failed open ends this function here, while a failed write is only recorded.
    ASSERT_NE(stream, nullptr) << path;
    EXPECT_TRUE(writeCommandFile(stream, fromBoard, toBoard, generator)) << path;
    std::fclose(stream);
}
