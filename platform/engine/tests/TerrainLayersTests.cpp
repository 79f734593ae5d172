// The terrain list: one TIN terrain at a time, refused grids, lookups and removal.
#include "EngineTestSupport.h"

#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/TerrainLayer.h>
#include <engine/TerrainLayers.h>

#include <osg/Node>
#include <osg/Geometry>
#include <osg/NodeVisitor>

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TerrainLayers, OneTinTerrainAtATime)
{
    // The temporary folder holds two caches with separate bounds, each written as a .sct file
    // named after its layer.
    QTemporaryDir folder;
    // Bounds are given as left, top, right, bottom; the checks on first's bounds below read back
    // the left and top values.
    ASSERT_TRUE(WriteTerrainCache(folder.path(), "hills", 86.0, 28.5, 87.5, 27.5));
    ASSERT_TRUE(WriteTerrainCache(folder.path(), "plain", 10.0, 50.0, 11.0, 49.0));
    std::string hills = (folder.path() + "/hills.sct").toStdString();
    std::string plain = (folder.path() + "/plain.sct").toStdString();
    Scene scene;
    TerrainLayersPtr terrains = scene.GetTerrainLayers();

    TerrainLayerPtr first = terrains->Add_LocalTerrain(hills, "hills", "hills");
    ASSERT_TRUE(first->IsValid());
    EXPECT_EQ(first->GetName().ToStd(250), "hills");
    EXPECT_DOUBLE_EQ(first->GetBounds()->GetLeft(), 86.0);
    EXPECT_DOUBLE_EQ(first->GetBounds()->GetTop(), 28.5);

    // A second TIN terrain is refused, yet the call still returns a non-null layer that reports
    // itself invalid, so callers test IsValid rather than null.
    TerrainLayerPtr second = terrains->Add_LocalTerrain(plain, "plain", "plain");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsValid());
    // Re-adding the file already loaded, and creating a terrain from a loopback address on port 1,
    // are refused in the same way, and the count stays at one.
    EXPECT_FALSE(terrains->Add_LocalTerrain(hills, "hills", "hills")->IsValid()) << "the same file twice";
    EXPECT_FALSE(terrains->CreateTerrainLayer("http://127.0.0.1:1/x", "y", "y")->IsValid());
    EXPECT_EQ(terrains->GetCount(), 1);

    // Lookups work by name key and by index; a name not in the list gives an invalid layer rather
    // than null, since IsValid is called on the result.
    EXPECT_EQ(terrains->GetItem(NameKey("hills")), first);
    EXPECT_EQ(terrains->GetItem(NerqVariant(0)), first);
    EXPECT_FALSE(terrains->GetItem(NameKey("plain"))->IsValid());

    // Removal invalidates the handle still held in first; calling a setter on it afterwards must
    // not fail.
    EXPECT_TRUE(terrains->RemoveAt(NameKey("hills")));
    EXPECT_FALSE(first->IsValid());
    first->SetIsVisible(false);   // harmless after removal
    // Removal frees the single slot, so the terrain refused earlier is now accepted.
    EXPECT_TRUE(terrains->Add_LocalTerrain(plain, "plain", "plain")->IsValid()) << "room again once removed";
    terrains->RemoveAll();
    EXPECT_EQ(terrains->GetCount(), 0);
}

