// The display check of the tests that draw: without an X display such a test is skipped, except
// under CI (CI=true), where the display is part of the set-up and its absence fails the test
// instead of turning the drawing off unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testdata {

inline bool UnderCI()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Whether an X display is named to draw on.
inline bool HasXDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

} // namespace testdata

// Ends the current test (or its SetUp) when `available` is false: a failure under CI, a skip elsewhere.
#define REQUIRE_DISPLAY(available)                                   \
    do {                                                             \
        if (!(available)) {                                          \
            if (testdata::UnderCI())                                 \
                FAIL() << "no X display to draw on";                 \
            GTEST_SKIP() << "no X display to draw on";               \
        }                                                            \
    } while (0)
