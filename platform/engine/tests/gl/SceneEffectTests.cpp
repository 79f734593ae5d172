// Scene-wide effects in drawn frames, each switched on and off: the atmosphere's halo, the stars
// and the stereo modes.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneOption.h>

#include <QTemporaryDir>

#include <cmath>

namespace {

using SceneEffectTest = DrawingTest;

bool IsHaze(const QColor& c)
{
    return c.blue() > 90 && c.blue() > c.red() + 40;
}

bool IsLit(const QColor& c)
{
    return c.red() + c.green() + c.blue() > 150;
}

// A draped square of one degree, looked at straight down from 200 km, spans as many rows as the
// camera angle (the vertical field of view) leaves room for.
TEST_F(SceneEffectTest, TheCameraAngleIsTheViewsFieldOfView)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteImageCache(folder.path(), "red", 10.0, 11.0, 11.0, 10.0, 0xff0000));
    ASSERT_TRUE(control.GetScene()->GetLayer3Ds()->Add_LocalLayer((folder.path() + "/red.sci3d").toStdString(),
                                                                    "red", "red")->IsValid());
    const double range = 2.0e5, side = kGlobeRadius * M_PI / 180.0;
    LookAt(control, 10.5, 10.5, range);
    for (double angle : {45.0, 60.0, 90.0}) {
        control.GetScene()->SetCameraAngle(angle);
        const QImage picture = control.ReadPixels();
        int rows = 0;
        for (int y = 0; y < kHeight; ++y)
            rows += IsRed(picture.pixelColor(kWidth / 2, y));
        const double expected = kHeight * side / (2 * range * std::tan(angle * M_PI / 360.0));
        EXPECT_NEAR(rows, expected, 3.0) << angle << "°";
    }
}

TEST_F(SceneEffectTest, TheAtmosphereIsAHaloAlongTheGlobesRim)
{
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    option->SetIsAtmosphereVisible(true);
    QImage halo = control.ReadPixels();
    option->SetIsAtmosphereVisible(false);
    QImage bare = control.ReadPixels();
    // Just above the globe's top edge, and a corner far from it.
    int top = 0;
    while (top < kHeight && IsSpace(bare.pixelColor(kWidth / 2, top)))
        ++top;
    ASSERT_GT(top, 2);
    QRect rim(kWidth / 2 - 3, top - 1, 6, 1);
    EXPECT_GT(Share(halo, rim, IsHaze), 0.8);
    EXPECT_EQ(Share(bare, rim, IsHaze), 0.0);
    EXPECT_EQ(ChangedShare(halo, bare, QRect(0, 0, 10, 10)), 0.0);
    EXPECT_LT(ChangedShare(halo, bare, Middle(10)), 0.01) << "the globe itself is not hazed";
}

TEST_F(SceneEffectTest, StarsShowInSpaceOnly)
{
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    option->SetIsStarVisible(false);
    QImage dark = control.ReadPixels();
    option->SetIsStarVisible(true);
    QImage stars = control.ReadPixels();
    QRect corner(0, 0, 30, 30);
    EXPECT_EQ(Share(dark, corner, IsLit), 0.0);
    EXPECT_GT(Share(stars, corner, IsLit), 0.0);
    EXPECT_LT(ChangedShare(stars, dark, Middle(10)), 0.01) << "the globe hides them";
}