TEST(TerrainLayers, BadHeightGridsAreRefused)
{
    // These shared bounds span one degree on each side and are spliced into the cases whose fault
    // lies elsewhere.
    const char* bounds = "\"bounds\": {\"left\": 1, \"top\": 2, \"right\": 2, \"bottom\": 1}";
    // Among the cases are 2 by 2 grids with 3 or 5 heights where 4 are needed, a 100000 by 100000
    // grid whose 1e10 cells exceed a 32-bit int, bounds past 90 degrees of latitude and 180 of
    // longitude, and top-level JSON that is not an object.
    struct Case
    {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"no grid", QByteArray("{") + bounds + "}"},
        {"too few heights", QByteArray("{") + bounds + ", \"columns\": 2, \"rows\": 2, \"heights\": [1, 2, 3]}"},
        {"too many heights", QByteArray("{") + bounds + ", \"columns\": 2, \"rows\": 2, \"heights\": [1, 2, 3, 4, 5]}"},
        {"a text height", QByteArray("{") + bounds + ", \"columns\": 2, \"rows\": 2, \"heights\": [1, 2, \"x\", 4]}"},
        {"one column", QByteArray("{") + bounds + ", \"columns\": 1, \"rows\": 4, \"heights\": [1, 2, 3, 4]}"},
        {"fractional size", QByteArray("{") + bounds + ", \"columns\": 2.5, \"rows\": 2, \"heights\": [1, 2, 3, 4]}"},
        {"huge size", QByteArray("{") + bounds + ", \"columns\": 100000, \"rows\": 100000, \"heights\": []}"},
        {"out of the globe", "{\"bounds\": {\"left\": 170, \"top\": 95, \"right\": 190, \"bottom\": 80}, "
                             "\"columns\": 2, \"rows\": 2, \"heights\": [1, 2, 3, 4]}"},
        {"not JSON", "<terrain/>"},
        {"a number", "2"},
        {"an array", "[]"},
        {"a text", "\"x\""},
        {"null", "null"},
        {"bounds of the wrong type", "{\"bounds\": [1, 2, 2, 1], \"columns\": 2, \"rows\": 2, \"heights\": [1, 2, 3, 4]}"},
        {"a text bound", "{\"bounds\": {\"left\": \"1\", \"top\": 2, \"right\": 2, \"bottom\": 1}, \"columns\": 2, \"rows\": 2, "
                         "\"heights\": [1, 2, 3, 4]}"},
        {"heights of the wrong type", QByteArray("{") + bounds + ", \"columns\": 2, \"rows\": 2, \"heights\": {\"0\": 1}}"},
        {"a text size", QByteArray("{") + bounds + ", \"columns\": \"2\", \"rows\": null, \"heights\": [1, 2, 3, 4]}"},
        // Finite, but past what single-precision vertices hold: smoothing such a mesh took minutes.
        {"a height past the floats", QByteArray("{") + bounds + ", \"columns\": 2, \"rows\": 2, \"heights\": [1, 2e40, 3, 4]}"},
        {"a base height past the floats", QByteArray("{") + bounds + ", \"height\": -2e40, \"columns\": 2, \"rows\": 2, \"heights\": [1, 2, 3, 4]}"},
        {"a height far below the globe", QByteArray("{") + bounds + ", \"columns\": 2, \"rows\": 2, \"heights\": [1, 2, -7e6, 4]}"},
    };
    // Every case overwrites the same bad.sct and uses a fresh Scene, so a count of zero shows that
    // only this case's terrain was left out; a refused file still yields a non-null, invalid
    // layer.
    QTemporaryDir folder;
    for (const Case& c : cases) {
        QString path = folder.path() + "/bad.sct";
        ASSERT_TRUE(WriteFile(path, c.body));
        Scene scene;
        TerrainLayerPtr terrain = scene.GetTerrainLayers()->Add_LocalTerrain(path.toStdString(), "bad", "bad");
        ASSERT_TRUE(terrain) << c.what;
        EXPECT_FALSE(terrain->IsValid()) << c.what;
        EXPECT_EQ(scene.GetTerrainLayers()->GetCount(), 0) << c.what;
    }
}

TEST(TerrainLayers, AFineHeightGridIsSampledToAMeshAFrameCanBear)
{
    // A 1200 by 1200 grid gives 1,440,000 heights, all 7, far more than the 513 by 513, or
    // 263,169, vertices the mesh may keep.
    const int side = 1200;
    QByteArray json = "{\"bounds\": {\"left\": 100, \"top\": 31, \"right\": 101, \"bottom\": 30}, \"columns\": " +
                      QByteArray::number(side) + ", \"rows\": " + QByteArray::number(side) + ", \"heights\": [";
    // Only the first height is written without a leading comma.
    for (int i = 0; i < side * side; ++i)
        json += i ? ",7" : "7";
    json += "]}";
    QTemporaryDir folder;
    ASSERT_TRUE(WriteFile(folder.path() + "/fine.sct", json));
    Scene scene;
    TerrainLayerPtr terrain =
        scene.GetTerrainLayers()->Add_LocalTerrain((folder.path() + "/fine.sct").toStdString(), "fine", "fine");
    ASSERT_TRUE(terrain->IsValid());
    // Sums the sizes of the vertex arrays of every geometry under the terrain's node, visiting all
    // children.
    struct VertexCount : osg::NodeVisitor
    {
        VertexCount() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Geometry& geometry) override { vertices += geometry.getVertexArray()->getNumElements(); }
        unsigned vertices = 0;
    } count;
    terrain->GetNode()->accept(count);
    // The mesh must be sampled down to at most 263,169 vertices yet keep more than 10,000, so the
    // grid is thinned rather than collapsed to a few points.
    EXPECT_GT(count.vertices, 100u * 100u);
    EXPECT_LE(count.vertices, 513u * 513u);
}
