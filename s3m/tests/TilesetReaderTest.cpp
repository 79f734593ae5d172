// tileset.json into tile trees: contents, nesting, levels, transforms,
// volumes, properties and hostile tilesets.
#include "TilesetFixtures.h"

#include <s3m/S3MBTool.h>

#include <math/KxMathEngine.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tilesetfixture;

// Each test gets its own temporary folder `in` and its own S3MBTool. Read and Problems both act on
// that one tool, so a test that needs a clean state creates a second S3MBTool instead of calling
// Read again.
class TilesetReaderTest : public ::testing::Test
{
protected:
    testdata::TempFolder in;
    S3MBTool tool;

    // Tile names are compared as whole strings built here. The expected names therefore assume the
    // tool stores content names as `in.path` + "/" + the path relative to the tileset.
    std::string Path(const std::string& name) const { return in.path + "/" + name; }
    // Read always writes to the same tileset.json, so a second call in one test replaces the first
    // text. It returns ReadTileset's result, which is false only when the file is refused as a
    // whole.
    bool Read(const std::string& text)
    {
        WriteFile(Path("tileset.json"), text);
        return tool.ReadTileset(U(Path("tileset.json")), nullptr, 0);
    }
    // The failures are joined one per line so a test can search all of them for a word and print
    // them all when an expectation fails.
    std::string Problems() const
    {
        std::string all;
        for (const std::string& line : tool.mResult.failures)
            all += line + "\n";
        return all;
    }
};

// The query "?v=2" is dropped from the content name. The single tile counts as 1 at level 0,
// "refine":"add" sets mRefineAdd, and b3dm content leaves mIsPointCloud false.
TEST_F(TilesetReaderTest, RootContentWithAQueryNamesTheFileInTheTilesetsFolder)
{
    ASSERT_TRUE(Read(Tileset(Tile("tile_0.b3dm?v=2", "\"refine\":\"add\""))));
    ASSERT_EQ(tool.mRootTiles.size(), 1u);
    EXPECT_EQ(tool.mRootTiles[0]->name.ToStd(), Path("tile_0.b3dm"));
    EXPECT_EQ(tool.mTileCount, 1);
    EXPECT_EQ(tool.mMaxLevel, 0);
    EXPECT_TRUE(tool.mRefineAdd);
    EXPECT_FALSE(tool.mIsPointCloud);
}

TEST_F(TilesetReaderTest, ContentNamesAndKinds)
{
    struct Case { const char* content; const char* name; bool made; bool points; };
    // The extension test ignores case but the name keeps it ("a.B3DM"). Only pnts sets
    // mIsPointCloud. When both keys are given, "uri" wins over "url", and "url" alone is still
    // read. A glb or an empty uri makes no tile, yet the read still succeeds.
    const Case cases[] = {
        {"\"uri\":\"a.B3DM\"", "a.B3DM", true, false},
        {"\"uri\":\"p.pnts\"", "p.pnts", true, true},
        {"\"uri\":\"u.b3dm\",\"url\":\"v.b3dm\"", "u.b3dm", true, false},
        {"\"url\":\"old.b3dm\"", "old.b3dm", true, false},
        {"\"uri\":\"model.glb\"", "", false, false},
        {"\"uri\":\"\"", "", false, false},
    };
    for (const Case& c : cases) {
        // A fresh tool for each case keeps roots and the point-cloud flag of earlier cases from
        // carrying over.
        S3MBTool fresh;
        WriteFile(Path("tileset.json"),
                  Tileset("{\"geometricError\":1,\"content\":{" + std::string(c.content) + "}}"));
        ASSERT_TRUE(fresh.ReadTileset(U(Path("tileset.json")), nullptr, 0)) << c.content;
        ASSERT_EQ(fresh.mRootTiles.size(), c.made ? 1u : 0u) << c.content;
        if (c.made)
            EXPECT_EQ(fresh.mRootTiles[0]->name.ToStd(), Path(c.name));
        EXPECT_EQ(fresh.mIsPointCloud, c.points) << c.content;
    }
}

// The link tile is replaced by the nested tileset's root. Its contents resolve against sub/, its
// levels start again at 0, and only the two b3dm tiles are counted, not the link.
TEST_F(TilesetReaderTest, NestedTilesetTakesItsTilesPlaceWithItsOwnFolder)
{
    WriteFile(Path("sub/tileset.json"), Tileset(Tile("a.b3dm", Children({Tile("b.b3dm")}))));
    ASSERT_TRUE(Read(Tileset(Tile("sub/tileset.json"))));
    ASSERT_EQ(tool.mRootTiles.size(), 1u);
    const GLTFTreeNode* root = tool.mRootTiles[0];
    EXPECT_EQ(root->name.ToStd(), Path("sub/a.b3dm"));
    EXPECT_EQ(root->level, 0u);
    ASSERT_EQ(root->children.GetSize(), 1u);
    EXPECT_EQ(root->children[0]->name.ToStd(), Path("sub/b.b3dm"));
    EXPECT_EQ(root->children[0]->level, 1u);
    EXPECT_EQ(tool.mTileCount, 2);
}

