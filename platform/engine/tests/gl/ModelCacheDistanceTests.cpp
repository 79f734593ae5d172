// A model cache seen from far: it stays drawn while it covers some pixels of the view, however far
// the eye, and is not even read while it would cover less than a pixel.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <QTemporaryDir>

namespace {

// Open ocean, away from the grid's lines.
const double kLongitude = -141.3;
const double kLatitude = -24.6;

TEST(ModelCacheDistanceTest, StaysDrawnWhileItCoversSomePixels)
{
    const int width = 640, height = 480;
    SceneControl control;
    control.OnSize(width, height);
    REQUIRE_DISPLAY(control.Initialize(0));
    // A yellow box 400 m wide and high: from 30 km it spans about 8 of the view's 480 rows.
    QTemporaryDir folder;
    ASSERT_TRUE(WriteS3mbModelCache(folder.path(), "box", kLongitude, kLatitude, 200.0, 0xffff00));
    Layer3DPtr layer =
        control.GetScene()->GetLayer3Ds()->Add_LocalLayer((folder.path() + "/box.scp").toStdString(), "box", "box");
    ASSERT_TRUE(layer->IsValid());

    // From 1000 km the box would cover a third of a pixel: its tile is not asked for.
    LookAt(control, kLongitude, kLatitude, 1.0e6);
    control.ReadPixels();
    control.ReadPixels();
    LoadedFiles far;
    layer->GetNode()->accept(far);
    EXPECT_EQ(far.count + far.underWay, 0);

    const QRect middle(width / 2 - 1, height / 2 - 1, 3, 3);
    for (double range : {10.0e3, 30.0e3}) {
        LookAt(control, kLongitude, kLatitude, range);
        const QImage picture =
            DrawFramesUntil(control, [&](const QImage& p) { return Share(p, middle, IsYellow) == 1.0; });
        EXPECT_EQ(Share(picture, middle, IsYellow), 1.0) << "from " << range << " m";
    }
}

} // namespace
