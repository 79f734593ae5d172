// KxToolkit::CreateGuid: form and uniqueness, also across threads.
#include <toolkit/KxToolkit.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// xxxxxxxx-xxxx-4xxx-Vxxx-xxxxxxxxxxxx, lower-case hex, V one of 8 9 a b.
bool IsVersion4Guid(const std::string& text)
{
    // Index 14 opens the third group and must be the version digit '4'. Index 19 opens the fourth,
    // where 8, 9, a or b mean the top two bits are 10. Dashes follow from the 8-4-4-4-12 grouping,
    // at 8, 13, 18 and 23.
    if (text.size() != 36 || text[14] != '4' || std::string("89ab").find(text[19]) == std::string::npos)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

TEST(KxToolkit, GuidsAreVersion4TextAndNeverRepeat)
{
    // Each thread fills its own list, so no lock is needed. With 4 threads of 2000 each, a set of
    // size 8000 proves no guid repeated, within or across threads.
    std::vector<std::vector<std::string>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& list : perThread)
        threads.emplace_back([&list] {
            for (int i = 0; i < 2000; ++i)
                list.push_back(KxToolkit::CreateGuid().ToStd());
        });
    for (std::thread& thread : threads)
        thread.join();

    std::set<std::string> seen;
    for (const auto& list : perThread)
        for (const std::string& guid : list) {
            ASSERT_TRUE(IsVersion4Guid(guid)) << guid;
            seen.insert(guid);
        }
    EXPECT_EQ(seen.size(), 8000u);
}

} // namespace