// Levels are not plain depths here. Two content siblings under a content-less root keep level 1,
// while a single content three content-less tiles down gets level 0.
TEST_F(TilesetReaderTest, ContentlessTilesMakeRootsAndRestartTheLevels)
{
    ASSERT_TRUE(Read(Tileset(Tile("", Children({Tile("a.b3dm"), Tile("b.b3dm")})))));
    ASSERT_EQ(tool.mRootTiles.size(), 2u);
    EXPECT_EQ(tool.mRootTiles[0]->level, 1u);
    EXPECT_EQ(tool.mRootTiles[1]->level, 1u);

    S3MBTool chain;
    WriteFile(Path("chain.json"), Tileset(Tile("", Children({Tile("", Children({Tile("", Children({Tile("c.b3dm")}))}))}))));
    ASSERT_TRUE(chain.ReadTileset(U(Path("chain.json")), nullptr, 0));
    ASSERT_EQ(chain.mRootTiles.size(), 1u);
    EXPECT_EQ(chain.mRootTiles[0]->level, 0u);
}

// mPosition.z is preset to show that the properties leave it alone. x and y are the middles of the
// Longitude and Latitude ranges, taken as radians and turned into degrees: (2.0+2.2)/2 = 2.1 rad
// gives 120.3211°, and (0.5+0.7)/2 = 0.6 rad gives 34.3775°.
TEST_F(TilesetReaderTest, PropertiesGiveThePosition)
{
    tool.mPosition.z = 42;
    ASSERT_TRUE(Read(Tileset(Tile("a.b3dm"), "\"properties\":{\"Latitude\":{\"minimum\":0.5,\"maximum\":0.7},"
                                             "\"Longitude\":{\"minimum\":2.0,\"maximum\":2.2}}")));
    EXPECT_NEAR(tool.mPosition.x, 120.32113697747289, 1e-12);
    EXPECT_NEAR(tool.mPosition.y, 34.37746770784939, 1e-12);
    EXPECT_EQ(tool.mPosition.z, 42);
    EXPECT_GT(tool.mBoundingSphere.GetRadius(), 0.0);
}

// Builds an identity matrix whose 13th to 15th entries hold the translation, as in column-major 3D
// Tiles transforms. std::to_string writes six decimals, e.g. "1000.000000", which is still valid
// JSON.
std::string Translation(double x, double y, double z)
{
    return "\"transform\":[1,0,0,0,0,1,0,0,0,0,1,0," + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(z) + ",1]";
}

// Multiplied from a node up to its root, the transforms place each content
// as every tile above it says, content-less tiles and nested tilesets too.
TEST_F(TilesetReaderTest, EveryTransformOnTheWayIsKept)
{
    WriteFile(Path("n/tileset.json"), Tileset(Tile("", Translation(0, 0, 300) + "," + Children({Tile("d.b3dm")}))));
    // The tree is root(+1000 x) → a(+20 y) → content-less(+3 z) → b, plus root →
    // n/tileset.json(+50 y) → nested root(+300 z) → d. The three roots are expected in document
    // order: a, b, d.
    ASSERT_TRUE(Read(Tileset(Tile("", Translation(1000, 0, 0) + "," +
                                          Children({Tile("a.b3dm", Translation(0, 20, 0) + "," +
                                                                       Children({Tile("", Translation(0, 0, 3) + "," +
                                                                                          Children({Tile("b.b3dm")}))})),
                                                    Tile("n/tileset.json", Translation(0, 50, 0))})))));
    ASSERT_EQ(tool.mRootTiles.size(), 3u);
    // a: its own and the root's.
    EXPECT_EQ(tool.mRootTiles[0]->transform.GetTrans().x, 1000);
    EXPECT_EQ(tool.mRootTiles[0]->transform.GetTrans().y, 20);
    // b hangs below no node (its parent has no content): it carries all.
    const GLTFTreeNode* b = tool.mRootTiles[1];
    EXPECT_EQ(b->name.ToStd(), Path("b.b3dm"));
    EXPECT_EQ(b->transform.GetTrans().x, 1000);
    EXPECT_EQ(b->transform.GetTrans().y, 20);
    EXPECT_EQ(b->transform.GetTrans().z, 3);
    // d, inside a nested tileset below a translated tile.
    const KxVector3d d = tool.mRootTiles[2]->transform.GetTrans();
    EXPECT_EQ(d.x, 1000);
    EXPECT_EQ(d.y, 50);
    EXPECT_EQ(d.z, 300);
}

