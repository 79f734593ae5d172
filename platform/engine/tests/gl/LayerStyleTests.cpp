// A layer's style and selection as they show in drawn frames: each switched on and off.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/GeoStyle3D.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/Selection3D.h>
#include <engine/Sun.h>

#include <base/KxColorValue3D.h>
#include <testdata/OsgbTileSet.h>

#include <QTemporaryDir>

namespace {

// Packs channels given from 0 to 1, with full alpha, into the integer that the style setters take,
// through KxColorValue3D.
int Packed(double r, double g, double b)
{
    return int(KxColorValue3D(r, g, b, 1.0).GetValue());
}

// A yellow box 300 m wide and high, seen from straight above.
class StyledBoxTest : public DrawingTest
{
protected:
    // Each test starts from the plain picture: the box is drawn until yellow covers the centre,
    // and that frame is kept so restyled frames can be compared with it.
    void SetUp() override
    {
        DrawingTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(WriteOsgbModelCache(folder.path(), "tower", 30.0, 20.0, 150.0, 0xffff00));
        layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer((folder.path() + "/tower.scp").toStdString(),
                                                                   "tower", "tower");
        ASSERT_TRUE(layer->IsValid());
        control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
        plain = DrawUntil([this](const QImage& p) { return IsYellow(Centre(p)); });
        ASSERT_TRUE(IsYellow(Centre(plain))) << Centre(plain).name().toStdString();
    }

    // Refresh is called before reading, so a style set just before shows in the returned picture.
    QImage Restyled()
    {
        layer->Refresh();
        return control.ReadPixels();
    }