TEST_F(SceneEffectTest, StereoModesDrawAPictureForEachEye)
{
    ScenePtr scene = control.GetScene();
    QImage mono = control.ReadPixels();
    ASSERT_TRUE(IsGlobe(mono.pixelColor(kWidth / 2, kHeight / 2)));
    ASSERT_FALSE(IsGlobe(mono.pixelColor(5, kHeight / 2)));

    scene->SetStereoMode(0);
    QImage anaglyph = control.ReadPixels();
    EXPECT_GT(ChangedShare(anaglyph, mono, Whole()), 0.05) << "red and cyan pictures apart";

    // Side by side: a globe in each half; above and below: one in each.
    scene->SetStereoMode(2);
    QImage sideBySide = control.ReadPixels();
    EXPECT_TRUE(IsGlobe(sideBySide.pixelColor(kWidth / 4, kHeight / 2)));
    EXPECT_TRUE(IsGlobe(sideBySide.pixelColor(3 * kWidth / 4, kHeight / 2)));
    EXPECT_FALSE(IsGlobe(sideBySide.pixelColor(kWidth / 2, kHeight / 2))) << "between the two globes";

    scene->SetStereoMode(3);
    QImage stacked = control.ReadPixels();
    EXPECT_TRUE(IsGlobe(stacked.pixelColor(kWidth / 2, kHeight / 4)));
    EXPECT_TRUE(IsGlobe(stacked.pixelColor(kWidth / 2, 3 * kHeight / 4)));

    // Quad buffer needs a stereo window, which this one is not: it stays mono, as do 11 and the
    // head-mounted displays.
    for (int mode : {1, 9, 10, 11}) {
        scene->SetStereoMode(mode);
        EXPECT_LT(ChangedShare(control.ReadPixels(), mono, Whole()), 0.01) << mode;
    }
}

TEST_F(SceneEffectTest, GridLabelsShowOnTheGlobeWhileTheGridShows)
{
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    option->SetIsLatLonGridTextVisible(false);
    QImage bare = control.ReadPixels();
    option->SetIsLatLonGridTextVisible(true);
    QImage labelled = control.ReadPixels();
    EXPECT_GT(ChangedShare(labelled, bare, Middle(40)), 0.02);
    EXPECT_EQ(ChangedShare(labelled, bare, QRect(0, 0, 10, 10)), 0.0) << "none in space";
    option->SetIsLatLonGridVisible(false);
    QImage noGrid = control.ReadPixels();
    option->SetIsLatLonGridTextVisible(false);
    EXPECT_EQ(ChangedShare(noGrid, control.ReadPixels(), Whole()), 0.0) << "labels go with the grid";
}

// Labels stand upright to the right of their crossing. Those of crossings beyond the globe's rim,
// were they drawn, would pile up over its eastern edge and into space beside it (19071 pixels of
// space east of the globe here); those facing the eye reach out there only from near the rim
// (5378).
TEST(GridLabels, OnlyCrossingsOnTheSideFacingTheEyeAreLabelled)
{
    const int width = 640, height = 480;
    SceneControl control;
    control.OnSize(width, height);
    REQUIRE_DISPLAY(control.Initialize(0));
    CameraState camera;
    camera.longitude = 7.5;
    camera.range = 2.0e7;
    control.GetScene()->GetFlyingOperator()->SetCamera(camera);
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    option->SetIsAtmosphereVisible(false);
    option->SetIsLatLonGridTextVisible(false);
    const QImage bare = control.ReadPixels();
    option->SetIsLatLonGridTextVisible(true);
    const QImage labelled = control.ReadPixels();
    int inSpace = 0;
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            inSpace += IsSpace(bare.pixelColor(x, y)) && !IsSpace(labelled.pixelColor(x, y));
    EXPECT_GT(inSpace, 1000) << "labels near the rim facing the eye";
    EXPECT_LT(inSpace, 9000);
}