// The box has centre (1,2,3) and half-axes (4,0,0), (0,5,0) and (0,0,6). Its sphere keeps the
// centre, and its radius is the length of the three half-axes combined, sqrt(77) ≈ 8.77. The
// region is given as west, south, east, north in radians, then minimum and maximum height, so its
// middle is at height 10.
TEST_F(TilesetReaderTest, BoxAndRegionVolumesBecomeSpheres)
{
    ASSERT_TRUE(Read(Tileset(Tile("", Children({
        "{\"boundingVolume\":{\"box\":[1,2,3,4,0,0,0,5,0,0,0,6]},\"content\":{\"uri\":\"box.b3dm\"}}",
        "{\"boundingVolume\":{\"region\":[-1.3197,0.6988,-1.3196,0.6989,0,20]},\"content\":{\"uri\":\"r.b3dm\"}}",
    })))));
    ASSERT_EQ(tool.mRootTiles.size(), 2u);
    const KxBoundingSphere& box = tool.mRootTiles[0]->sphere;
    EXPECT_DOUBLE_EQ(box.GetCenter().y, 2.0);
    EXPECT_DOUBLE_EQ(box.GetRadius(), std::sqrt(16.0 + 25.0 + 36.0));
    // The region's middle on the WGS84 ellipsoid, worked out by hand.
    const double lon = -1.31965, lat = 0.69885, a = 6378137.0, e2 = 6.69437999014e-3;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    const KxVector3d centre = tool.mRootTiles[1]->sphere.GetCenter();
    EXPECT_NEAR(centre.x, (n + 10) * std::cos(lat) * std::cos(lon), 30.0);
    EXPECT_NEAR(centre.z, (n * (1 - e2) + 10) * std::sin(lat), 30.0);
    // Half the diagonal of about 535 m by 637 m by 20 m.
    EXPECT_NEAR(tool.mRootTiles[1]->sphere.GetRadius(), 416.0, 15.0);
}

TEST_F(TilesetReaderTest, AFileThatIsNotATilesetIsRefusedWithAReason)
{
    struct Case { const char* text; const char* reason; };
    // An object without "root" and a top-level array both fail with a reason mentioning "root";
    // unparsable text fails with "not JSON".
    const Case cases[] = {{"{\"asset\":{}}", "root"}, {"not json", "not JSON"}, {"[1,2]", "root"}};
    for (const Case& c : cases) {
        S3MBTool fresh;
        WriteFile(Path("bad.json"), c.text);
        EXPECT_FALSE(fresh.ReadTileset(U(Path("bad.json")), nullptr, 0));
        ASSERT_FALSE(fresh.mResult.failures.empty());
        EXPECT_NE(fresh.mResult.failures[0].find(c.reason), std::string::npos) << fresh.mResult.failures[0];
    }
    // A missing file is refused too; its reason is not checked.
    EXPECT_FALSE(tool.ReadTileset(U(Path("missing.json")), nullptr, 0));
}

TEST_F(TilesetReaderTest, CyclesOfTilesetsEndWithAReason)
{
    // tileset.json → a → b.json → b → tileset.json closes a loop. The read still succeeds, reports
    // "cycle", and counts a and b once each.
    WriteFile(Path("b.json"), Tileset(Tile("b.b3dm", Children({Tile("tileset.json")}))));
    ASSERT_TRUE(Read(Tileset(Tile("a.b3dm", Children({Tile("b.json")})))));
    EXPECT_NE(Problems().find("cycle"), std::string::npos) << Problems();
    EXPECT_EQ(tool.mTileCount, 2);
}

TEST_F(TilesetReaderTest, AChainOfTilesetsTooDeepIsCutOff)
{
    // t0 to t100 link one after another, each adding one tile, so 101 tiles would be read if
    // nothing stopped the chain. The test only requires fewer than 40 and a "nested deeper"
    // failure.
    for (int i = 0; i < 100; ++i)
        WriteFile(Path("t" + std::to_string(i) + ".json"),
                  Tileset(Tile("c" + std::to_string(i) + ".b3dm", Children({Tile("t" + std::to_string(i + 1) + ".json")}))));
    WriteFile(Path("t100.json"), Tileset(Tile("last.b3dm")));
    ASSERT_TRUE(tool.ReadTileset(U(Path("t0.json")), nullptr, 0));
    EXPECT_NE(Problems().find("nested deeper"), std::string::npos) << Problems();
    EXPECT_LT(tool.mTileCount, 40);
}

TEST_F(TilesetReaderTest, ContentOutsideTheTilesetsFolderIsRefused)
{
    // "../up.b3dm" climbs out, "/etc/abs.b3dm" is absolute, and "../../x/tileset.json" links
    // outside the folder. Each is counted in filesFailed. "sub/../ok.b3dm" stays inside and is
    // kept under its normalised name.
    ASSERT_TRUE(Read(Tileset(Tile("", Children({Tile("../up.b3dm"), Tile("/etc/abs.b3dm"), Tile("sub/../ok.b3dm"),
                                                 Tile("../../x/tileset.json")})))));
    ASSERT_EQ(tool.mRootTiles.size(), 1u);
    EXPECT_EQ(tool.mRootTiles[0]->name.ToStd(), Path("ok.b3dm"));
    EXPECT_EQ(tool.mResult.filesFailed, 3) << Problems();
}

} // namespace
