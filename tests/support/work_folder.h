// A fixture for tests of code that writes into the current folder (log.txt
// above all): each test runs in its own new, empty folder, and the folder
// the process was in is restored and the test's folder removed afterwards.
#ifndef TESTS_SUPPORT_WORK_FOLDER_H
#define TESTS_SUPPORT_WORK_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "process.h"

class WorkFolderTest : public testing::Test {
protected:
    explicit WorkFolderTest(std::string prefix = "work") : prefix_(std::move(prefix)) {}

    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        folder_ = makeTempDir(prefix_);
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        removeTree(folder_);
    }

    // A file of the folder, byte for byte ("" when there is none).
    std::string fileText(const std::string& name) const
    {
        return readFileBytes(folder_ + "/" + name);
    }
    bool hasFile(const std::string& name) const { return fileExists(folder_ + "/" + name); }

    std::string prefix_;
    std::filesystem::path previous_;
    std::string folder_;
};

#endif
