/*
 * Reads back what the two test-data generators write and checks it: the OSGB tile set writer's
 * folder layout, paged chain, textures, index widths and XML profile, and the OBJ quadtree
 * writer's tiles and JSON metadata. Each test fills an options struct with a temp folder, calls
 * the writer, asserts on its return with the error text, then inspects the files with
 * OpenSceneGraph, pugixml or rapidjson. FileContent is a node visitor that gathers, for one file,
 * the names its paged levels link to, its geometry count, largest vertex array, use of 32-bit
 * indices, feature ids and texture channel counts. ReadContent runs that visitor on a file read
 * from disk.
 */
#include <testdata/ObjTileSet.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/Texture2D>
#include <osgDB/Options>
#include <osgDB/ReadFile>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using testdata::TempFolder;

// What one file holds, gathered with OpenSceneGraph alone.
struct FileContent : osg::NodeVisitor
{
    FileContent() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    // Empty file names are skipped, so only levels that name another file are collected as links.
    // The names are kept as written, relative to the file's folder.
    void apply(osg::PagedLOD& lod) override
    {
        for (unsigned i = 0; i < lod.getNumFileNames(); ++i)
            if (!lod.getFileName(i).empty())
                children.push_back(lod.getFileName(i));
        // Without this call the visitor would stop at the paged level and miss the geometry held
        // under it.
        traverse(lod);
    }
    void apply(osg::Geometry& geometry) override
    {
        ++geometries;
        // vertices keeps the largest single vertex array, not a sum, which shows whether any one
        // geometry passes the 16-bit index range. Every geometry read must carry a vertex array,
        // because it is used here unchecked.
        vertices = std::max<size_t>(vertices, geometry.getVertexArray()->getNumElements());
        // uintIndices becomes true once any primitive set of any geometry draws with 32-bit
        // unsigned indices, and never turns back.
        for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i)
            if (geometry.getPrimitiveSet(i)->getType() == osg::PrimitiveSet::DrawElementsUIntPrimitiveType)
                uintIndices = true;
        // Feature ids are taken from the secondary colour array only when it holds unsigned ints.
        // Any other array type adds nothing.
        if (auto* ids = dynamic_cast<osg::UIntArray*>(geometry.getSecondaryColorArray()))
            featureIds.insert(ids->begin(), ids->end());
        // Only texture unit 0 is examined, and only when its image holds data.
        // computeNumComponents gives 3 for an RGB image and 4 for an RGBA one.
        if (osg::StateSet* state = geometry.getStateSet())
            if (auto* texture = dynamic_cast<osg::Texture2D*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE)))
                if (texture->getImage() && texture->getImage()->data())
                    imageChannels.insert(osg::Image::computeNumComponents(texture->getImage()->getPixelFormat()));
    }
    std::vector<std::string> children;
    int geometries = 0;
    size_t vertices = 0;
    bool uintIndices = false;
    std::set<unsigned> featureIds;
    std::set<unsigned> imageChannels;
};

FileContent ReadContent(const std::string& path)
{
    FileContent content;
    // A failed read records a failure but returns empty content, so the caller's later
    // expectations fail as well instead of the test stopping.
    osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(path);
    EXPECT_TRUE(node.valid()) << path;
    if (node)
        node->accept(content);
    return content;
}

