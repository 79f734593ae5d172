// The control without a display: it keeps state, counts frames and draws nothing.
#include "EngineTestSupport.h"

#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // Remembers whether the variable was set and its old value, then sets the new value, or unsets
    // the variable when value is null.
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (mHad)
            mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the old value, or unsets the variable if it was unset before.
    ~ScopedEnv()
    {
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

} // namespace

TEST(SceneControlWithoutDisplay, KeepsStateAndCountsFrames)
{
    struct Case
    {
        const char* display;
        const char* platform;
    } cases[] = {{nullptr, nullptr}, {":0", "offscreen"}, {":0", "wayland"}, {":0", "minimal"}, {"", nullptr}};
    for (const Case& c : cases) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        SceneControl control;
        // Initialize fails without a display, yet the control still keeps its flags, size and
        // frame count.
        EXPECT_FALSE(control.Initialize(0x1234));
        EXPECT_FALSE(control.IsDrawing());
        control.SetIsAlwaysUpdate(false);
        EXPECT_FALSE(control.GetIsAlwaysUpdate());
        EXPECT_TRUE(control.OnSize(640, 480));
        // A zero width is refused, and the width stays at 640.
        EXPECT_FALSE(control.OnSize(0, 480));
        EXPECT_EQ(control.GetWidth(), 640);
        for (int i = 0; i < 3; ++i)
            control.Render();
        EXPECT_EQ(control.GetFrameCount(), 3);
        // Nothing was drawn, so there are no pixels to read.
        EXPECT_TRUE(control.ReadPixels().isNull());
        EXPECT_TRUE(control.GetScene());
    }
}
