// The scene's own state: name, stereo settings, decorations and the sharing of its objects.
#include <engine/FlyManager.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/SceneOption.h>
#include <engine/Sun.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

TEST(SceneState, NameRoundTripsThroughUtf8)
{
    // The scene is reached through the control, so the name set on one handle is read back through
    // a second GetScene call.
    SceneControl control;
    ScenePtr scene = control.GetScene();
    NerqUnicodeString name;
    // The name mixes ASCII and non-ASCII characters, so reading it back unchanged checks that
    // conversion into the engine's string type and back loses no character.
    name.FromStd("MyScnen 未命名场景", 250);
    scene->SetName(name);
    EXPECT_EQ(control.GetScene()->GetName().ToStd(250), "MyScnen 未命名场景");
}

TEST(SceneState, HandlesShareTheScenesOwnObjects)
{
    SceneControl control;
    // Panels take a fresh handle for every call and never hand it back.
    control.GetScene()->GetSceneOption()->SetIsOceanVisible(false);
    // Each setter goes through one fresh handle and each getter through another, so the values
    // read back false only if every handle reaches the one option object and the one sun the scene
    // holds.
    control.GetScene()->GetSun()->SetIsVisible(false);
    EXPECT_FALSE(control.GetScene()->GetSceneOption()->GetIsOceanVisible());
    EXPECT_FALSE(control.GetScene()->GetSun()->GetIsVisible());
    // Handles from separate calls must compare equal, showing that the control and the scene hand
    // out the same objects rather than new ones on each call.
    EXPECT_EQ(control.GetScene(), control.GetScene());
    EXPECT_EQ(control.GetScene()->GetLayer3Ds(), control.GetScene()->GetLayer3Ds());
    EXPECT_EQ(control.GetScene()->GetFlyManager()->GetRoutes(), control.GetScene()->GetFlyManager()->GetRoutes());
    EXPECT_EQ(control.GetLayer3DServicesList(), control.GetLayer3DServicesList());
}

TEST(SceneState, StereoSettingsAreKept)
{
    Scene scene;
    // These are the values before any setter runs: stereo mode 11 and a camera separation of
    // 0.065.
    EXPECT_EQ(scene.GetStereoMode(), 11);
    EXPECT_DOUBLE_EQ(scene.GetCameraSeparation(), 0.065);
    scene.SetStereoMode(0);
    scene.SetParallaxMode(1);
    scene.SetMultiViewportMode(4);
    scene.SetCameraSeparation(0.07);
    scene.SetCameraAngle(30.5);
    EXPECT_EQ(scene.GetStereoMode(), 0);
    EXPECT_EQ(scene.GetParallaxMode(), 1);
    EXPECT_EQ(scene.GetMultiViewportMode(), 4);
    EXPECT_DOUBLE_EQ(scene.GetCameraSeparation(), 0.07);
    EXPECT_DOUBLE_EQ(scene.GetCameraAngle(), 30.5);
    // One Refresh call must count exactly once.
    scene.Refresh();
    EXPECT_EQ(scene.GetRefreshCount(), 1);
}

TEST(SceneState, TheCameraAngleIsAFieldOfViewWithinSaneBounds)
{
    // Each case gives a value to set and the angle then expected; the cases run in order on one
    // scene, so each starts from the angle the previous case left.
    const struct
    {
        double set, kept;
    } cases[] = {{60.0, 60.0}, {0.0, 10.0}, {-30.0, 10.0}, {179.0, 120.0}, {std::nan(""), 120.0}, {10.0, 10.0}};
    // Trace: 60 is kept; 0 and -30 rise to 10; 179 falls to 120; the NaN case follows 179, so the
    // expected angle stays 120; 10 shows that the lower bound itself is kept. The default is 45.
    Scene scene;
    EXPECT_DOUBLE_EQ(scene.GetCameraAngle(), 45.0);
    for (const auto& c : cases) {
        scene.SetCameraAngle(c.set);
        // Streaming c.set into the message names the failing case, NaN included.
        EXPECT_DOUBLE_EQ(scene.GetCameraAngle(), c.kept) << c.set;
    }
}

TEST(SceneState, EveryDecorationSwitchIsKeptApart)
{
    // Pairs a SceneOption setter with its getter; the member pointers are wrapped in std::function
    // so that the option object is passed in as the first argument.
    struct Switch
    {
        const char* name;
        std::function<void(SceneOption&, bool)> set;
        std::function<bool(const SceneOption&)> get;
    };
    const Switch switches[] = {
        {"grid", &SceneOption::SetIsLatLonGridVisible, &SceneOption::GetIsLatLonGridVisible},
        {"grid text", &SceneOption::SetIsLatLonGridTextVisible, &SceneOption::GetIsLatLonGridTextVisible},
        {"atmosphere", &SceneOption::SetIsAtmosphereVisible, &SceneOption::GetIsAtmosphereVisible},
        {"stars", &SceneOption::SetIsStarVisible, &SceneOption::GetIsStarVisible},
        {"ocean", &SceneOption::SetIsOceanVisible, &SceneOption::GetIsOceanVisible},
        {"status bar", &SceneOption::SetIsStatusBarVisible, &SceneOption::GetIsStatusBarVisible},
        {"progress bar", &SceneOption::SetIsProcessBarVisible, &SceneOption::GetIsProcessBarVisible},
        {"compass", &SceneOption::SetIsControlPlaneVisible, &SceneOption::GetIsControlPlaneVisible},
        {"scale", &SceneOption::SetIsScaleVisible, &SceneOption::GetIsScaleVisible},
        {"frame rate", &SceneOption::SetIsFPSVisible, &SceneOption::GetIsFPSVisible},
    };
    // Each switch is flipped on a fresh SceneOption, so the defaults are the starting point and no
    // earlier flip carries over.
    for (const Switch& changed : switches) {
        SceneOption option;
        // The size 10 must match the number of entries in switches.
        bool before[10];
        for (int i = 0; i < 10; ++i)
            before[i] = switches[i].get(option);
        // Negating the current value makes the setter change something, whatever the default is.
        bool value = !changed.get(option);
        changed.set(option, value);
        for (int i = 0; i < 10; ++i) {
            // Entries are matched by address, so only the flipped switch may differ from its value
            // before the flip.
            bool expected = &switches[i] == &changed ? value : before[i];
            EXPECT_EQ(switches[i].get(option), expected) << "setting " << changed.name << " moved " << switches[i].name;
        }
    }
}
