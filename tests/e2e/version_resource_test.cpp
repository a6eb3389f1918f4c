// The Windows binaries carry the project's version in their version
// resource, as Explorer's file properties show it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// found stays false unless the fixed part was read; the string fields are empty when their entry
// is absent.
struct VersionInfo {
    bool found = false;
    std::string fileVersion;    // the fixed part, as "major.minor.patch.build"
    std::string productVersion; // the fixed part
    std::string description;    // the string table's FileDescription
    // The string table's ProductVersion, which must equal BOARDTOOL_VERSION without the added
    // build part.
    std::string productVersionText;
};

// Reads the binary's version resource in three steps, returning with found false as soon as one
// fails.
VersionInfo readVersionInfo(const std::string& path)
{
    VersionInfo info;
    DWORD ignored = 0;
    // A size of 0 means the file carries no version resource or cannot be read.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) {
        return info;
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
        return info;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path "\\" yields the VS_FIXEDFILEINFO block that holds the numeric versions.
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr) {
        return info;
    }
    info.found = true;
    auto text = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
               std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
    };
    info.fileVersion = text(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    info.productVersion = text(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    auto stringValue = [&](const char* name) {
        char* value = nullptr;
        UINT chars = 0;
        // Only the string table under this one language and code page key is read; a table under
        // another key leaves the strings empty.
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) &&
            value != nullptr) {
            return std::string(value);
        }
        return std::string();
    };
    info.description = stringValue("FileDescription");
    info.productVersionText = stringValue("ProductVersion");
    return info;
}

TEST(VersionResource, EachBinaryCarriesTheProjectVersion)
{
    // The numeric versions carry four parts, so the expected value is BOARDTOOL_VERSION with a
    // build part of 0 appended.
    const std::string expected = std::string(BOARDTOOL_VERSION) + ".0";
    for (const char* path : {BOARDTOOL_EXE, SOFTTOKEN_EXE, TOKENAPI_DLL}) {
        // Labels each failure with the binary it came from.
        SCOPED_TRACE(path);
        const VersionInfo info = readVersionInfo(path);
        // A missing resource stops the test at that binary, since the remaining checks would only
        // repeat the failure.
        ASSERT_TRUE(info.found) << "no version resource";
        EXPECT_EQ(info.fileVersion, expected);
        EXPECT_EQ(info.productVersion, expected);
        EXPECT_EQ(info.productVersionText, BOARDTOOL_VERSION);
        EXPECT_FALSE(info.description.empty());
    }
}

} // namespace