    QTemporaryDir folder;
    Layer3DPtr layer;
    QImage plain;
};

TEST_F(StyledBoxTest, LinesReplaceOrOverlayTheFacesInTheLineColour)
{
    GeoStyle3DPtr style = layer->GetStyle3D();
    // FILL_LINE draws edges only: under 20 percent yellow in the middle 40 by 40 and over 1
    // percent red anywhere in the view.
    style->SetLineColor(Packed(1, 0, 0));
    style->SetFill3DMode(FILL_LINE);
    QImage lines = Restyled();
    EXPECT_LT(Share(lines, Middle(20), IsYellow), 0.2) << "no faces";
    EXPECT_GT(Share(lines, Whole(), IsRed), 0.01) << "red edges";

    // FILL_FACE_AND_LINE keeps the faces; they are checked in a smaller 20 by 20 middle, where the
    // red edges take up little room.
    style->SetFill3DMode(FILL_FACE_AND_LINE);
    QImage both = Restyled();
    EXPECT_GT(Share(both, Middle(10), IsYellow), 0.6) << "faces";
    EXPECT_GT(Share(both, Whole(), IsRed), 0.01) << "and red edges over them";

    // Back on FILL_FACE, no red pixel may remain and fewer than 1 percent of pixels may differ
    // from the plain picture.
    style->SetFill3DMode(FILL_FACE);
    QImage faces = Restyled();
    EXPECT_EQ(Share(faces, Whole(), IsRed), 0.0);
    EXPECT_LT(ChangedShare(faces, plain, Whole()), 0.01);
}

TEST_F(StyledBoxTest, TheForeColourTintsTheFaces)
{
    // A red fore colour must turn over 90 percent of the middle 20 by 20 red.
    layer->GetStyle3D()->SetFillForeColor(Packed(1, 0, 0));
    QImage tinted = Restyled();
    EXPECT_GT(Share(tinted, Middle(10), IsRed), 0.9) << Centre(tinted).name().toStdString();
    // -1 clears the fore colour; the middle 80 by 80 must then match the plain picture.
    layer->GetStyle3D()->SetFillForeColor(-1);
    EXPECT_LT(ChangedShare(Restyled(), plain, Middle(40)), 0.01);
}

TEST_F(StyledBoxTest, TheBottomAltitudeMovesTheLayerUpAndDown)
{
    // Sunk 1000 below its base, the box lies under the globe's surface, so the middle shows the
    // Earth rather than yellow.
    layer->GetStyle3D()->SetBottomAltitude(-1000.0);
    QImage sunk = Restyled();
    EXPECT_GT(Share(sunk, Middle(20), IsNotYellow), 0.9) << "below the globe's surface";
    // Raised by 400, the box comes nearer the eye and must cover at least 10 points more of the
    // view.
    layer->GetStyle3D()->SetBottomAltitude(400.0);
    QImage raised = Restyled();
    EXPECT_GT(Share(raised, Whole(), IsYellow), Share(plain, Whole(), IsYellow) + 0.1) << "nearer the eye";
    // An altitude of zero must bring back the plain picture.
    layer->GetStyle3D()->SetBottomAltitude(0.0);
    EXPECT_LT(ChangedShare(Restyled(), plain, Whole()), 0.01);
}

TEST_F(StyledBoxTest, CullingCounterClockwiseFacesShowsTheBoxFromInside)
{
    // Mode 2 must leave the middle nearly unchanged, mode 3 must change over 90 percent of it, and
    // mode 1 must restore the plain picture.
    layer->SetCullMode(2);
    EXPECT_LT(ChangedShare(control.ReadPixels(), plain, Middle(10)), 0.05) << "the outside faces are counter-clockwise";
    layer->SetCullMode(3);
    EXPECT_GT(ChangedShare(control.ReadPixels(), plain, Middle(10)), 0.9) << "the floor seen from inside";
    layer->SetCullMode(1);
    EXPECT_LT(ChangedShare(control.ReadPixels(), plain, Middle(40)), 0.01);
}

TEST_F(StyledBoxTest, TheVisibleAltitudesCompareTheEyesHeightAboveTheGlobe)
{
    // The camera's range stands for the eye's height here, since the view was flown to the box
    // from straight above.
    double eye = control.GetScene()->GetFlyingOperator()->GetCamera().range;
    // Any limit used to hide a model layer, measured from the layer's own origin.
    layer->SetMinVisibleAltitude(1.0);
    // Limits of 1 and twice the range keep the box drawn; a minimum of 1.5 times the range hides
    // it, and so does a maximum of half the range.
    layer->SetMaxVisibleAltitude(eye * 2);
    EXPECT_TRUE(IsYellow(Centre(control.ReadPixels())));
    layer->SetMinVisibleAltitude(eye * 1.5);
    EXPECT_FALSE(IsYellow(Centre(control.ReadPixels())));
    layer->SetMinVisibleAltitude(0.0);
    layer->SetMaxVisibleAltitude(eye / 2);
    EXPECT_FALSE(IsYellow(Centre(control.ReadPixels())));
}

TEST_F(StyledBoxTest, TheSunLightsTheFaceTurnedTowardsItAndTheHeadlightWhatTheEyeSees)
{
    // The centre of the view falls on the face of the box turned towards the camera.
    auto faceSeenLooking = [&](double heading) {
        // Turns the camera to the given heading at 60 degrees tilt and returns red plus green at
        // the centre as the face's brightness; blue is left out because the yellow face has little
        // of it.
        CameraState camera = control.GetScene()->GetFlyingOperator()->GetCamera();
        camera.heading = heading;
        camera.tilt = 60.0;
        control.GetScene()->GetFlyingOperator()->SetCamera(camera);
        QColor face = Centre(control.ReadPixels());
        return face.red() + face.green();
    };
    SunPtr sun = control.GetScene()->GetSun();
    sun->SetIsVisible(true);
    // The face read at heading 0 must be brighter by more than 100 than the face read at heading
    // 180, and the darker one must still be above zero.
    int southFace = faceSeenLooking(0.0), northFace = faceSeenLooking(180.0);
    EXPECT_GT(southFace, northFace + 100) << "the sun stands in the south";
    EXPECT_GT(northFace, 0) << "the shaded side keeps some light";
    sun->SetIsVisible(false);
    // With the sun off, the two faces must come out within 20 of each other.
    EXPECT_NEAR(faceSeenLooking(0.0), faceSeenLooking(180.0), 20) << "a headlight lights every face it sees alike";
}

TEST_F(StyledBoxTest, ALayerWithShadowsOnCastsThemAwayFromTheSun)
{
    // Looking down from 2 km: the sun stands in the south-east, the shadow falls north-west of
    // the box, to its left and upper left in the picture.
    CameraState camera = control.GetScene()->GetFlyingOperator()->GetCamera();
    camera.range = 2000.0;
    control.GetScene()->GetFlyingOperator()->SetCamera(camera);
    QImage unshaded = control.ReadPixels();
    layer->SetIsShadowEnable(true);
    QImage shaded = control.ReadPixels();
    // A 6 by 6 patch 26 left of and 10 above the centre, where the shadow is expected to fall.
    QRect northWest(kWidth / 2 - 26, kHeight / 2 - 10, 6, 6);
    auto brightness = [&](const QImage& picture) {
        int sum = 0;
        for (int y = northWest.top(); y <= northWest.bottom(); ++y)
            for (int x = northWest.left(); x <= northWest.right(); ++x)
                sum += qGray(picture.pixel(x, y));
        // Mean grey level of the patch, by integer division; with shadows on it must fall below 60
        // percent of the unshaded mean.
        return sum / (northWest.width() * northWest.height());
    };
    EXPECT_LT(brightness(shaded), brightness(unshaded) * 0.6);
    // An 8 by 8 patch 22 right of and below the centre, on the sun's side, which must stay mostly
    // unchanged.
    QRect southEast(kWidth / 2 + 22, kHeight / 2 + 22, 8, 8);
    EXPECT_LT(ChangedShare(shaded, unshaded, southEast), 0.2) << "no shadow towards the sun";
    layer->SetIsShadowEnable(false);
    // Turning shadows off must bring back the unshaded picture.
    EXPECT_LT(ChangedShare(control.ReadPixels(), unshaded, Whole()), 0.01);
}

// Four quadrants with their own feature ids, seen from straight above: north is up, east right.
class FeatureSquareTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        if (IsSkipped())
            return;
        osg::ref_ptr<osg::Geode> square = FeatureSquare(150.0, 0xffff00);
        ASSERT_TRUE(WriteOsgbTileCache(folder.path(), "quarters", 30.0, 20.0, *square, 0.0, 270.0));
        layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer((folder.path() + "/quarters.scp").toStdString(),
                                                                   "quarters", "quarters");
        ASSERT_TRUE(layer->IsValid());
        control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
        // Waits until quadrant 1 is over 90 percent yellow, taken as the sign that the square is
        // drawn.
        DrawUntil([this](const QImage& p) { return Share(p, Quadrant(1), IsYellow) > 0.9; });
    }

    // The middle of the screen region of a quadrant (1 south-west ... 4 north-east).
    QRect Quadrant(int id) const
    {
        // Odd ids lie left of the centre and even ids right; ids 1 and 2 lie below it, 3 and 4
        // above. For id 4 on the 160 by 120 view this gives x 94 and y 46, so the 10 by 10 square
        // from (89, 41).
        int x = kWidth / 2 + (id % 2 ? -14 : 14), y = kHeight / 2 + (id <= 2 ? 14 : -14);
        return QRect(x - 5, y - 5, 10, 10);
    }

    void Click(const QRect& region)
    {
        // A press and a release at the same point, the region's centre.
        NerqPoint point(region.center().x(), region.center().y());
        control.OnLButtonDown(0, point);
        control.OnLButtonUp(0, point);
    }

    QTemporaryDir folder;
    Layer3DPtr layer;
};

TEST_F(FeatureSquareTest, AClickSelectsTheObjectUnderItAndItIsDrawnInTheHighlightColour)
{
    Selection3DPtr selection = layer->GetSelection3D();
    // The selection's own style colours the selected objects red.
    selection->GetStyle3D()->SetFillForeColor(Packed(1, 0, 0));
    Click(Quadrant(4));
    // Exactly one object is selected, and its id is 4, the quadrant that was clicked.
    ASSERT_EQ(selection->GetCount(), 1);
    EXPECT_EQ(selection->GetItem(0), 4);
    QImage picture = control.ReadPixels();
    EXPECT_GT(Share(picture, Quadrant(4), IsRed), 0.9);
    for (int other : {1, 2, 3})
        EXPECT_GT(Share(picture, Quadrant(other), IsYellow), 0.9) << other;

    // The centre of this region is (1, 1), a corner of the view where no square lies.
    Click(QRect(1, 1, 2, 2));
    EXPECT_EQ(selection->GetCount(), 0) << "a click on nothing empties the selection";
    EXPECT_GT(Share(control.ReadPixels(), Quadrant(4), IsYellow), 0.9);

    // Once the layer is not selectable, a click on quadrant 2 must leave the selection empty.
    layer->SetIsSelectable(false);
    Click(Quadrant(2));
    EXPECT_EQ(selection->GetCount(), 0);
}

TEST_F(FeatureSquareTest, ObjectsAreShownOrHiddenById)
{
    std::vector<int> ids{4};
    // False hides the listed ids and leaves the rest shown; true with the same list shows only
    // those ids; an empty list with false shows all four again.
    layer->SetObjectVisible(ids, false);
    QImage hidden = control.ReadPixels();
    EXPECT_GT(Share(hidden, Quadrant(4), IsNotYellow), 0.9);
    EXPECT_GT(Share(hidden, Quadrant(1), IsYellow), 0.9);

    layer->SetObjectVisible(ids, true);
    QImage only = control.ReadPixels();
    EXPECT_GT(Share(only, Quadrant(4), IsYellow), 0.9);
    EXPECT_GT(Share(only, Quadrant(1), IsNotYellow), 0.9);

    layer->SetObjectVisible({}, false);
    QImage all = control.ReadPixels();
    for (int id : {1, 2, 3, 4})
        EXPECT_GT(Share(all, Quadrant(id), IsYellow), 0.9) << id;
}

TEST_F(DrawingTest, ACoarserTextureDetailReadsFewerFinerFiles)
{
    QTemporaryDir folder;
    // A three-level set of small files, with 8 triangles and 4 pixel textures each, keeps the file
    // counts low enough to load within the time limit.
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path().toStdString();
    options.depth = 3;
    options.largeTile = false;
    options.trianglesPerFile = 8;
    options.textureSize = 4;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    auto filesRead = [&](bool coarse) {
        // Each count builds its own SceneControl, so nothing read in one count carries over into
        // the other.
        SceneControl view;
        view.OnSize(kWidth, kHeight);
        EXPECT_TRUE(view.Initialize(0));
        Layer3DPtr layer = view.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
        // The first and third arguments flip with coarse, and the second stays false.
        layer->SetLoadTextureLOD(coarse, false, !coarse);
        CameraState near;
        near.longitude = options.position[0];
        near.latitude = options.position[1];
        near.range = 60.0;
        view.GetScene()->GetFlyingOperator()->SetCamera(near);
        // Until a frame finds every file the view wants in: no request is under way after it.
        QElapsedTimer clock;
        clock.start();
        int count = 0, underWay = 0;
        // Renders and counts with LoadedFiles until a frame finds files and none still under way,
        // or 60 seconds pass; it sleeps 20 ms only while requests are under way.
        do {
            view.Render();
            LoadedFiles files;
            layer->GetNode()->accept(files);
            count = files.count;
            underWay = files.underWay;
            if (underWay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while ((underWay > 0 || count == 0) && clock.elapsed() < 60000);
        EXPECT_EQ(underWay, 0) << (coarse ? "coarse" : "fine") << ": files still coming after a minute";
        return count;
    };
    // The coarse setting must read strictly fewer files than the fine one.
    EXPECT_LT(filesRead(true), filesRead(false));
}

} // namespace