TEST_F(SceneEffectTest, SplitViewsEachShowTheSceneWithTheirOwnCamera)
{
    ScenePtr scene = control.GetScene();
    const int w = kWidth, h = kHeight;
    struct Case
    {
        int mode;
        std::vector<QPoint> centres;   // of the views
    } cases[] = {
        {1, {{w / 4, h / 2}, {3 * w / 4, h / 2}}},
        {2, {{w / 2, h / 4}, {w / 2, 3 * h / 4}}},
        {3, {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}},
        {4, {{w / 4, h / 2}, {3 * w / 4, h / 4}, {3 * w / 4, 3 * h / 4}}},
    };
    for (const Case& c : cases) {
        scene->SetMultiViewportMode(c.mode);
        QImage split = control.ReadPixels();
        for (QPoint centre : c.centres)
            EXPECT_TRUE(IsGlobe(split.pixelColor(centre))) << c.mode << ": a globe in each view";
        // Dragging in the last view turns its camera only.
        QPoint last = c.centres.back();
        control.OnLButtonDown(0, NerqPoint(last.x(), last.y()));
        control.OnMouseMove(0, NerqPoint(last.x() + 15, last.y()));
        control.OnLButtonUp(0, NerqPoint(last.x() + 15, last.y()));
        QImage dragged = control.ReadPixels();
        QRect first(c.centres.front() - QPoint(8, 8), QSize(16, 16));
        QRect moved(last - QPoint(8, 8), QSize(16, 16));
        EXPECT_EQ(ChangedShare(dragged, split, first), 0.0) << c.mode;
        EXPECT_GT(ChangedShare(dragged, split, moved), 0.0) << c.mode;
    }
    scene->SetMultiViewportMode(0);
    EXPECT_TRUE(IsGlobe(Centre(control.ReadPixels())));
}

// Each overlay in its corner of the view, switched on and off.
TEST_F(SceneEffectTest, OverlaysShowWhereTheyBelongWhenSwitchedOn)
{
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    struct Case
    {
        const char* name;
        void (SceneOption::*set)(bool);
        QRect region;   // in the picture, top row first
    } cases[] = {
        {"status bar", &SceneOption::SetIsStatusBarVisible, QRect(0, kHeight - 20, kWidth, 20)},
        {"progress bar", &SceneOption::SetIsProcessBarVisible, QRect(kWidth - 120, kHeight - 38, 112, 10)},
        {"compass", &SceneOption::SetIsControlPlaneVisible, QRect(kWidth - 56, 8, 48, 48)},
        {"scale bar", &SceneOption::SetIsScaleVisible, QRect(8, kHeight - 50, 110, 22)},
        {"frame rate", &SceneOption::SetIsFPSVisible, QRect(kWidth / 2 - 35, 0, 70, 22)},
    };
    for (const Case& c : cases) {
        ((*option).*c.set)(false);
        QImage off = control.ReadPixels();
        ((*option).*c.set)(true);
        QImage on = control.ReadPixels();
        ((*option).*c.set)(false);
        EXPECT_GT(ChangedShare(on, off, c.region), 0.02) << c.name;
        QRect elsewhere = QRect(kWidth / 2 - 10, kHeight / 2 - 10, 20, 20);
        EXPECT_EQ(ChangedShare(on, off, elsewhere), 0.0) << c.name;
    }
}

TEST_F(SceneEffectTest, TheCompassTurnsWithTheHeading)
{
    control.GetScene()->GetSceneOption()->SetIsControlPlaneVisible(true);
    CameraState camera = control.GetScene()->GetFlyingOperator()->GetCamera();
    QImage north = control.ReadPixels();
    camera.heading = 90.0;
    control.GetScene()->GetFlyingOperator()->SetCamera(camera);
    QImage east = control.ReadPixels();
    QRect compass(kWidth - 56, 8, 48, 48);
    // The red half of the needle points up while looking north, to the left while looking east.
    QRect above(kWidth - 35, 12, 6, 14), left(kWidth - 52, 29, 14, 6);
    EXPECT_GT(Share(north, above, IsRed), 0.1);
    EXPECT_EQ(Share(north, left, IsRed), 0.0);
    EXPECT_GT(Share(east, left, IsRed), 0.1);
    EXPECT_EQ(Share(east, above, IsRed), 0.0);
    EXPECT_GT(ChangedShare(north, east, compass), 0.05);
}

} // namespace