// With folderCount 2, depth 2 and childrenPerTile 2, each folder gets 1 + 2 + 4 = 7 files, 14 in
// all. The root folders are numbered along x first.
TEST(OsgbTileSet, WritesTheObliqueLayoutWithItsPagedChain)
{
    TempFolder temp;
    testdata::OsgbTileSetOptions options;
    options.folder = temp.path;
    options.folderCount = 2;
    options.depth = 2;
    options.childrenPerTile = 2;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    ASSERT_EQ(set.rootFiles.size(), 2u);
    EXPECT_EQ(set.rootFiles[0], temp.path + "/Data/Tile_+000_+000/Tile_+000_+000.osgb");
    EXPECT_EQ(set.rootFiles[1], temp.path + "/Data/Tile_+001_+000/Tile_+001_+000.osgb");
    EXPECT_EQ(set.files.size(), 2u * (1 + 2 + 4));
    EXPECT_TRUE(fs::exists(temp.path + "/Data/Tile_+000_+000/Tile_+000_+000.scvd"));

    // Every file named by a paged level of detail exists beside its parent, and
    // following the links from the root reaches every file of the folder.
    std::set<std::string> reached;
    // Depth-first walk from the first root. Each child name is resolved against the folder of the
    // file that names it, so reached ends up holding the 7 files of that one folder.
    std::vector<std::string> pending{set.rootFiles[0]};
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        reached.insert(path);
        FileContent content = ReadContent(path);
        // Every file must hold an even number of geometries, textures with both 3 and 4 channels,
        // and at least one feature id.
        EXPECT_EQ(content.geometries % 2, 0) << path;
        EXPECT_EQ(content.imageChannels, (std::set<unsigned>{3, 4})) << path;
        EXPECT_FALSE(content.featureIds.empty());
        for (const std::string& child : content.children) {
            const std::string childPath = fs::path(path).parent_path().string() + "/" + child;
            EXPECT_TRUE(fs::exists(childPath)) << childPath;
            pending.push_back(childPath);
        }
    }
    EXPECT_EQ(reached.size(), 7u);
    EXPECT_EQ(ReadContent(set.rootFiles[0]).children,
              (std::vector<std::string>{"Tile_+000_+000_L17_0.osgb", "Tile_+000_+000_L17_1.osgb"}));
}

// Paged levels naming finer files the producer never wrote, and textures that tell the
// levels apart: the root file's meshes in level 0's colour, the finest files' in level 1's,
// and the files the finest ones name are listed as unwritten and do not exist.
TEST(OsgbTileSet, FinestFilesCanNameUnwrittenFilesAndLevelsCanBeColoured)
{
    TempFolder temp;
    testdata::OsgbTileSetOptions options;
    options.folder = temp.path;
    // One level under the root with four children gives 5 written files. The 16 unwritten ones are
    // the names given by the 4 finest files.
    options.depth = 1;
    options.childrenPerTile = 4;
    options.largeTile = false;
    options.unwrittenFinerFiles = true;
    options.levelColours = true;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    ASSERT_EQ(set.files.size(), 5u);
    EXPECT_EQ(set.unwrittenFiles.size(), 16u);

    struct TerrainColours : osg::NodeVisitor {
        TerrainColours() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        // Only geometries named "terrain" are sampled, and each must carry a texture with image
        // data. The first texel is packed as 0xRRGGBB; for example, bytes 255, 0, 0 give 0xFF0000.
        void apply(osg::Geometry& geometry) override
        {
            if (geometry.getName() != "terrain")
                return;
            auto* texture = dynamic_cast<osg::Texture2D*>(
                geometry.getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
            const unsigned char* p = texture->getImage()->data();
            colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
        }
        std::set<unsigned> colours;
    };
    for (size_t i = 0; i < set.files.size(); ++i) {
        // set.files lists the root first, so index 0 is level 0 and every other file is level 1.
        const int level = i == 0 ? 0 : 1;
        osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(set.files[i]);
        ASSERT_TRUE(node.valid()) << set.files[i];
        TerrainColours colours;
        node->accept(colours);
        EXPECT_EQ(colours.colours, std::set<unsigned>{testdata::LevelColour(level)}) << set.files[i];
        for (const std::string& child : ReadContent(set.files[i]).children) {
            const std::string childPath = fs::path(set.files[i]).parent_path().string() + "/" + child;
            // A child counts as unwritten when its full path appears exactly once in
            // unwrittenFiles. The root's children must be written and exist; the finest files'
            // children must be neither.
            const bool unwritten = std::count(set.unwrittenFiles.begin(), set.unwrittenFiles.end(), childPath) == 1;
            EXPECT_EQ(unwritten, level == 1) << childPath;
            EXPECT_EQ(fs::exists(childPath), !unwritten) << childPath;
        }
    }
}

// As photogrammetry software writes them: each file carries its own terrain
// texture as an embedded JPEG file, of sizes that vary from file to file, and
// no image file is left beside the tiles.
TEST(OsgbTileSet, JpegFilesAreEmbeddedInEveryTile)
{
    // With depth 1 and three children there are four files. Across them, the terrain textures must
    // cover exactly the widths 16, 32 and 64.
    TempFolder folder;
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path;
    options.depth = 1;
    options.childrenPerTile = 3;
    options.largeTile = false;
    options.jpegFiles = true;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    std::set<int> sizes;
    for (const std::string& file : set.files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The raw file must contain the byte pattern that the test takes as the start of an
        // embedded JPEG file.
        EXPECT_NE(bytes.find("\xFF\xD8\xFF"), std::string::npos) << file << " holds no JPEG file";
        struct Textures : osg::NodeVisitor {
            Textures() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
            void apply(osg::Geometry& geometry) override
            {
                // getOrCreateStateSet gives a geometry without a state set an empty one, so such a
                // geometry yields no texture and is skipped.
                auto* texture = dynamic_cast<osg::Texture2D*>(
                    geometry.getOrCreateStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
                if (geometry.getName() == "terrain" && texture && texture->getImage()) {
                    EXPECT_EQ(fs::path(texture->getImage()->getFileName()).extension(), ".jpg");
                    // s() is the image width. Each file must hold one terrain texture width, while
                    // the widths differ from file to file.
                    sides.insert(texture->getImage()->s());
                }
            }
            std::set<int> sides;
        } textures;
        osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(file);
        ASSERT_TRUE(node.valid()) << file;
        node->accept(textures);
        EXPECT_EQ(textures.sides.size(), 1u) << file;
        sizes.insert(textures.sides.begin(), textures.sides.end());
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 64}));
    // The textures exist only inside the tile files, so no .jpg may be left anywhere under the
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path))
        EXPECT_NE(entry.path().extension(), ".jpg") << entry.path();
}

