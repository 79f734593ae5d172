// The globe drawn with the picture of the Earth.
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/SceneOption.h>

#include <testdata/RequireDisplay.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Where Debian's xplanet-images puts NASA's Blue Marble picture.
const char* const kEarthImage = "/usr/share/xplanet/images/earth.jpg";

// The kinds of ground a place is expected to show; IsCover gives each its own colour rule.
enum class Cover { Ocean, Desert, Forest, Ice };

// One case: a label used in failure messages and, with spaces removed, as the case's name; the
// camera's target in degrees; and the cover expected there.
struct Place
{
    const char* name;
    double longitude, latitude;
    Cover cover;
};

// Classifies one pixel by margins between channels rather than by exact colours, so shading still
// passes. Ocean needs blue to lead red and green by more than 25, desert red over blue by 40 and
// green over blue by 20, forest green above red and 20 above blue, ice every channel above 180.
// For example (40, 60, 120) is ocean, since 120 > 65 and 120 > 85.
bool IsCover(const QColor& c, Cover cover)
{
    switch (cover) {
    case Cover::Ocean: return c.blue() > c.red() + 25 && c.blue() > c.green() + 25;
    case Cover::Desert: return c.red() > c.blue() + 40 && c.green() > c.blue() + 20;
    case Cover::Forest: return c.green() > c.red() && c.green() > c.blue() + 20;
    case Cover::Ice: return c.red() > 180 && c.green() > 180 && c.blue() > 180;
    }
    // Reached only when cover holds a value outside the four enumerators; such a pixel matches
    // nothing.
    return false;
}

class EarthImageTest : public ::testing::TestWithParam<Place>
{
protected:
    void SetUp() override
    {
        // Without the image the globe cannot show these covers, so each case of the suite is
        // skipped rather than failed.
        if (!QFileInfo::exists(kEarthImage))
            GTEST_SKIP() << "the picture of the Earth is not installed";
        // The pixel windows the tests read (x 60 to 99, y 45 to 74) are centred on this 160 by 120
        // view.
        control.OnSize(160, 120);
        REQUIRE_DISPLAY(control.Initialize(0));
    }

    SceneControl control;
};

} // namespace

// Places far apart in every direction from the image's centre: a globe drawn with swapped,
// mirrored or shifted coordinates shows the wrong cover at some of them.
TEST_P(EarthImageTest, ShowsWhatCoversTheEarthThere)
{
    const Place place = GetParam();
    CameraState camera;
    camera.longitude = place.longitude;
    camera.latitude = place.latitude;
    // Both tests use this same range, so their windows cover the same stretch of ground around the
    // place.
    camera.range = 2.0e6;
    control.GetScene()->GetFlyingOperator()->SetCamera(camera);
    QImage picture = control.ReadPixels();
    int matching = 0, total = 0;
    // Counts the matching pixels in the 40 by 30 window around the centre, 1200 pixels in all.
    for (int y = 45; y < 75; ++y)
        for (int x = 60; x < 100; ++x, ++total)
            matching += IsCover(picture.pixelColor(x, y), place.cover);
    // More than 70 percent must match: total * 7 / 10 is 840, so at least 841 of 1200 are needed.
    EXPECT_GT(matching, total * 7 / 10) << place.name << ": " << matching << " of " << total;
}

// The ocean switch lays water over the picture's oceans and leaves its land as it is.
TEST_P(EarthImageTest, TheOceanSwitchChangesTheWaterOnly)
{
    const Place place = GetParam();
    CameraState camera;
    camera.longitude = place.longitude;
    camera.latitude = place.latitude;
    camera.range = 2.0e6;
    control.GetScene()->GetFlyingOperator()->SetCamera(camera);
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    // One picture without the ocean and one with it, from the same camera, so any difference
    // between them comes from the switch alone.
    option->SetIsOceanVisible(false);
    const QImage picture = control.ReadPixels();
    option->SetIsOceanVisible(true);
    const QImage sea = control.ReadPixels();
    int changed = 0, bluer = 0, total = 0;
    for (int y = 45; y < 75; ++y)
        for (int x = 60; x < 100; ++x, ++total) {
            const QColor before = picture.pixelColor(x, y), after = sea.pixelColor(x, y);
            // A pixel counts as changed when its red, green and blue differences sum to more than
            // 30.
            changed += std::abs(after.red() - before.red()) + std::abs(after.green() - before.green()) +
                           std::abs(after.blue() - before.blue()) > 30;
            // Counts pixels whose blue rose by more than 20 with the ocean switched on.
            bluer += after.blue() > before.blue() + 20;
        }
    // Ocean places need more than 90 percent bluer pixels (over 1080 of 1200); land places must
    // change in fewer than 5 percent (under 60 of 1200).
    if (place.cover == Cover::Ocean) {
        EXPECT_GT(bluer, total * 9 / 10) << place.name << ": " << bluer << " of " << total;
    } else {
        EXPECT_LT(changed, total / 20) << place.name << ": " << changed << " of " << total;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, EarthImageTest,
                         ::testing::Values(Place{"Sahara", 15.0, 23.0, Cover::Desert},
                                           Place{"Pacific", -150.0, 0.0, Cover::Ocean},
                                           Place{"Amazon", -62.0, -5.0, Cover::Forest},
                                           Place{"Greenland", -40.0, 72.0, Cover::Ice},
                                           Place{"Indian Ocean", 75.0, -20.0, Cover::Ocean},
                                           Place{"Australia", 125.0, -25.0, Cover::Desert}),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             // Case names drop the spaces, so "Indian Ocean" becomes IndianOcean;
                             // gtest accepts only letters, digits and underscores in parameter
                             // names.
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });
