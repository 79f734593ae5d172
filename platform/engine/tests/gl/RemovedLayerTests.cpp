// A model cache shown, its tiles paged in and drawn, then removed: the engine lets go of every
// tile, texture and image of it, and of the graphics objects made for them, once the next frames
// are drawn, and nothing of it is left to count against the tiles later layers may page.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

#include <engine/CameraState.h>
#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/OsgbTileSet.h>

#include <osg/ContextData>
#include <osg/Texture>
#include <osg/observer_ptr>

#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace {

// Weak references to every node, texture and image below a node.
struct WeakReferences : osg::NodeVisitor
{
    WeakReferences() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        objects.emplace_back(&node);
        if (osg::StateSet* state = node.getStateSet())
            for (unsigned unit = 0; unit < state->getNumTextureAttributeLists(); ++unit)
                if (osg::Texture* texture =
                        dynamic_cast<osg::Texture*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE))) {
                    objects.emplace_back(texture);
                    for (unsigned i = 0; i < texture->getNumImages(); ++i)
                        objects.emplace_back(texture->getImage(i));
                }
        traverse(node);
    }
    int Alive() const
    {
        int alive = 0;
        for (const osg::observer_ptr<osg::Object>& object : objects)
            alive += object.valid();
        return alive;
    }
    std::vector<osg::observer_ptr<osg::Object>> objects;
};

// A tile set of plain meshes standing on the sphere at a place over the ocean.
testdata::OsgbTileSetOptions SetAt(const QTemporaryDir& folder, double longitude, double latitude)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path().toStdString();
    options.largeTile = false;
    options.position[0] = longitude;
    options.position[1] = latitude;
    options.position[2] = 0.0;
    return options;
}

TEST(RemovedLayerTest, LetsGoOfItsTilesAndTheirGraphicsObjects)
{
    SceneControl control;
    control.OnSize(640, 480);
    REQUIRE_DISPLAY(control.Initialize(0));
    QTemporaryDir folder;
    testdata::OsgbTileSetOptions options = SetAt(folder, 170.5, -20.5);
    options.depth = 1;
    options.tileSize = 600.0;
    options.trianglesPerFile = 512;
    options.jpegFiles = true;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
    ASSERT_TRUE(layer->IsValid());
    // Close over the middle of the set, 300 m east and north of its position.
    const double degree = 0.017453292519943295, metre = 1.0 / (kGlobeRadius * degree);
    LookAt(control, options.position[0] + 300.0 * metre / std::cos(options.position[1] * degree),
           options.position[1] + 300.0 * metre, 150.0);
    // Frames until the root tile and finer tiles are in; the limit only ends a test that would
    // otherwise hang.
    int loaded = 0;
    DrawFramesUntil(control, [&](const QImage&) {
        LoadedFiles files;
        layer->GetNode()->accept(files);
        loaded = files.count;
        return loaded >= 3;
    });
    ASSERT_GE(loaded, 3);
    WeakReferences held;
    layer->GetNode()->accept(held);
    ASSERT_GT(held.Alive(), 0);
    // The view's graphics context is the process's only one.
    const unsigned context = 0;
    osg::TextureObjectManager* textures = osg::get<osg::TextureObjectManager>(context);
    ASSERT_GT(textures->getNumberActiveTextureObjects(), 0u) << "textures were drawn in that context";

    ASSERT_TRUE(control.GetScene()->GetLayer3Ds()->RemoveAt(NameKey("oblique")));
    layer.reset();
    // The frame after the removal lets go of what the frames before it drew.
    control.ReadPixels();
    EXPECT_EQ(held.Alive(), 0);
    EXPECT_EQ(textures->getNumberOrphanedTextureObjects(), 0u) << "graphics memory given back";
}

// Draws until a frame has asked for no tile that is not in yet; returns the files then paged.
int DrawUntilPaged(SceneControl& control, const Layer3DPtr& layer)
{
    int paged = 0, underWay = 0;
    DrawFramesUntil(control, [&](const QImage&) {
        LoadedFiles files;
        layer->GetNode()->accept(files);
        paged = files.count;
        underWay = files.underWay;
        return underWay == 0;
    });
    EXPECT_EQ(underWay, 0) << "tiles still coming";
    return paged;
}

// The tile set is previewed, removed and previewed again, as a user checks one conversion after
// another: a preview pages as many tiles each time. One preview brings about 190 paged levels,
// within the pager's budget (300 unless OSG_MAX_PAGEDLOD says otherwise); were a removed layer's
// levels still counted, the next preview would outgrow the budget and the pager would let go of
// tiles the views need.
TEST(RemovedLayerTest, EachPreviewAgainPagesTheTilesOfTheFirst)
{
    SceneControl control;
    control.OnSize(320, 240);
    REQUIRE_DISPLAY(control.Initialize(0));
    QTemporaryDir folder;
    testdata::OsgbTileSetOptions options = SetAt(folder, -160.5, 12.5);
    options.folderCount = 12;
    options.depth = 2;
    options.tileSize = 100.0;
    options.trianglesPerFile = 8;
    options.textureSize = 4;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    // Close views over the four quarters of the set, 4 folders wide.
    const double degree = 0.017453292519943295, metre = 1.0 / (kGlobeRadius * degree);
    const double side = 4 * options.tileSize;
    std::vector<std::vector<int>> rounds;
    for (int round = 0; round < 3; ++round) {
        Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "preview", "preview");
        ASSERT_TRUE(layer->IsValid());
        std::vector<int> paged;
        for (double north : {0.25, 0.75})
            for (double east : {0.25, 0.75}) {
                CameraState camera;
                camera.longitude = options.position[0] + east * side * metre / std::cos(options.position[1] * degree);
                camera.latitude = options.position[1] + north * side * metre;
                camera.range = side / 4;
                camera.tilt = 30.0;
                control.GetScene()->GetFlyingOperator()->SetCamera(camera);
                paged.push_back(DrawUntilPaged(control, layer));
            }
        rounds.push_back(paged);
        ASSERT_TRUE(control.GetScene()->GetLayer3Ds()->RemoveAt(NameKey("preview")));
        layer.reset();
        control.ReadPixels();
    }
    EXPECT_GT(rounds[0].back(), int(options.folderCount)) << "finer tiles paged in";
    EXPECT_EQ(rounds[1], rounds[0]);
    EXPECT_EQ(rounds[2], rounds[0]);
}

} // namespace
