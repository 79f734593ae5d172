// A model cache shown, its tiles paged in and drawn, then removed: the engine lets go of every
// tile, texture and image of it, and of the graphics objects made for them, once the next frames
// are drawn.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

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

TEST(RemovedLayerTest, LetsGoOfItsTilesAndTheirGraphicsObjects)
{
    SceneControl control;
    control.OnSize(640, 480);
    REQUIRE_DISPLAY(control.Initialize(0));
    QTemporaryDir folder;
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path().toStdString();
    options.depth = 1;
    options.tileSize = 600.0;
    options.trianglesPerFile = 512;
    options.largeTile = false;
    options.jpegFiles = true;
    options.position[0] = 170.5;
    options.position[1] = -20.5;
    options.position[2] = 0.0;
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

} // namespace