// largeTile is left at its default here, and the writer must report the large tile as the first
// root file.
TEST(OsgbTileSet, OneTileNeedsThirtyTwoBitIndices)
{
    TempFolder temp;
    testdata::OsgbTileSetOptions options;
    options.folder = temp.path;
    options.depth = 1;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    ASSERT_EQ(set.largeTile, set.rootFiles[0]);
    FileContent large = ReadContent(set.largeTile);
    // Not every vertex of an array longer than 65535 can be addressed with 16-bit indices. That
    // tile must draw with 32-bit indices, while every other file keeps 16-bit ones.
    EXPECT_GT(large.vertices, 65535u);
    EXPECT_TRUE(large.uintIndices);
    for (size_t i = 1; i < set.files.size(); ++i)
        EXPECT_FALSE(ReadContent(set.files[i]).uintIndices) << set.files[i];

    // The same set object is reused. Writing again into a subfolder without the large tile must
    // clear largeTile, and the root then stays under 65536 vertices.
    options.largeTile = false;
    options.folder = temp.path + "/small";
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    EXPECT_TRUE(set.largeTile.empty());
    EXPECT_LT(ReadContent(set.rootFiles[0]).vertices, 65536u);
}

TEST(OsgbTileSet, ProfileListsRootFilesWithSpheresAndOptionalCoordinateSystem)
{
    // Runs once without a coordinate system and once with one, checking the profile's layout in
    // both.
    for (const std::string crs : {"", "EPSG:4547"}) {
        TempFolder temp;
        testdata::OsgbTileSetOptions options;
        options.folder = temp.path;
        // depth 0 writes only the three root files. The profile must list them in the order x 0,
        // then x 1, then y 1 at x 0.
        options.folderCount = 3;
        options.depth = 0;
        options.largeTile = false;
        options.coordinateSystem = crs;
        options.position[0] = 500000.0;
        options.position[1] = 4400000.0;
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(set.profilePath.c_str()));
        pugi::xml_node root = document.child("DravelinCache");
        ASSERT_TRUE(root);
        // The X position 500000.0 must be written with fifteen digits after the point.
        EXPECT_STREQ(root.child("qrl:Position").child_value("qrl:X"), "500000.000000000000000");
        std::vector<std::string> names;
        for (pugi::xml_node files : root.child("qrl:OSGFiles").children("qrl:Files")) {
            names.push_back(files.child_value("qrl:FileName"));
            // Each root's sphere radius must lie strictly between half the tile size and the whole
            // tile size. The file it names must exist relative to the output folder.
            const double radius = files.child("qrl:BoundingSphere").child("qrl:Radius").text().as_double();
            EXPECT_GT(radius, options.tileSize / 2);
            EXPECT_LT(radius, options.tileSize);
            EXPECT_TRUE(fs::exists(temp.path + "/" + names.back()));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Data/Tile_+000_+000/Tile_+000_+000.osgb",
                                                   "Data/Tile_+001_+000/Tile_+001_+000.osgb",
                                                   "Data/Tile_+000_+001/Tile_+000_+001.osgb"}));
        // The coordinate system follows the file list, where the profile readers look for it.
        pugi::xml_node last = root.last_child();
        // With no coordinate system the file list is the last element; otherwise the last
        // element's text is the coordinate system string itself.
        if (crs.empty())
            EXPECT_STREQ(last.name(), "qrl:OSGFiles");
        else
            EXPECT_STREQ(last.child_value(), "EPSG:4547");
    }
}

// tilesPerSide 4 gives levels 0 to 2 with 1 + 4 + 16 = 21 tiles. Names carry level, y and x, and
// level-1 tiles are indexed in finest-tile units, hence the 0 and 2 in tile_1_0_2 and tile_1_2_2.
TEST(ObjTileSet, WritesQuadtreeTilesAndMetadata)
{
    TempFolder temp;
    testdata::ObjTileSetOptions options;
    options.folder = temp.path;
    options.tilesPerSide = 4;
    testdata::ObjTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    EXPECT_EQ(set.tiles.size(), 1u + 4u + 16u);
    for (const char* name : {"tile_0_0_0_tex.obj", "tile_1_0_2_tex.obj", "tile_1_2_2_tex.obj", "tile_2_3_1_tex.obj"})
        EXPECT_TRUE(fs::exists(temp.path + "/" + name)) << name;

    std::ifstream file(set.metadataPath);
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document metadata;
    ASSERT_FALSE(metadata.Parse(text.str().c_str()).HasParseError());
    // The metadata must hold the UTM zone S 50, the y translation 4400000 at row 1, column 3 of
    // model_transform, and tile[0] equal to tilesPerSide.
    EXPECT_STREQ(metadata["utm_zone"]["latitude_zone"].GetString(), "S");
    EXPECT_EQ(metadata["utm_zone"]["longitude_zone"].GetInt(), 50);
    EXPECT_DOUBLE_EQ(metadata["model_transform"][1][3].GetDouble(), 4400000.0);
    EXPECT_EQ(metadata["tile"][0].GetInt(), 4);

    // Tile tile_1_2_0 (level 1, y 2, x 0) covers two finest tiles per side from x 0, y 100.
    osg::ref_ptr<osgDB::Options> noRotation = new osgDB::Options("noRotation");
    osg::ref_ptr<osg::Node> tile = osgDB::readNodeFile(temp.path + "/tile_1_2_0_tex.obj", noRotation.get());
    ASSERT_TRUE(tile.valid());
    const osg::BoundingSphere sphere = tile->getBound();
    EXPECT_NEAR(sphere.center().x(), 50.0, 1.0);
    EXPECT_NEAR(sphere.center().y(), 150.0, 1.0);

    // The writer rejects three tiles per side and returns false.
    options.tilesPerSide = 3;
    EXPECT_FALSE(testdata::WriteObjTileSet(options, set, error));
}

TEST(ObjTileSet, SingleTileSetHasTheLevelOneTileAndNoZoneWhenAsked)
{
    TempFolder temp;
    testdata::ObjTileSetOptions options;
    options.folder = temp.path;
    // With one tile per side, both the level 0 tile and a level 1 tile at 0, 0 are written.
    // Clearing latitudeZone leaves out the whole utm_zone entry.
    options.tilesPerSide = 1;
    options.latitudeZone.clear();
    testdata::ObjTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    EXPECT_TRUE(fs::exists(temp.path + "/tile_0_0_0_tex.obj"));
    EXPECT_TRUE(fs::exists(temp.path + "/tile_1_0_0_tex.obj"));
    std::ifstream file(set.metadataPath);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find("utm_zone"), std::string::npos);
}

} // namespace
