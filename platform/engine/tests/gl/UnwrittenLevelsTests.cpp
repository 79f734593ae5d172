// A photogrammetry set whose finest files name finer files the producer never wrote, standing at
// height 0 with its ground from some metres below to above: close views keep the finest level
// there is, and the files that are not there are asked for once.
#include "DrawingTest.h"
#include "EngineTestSupport.h"
#include "NotReadLog.h"
#include "PhotogrammetrySet.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/OsgbTileSet.h>

#include <osgDB/WriteFile>

#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>


namespace {

// Open ocean, away from the grid's lines.
const double kLongitude = -147.3;
const double kLatitude = 3.7;

class UnwrittenLevelsTest : public ::testing::Test
{
protected:
    static const int kWidth = 640;
    static const int kHeight = 480;

    void SetUp() override
    {
        control.OnSize(kWidth, kHeight);
        REQUIRE_DISPLAY(control.Initialize(0));
        const testdata::OsgbTileSetOptions options =
            PhotogrammetrySetOptions(folder.path().toStdString(), kLongitude, kLatitude);
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
        ASSERT_TRUE(layer->IsValid());
    }

    // Looks at the place from range metres, tilted from looking straight down.
    void View(double range, double tilt)
    {
        control.GetScene()->GetFlyingOperator()->SetCamera(FirstQuadrantView(kLongitude, kLatitude, range, tilt));
    }

    // Draws until the middle of the view shows the finest written level, at most 15 s.
    double FinestLevelShare()
    {
        const QRect middle(kWidth / 2 - 20, kHeight / 2 - 20, 40, 40);
        auto finest = [](const QColor& c) { return OfColour(c, testdata::LevelColour(1)); };
        QImage picture = DrawFramesUntil(control, [&](const QImage& p) { return Share(p, middle, finest) > 0.95; });
        // Tiles asked for late would still come: some more frames.
        for (int i = 0; i < 10; ++i) {
            picture = control.ReadPixels();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Share(picture, middle, finest);
    }

    QTemporaryDir folder;
    testdata::OsgbTileSet set;
    SceneControl control;
    Layer3DPtr layer;
};

TEST_F(UnwrittenLevelsTest, CloseViewsKeepTheFinestWrittenLevel)
{
    const struct
    {
        double range, tilt;
    } views[] = {{160.0, 0.0}, {40.0, 0.0}, {100.0, 60.0}, {160.0, 0.0}};
    NotReadLog log;
    for (const auto& view : views) {
        View(view.range, view.tilt);
        EXPECT_GT(FinestLevelShare(), 0.95) << "from " << view.range << " m, tilted " << view.tilt << "°";
    }
    // Each file that is not there is asked for and logged once, whatever the views.
    int logged = 0;
    for (const std::string& file : set.unwrittenFiles) {
        const int lines = NotReadLog::Count(QString::fromStdString(file));
        EXPECT_LE(lines, 1) << file;
        logged += lines;
    }
    EXPECT_GT(logged, 0);
    EXPECT_EQ(logged, NotReadLog::Lines().size());
}

TEST_F(UnwrittenLevelsTest, AFinerFileThatHoldsNothingLeavesItsParentDrawn)
{
    // The producer wrote the finer files, empty.
    for (const std::string& file : set.unwrittenFiles) {
        osg::ref_ptr<osg::Group> empty = new osg::Group;
        ASSERT_TRUE(osgDB::writeNodeFile(*empty, file)) << file;
    }
    View(40.0, 0.0);
    EXPECT_GT(FinestLevelShare(), 0.95);
}

} // namespace
