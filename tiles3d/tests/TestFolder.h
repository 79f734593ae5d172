// Test helper: a fresh temporary folder, removed at the end of the test.
#pragma once

#include <base/NerqUnicodeString.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Each instance owns its own temporary folder, which it creates on construction and deletes on
// destruction.
class TestFolder
{
public:
    TestFolder()
    {
        std::random_device random;
        // A random number in the name keeps the folders of separate tests apart.
        mPath = std::filesystem::temp_directory_path() / ("velmor-tiles3d-" + std::to_string(random()));
        std::filesystem::create_directories(mPath);
    }
    // remove_all also deletes nested folders and every file written into them.
    ~TestFolder() { std::filesystem::remove_all(mPath); }

    // With the default empty argument, appending it yields the folder itself followed by a
    // trailing separator.
    std::string Path(const std::string& relative = "") const { return (mPath / relative).string(); }
    NerqUnicodeString Unicode(const std::string& relative = "") const { return NerqUnicodeString(Path(relative).c_str()); }

    void Write(const std::string& relative, const std::string& text) const
    {
        // Parent folders are created first, so nested paths such as "a/b.scp" can be written.
        std::filesystem::create_directories((mPath / relative).parent_path());
        // Binary mode writes the bytes unchanged, with no newline translation.
        std::ofstream(mPath / relative, std::ios::binary) << text;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(mPath / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path mPath;
};
