// Test fixture base: a fresh folder in the system's temporary folder for each
// test, removed afterwards.
#pragma once

#include <base/NerqUnicodeString.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmor-cache-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    NerqUnicodeString Dir() const { return NerqUnicodeString(m_dir.string().c_str()); }
    NerqUnicodeString PathOf(const char* name) const { return NerqUnicodeString((m_dir / name).string().c_str()); }

    std::filesystem::path m_dir;
};
