// Qt sets the C library locale from the environment when the application
// object is created; numbers in profiles must still use a dot.
#include <base/NerqUnicodeString.h>

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>

namespace {

// Fails rather than skips when the German locale is missing. It restores the C locale and LC_ALL
// afterwards so later tests run as before.
TEST(CommaLocaleTest, FormatAndToDoubleIgnoreTheLocaleQtSets)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        FAIL() << "locale de_DE.UTF-8 is not installed (scripts/prepare-test-env.sh generates it)";
    // Only probes that the locale exists. The real switch comes from LC_ALL when the application
    // object is created.
    std::setlocale(LC_ALL, "C");

    const char* previous = std::getenv("LC_ALL");
    const std::string saved = previous ? previous : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    {
        int argc = 1;
        char name[] = "common_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        // Also sets the C++ global locale from the environment, so C and C++ formatting both use a
        // comma.
        std::locale::global(std::locale(""));

        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 12.5);
        // Checks the setup itself, since without a comma locale the expectations below would pass
        // trivially.
        ASSERT_STREQ(probe, "12,5") << "the application should run with a decimal comma";
        ASSERT_EQ(QLocale::system().decimalPoint(), QChar(','));

        NerqUnicodeString text;
        text.Format("%f", 12.5);
        EXPECT_EQ(text.ToStd(), "12.500000");
        EXPECT_DOUBLE_EQ(NerqUnicodeString(u"12.5").ToDouble(), 12.5);
    }
    // Restores the locale before LC_ALL, in the reverse order of the setup.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    if (previous)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace
