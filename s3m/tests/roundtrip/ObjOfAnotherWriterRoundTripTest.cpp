// An OBJ tile set made by another program (the scene-graph library's OBJ
// writer, from OSGB files with JPEG textures) on the OBJ road and on to 3D
// Tiles: every S3MB tile holds its children's source triangles, every vertex
// lands where PROJ puts its source, the textures keep the source's pixels, every
// link resolves, and every b3dm of the round trip passes the Khronos validator.
#include "S3MTestSupport.h"
#include "TileBytes.h"

#include <s3m/ObjToS3MB.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/ContainerSummary.h>
#include <testdata/LinkCheck.h>
#include <testdata/ObjTileSet.h>
#include <testdata/TempFolder.h>

#include <osg/Image>
#include <osg/Texture>
#include <osg/TriangleFunctor>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a scene-graph file draws: its triangles, its vertices with their
// transforms applied, and its texture images, each once.
struct SourceSurface
{
    // Summed over every geometry of the file through CountTriangles.
    size_t triangles = 0;
    std::vector<std::array<double, 3>> vertices;
    std::vector<osg::ref_ptr<osg::Image>> images;
};

// Called by osg::TriangleFunctor once per triangle it breaks out of strips, fans and other
// primitives; `count` must point at a counter before the functor is used.
struct CountTriangles
{
    size_t* count = nullptr;
    void operator()(const osg::Vec3&, const osg::Vec3&, const osg::Vec3&) { ++*count; }
};

// The vertices come from s3mtest::SceneVertices, while the triangles and images come from this
// function's own traversal of a fresh read of the same file.
SourceSurface ReadSource(const std::string& path)
{
    SourceSurface surface;
    surface.vertices = s3mtest::SceneVertices(path);
    struct Visitor : osg::NodeVisitor
    {
        explicit Visitor(SourceSurface& s) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), surface(s) {}
        void apply(osg::Geometry& geometry) override
        {
            // `count` points into `surface`, so every geometry adds to one total.
            osg::TriangleFunctor<CountTriangles> count;
            count.count = &surface.triangles;
            geometry.accept(count);
            // Only texture unit 0 is looked at, and images are kept once by pointer, so an image
            // shared by several geometries of one file is listed once.
            if (osg::StateSet* state = geometry.getStateSet())
                if (auto* texture =
                        dynamic_cast<osg::Texture*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE)))
                    if (texture->getImage(0) && seen.insert(texture->getImage(0)).second)
                        surface.images.push_back(texture->getImage(0));
        }
        SourceSurface& surface;
        std::set<const osg::Image*> seen;
    } visitor(surface);
    osg::ref_ptr<osg::Node> scene = osgDB::readNodeFile(path);
    // An unreadable file adds a non-fatal failure and leaves triangles and images empty, while the
    // vertices from SceneVertices stay.
    EXPECT_TRUE(scene) << path;
    if (scene)
        scene->accept(visitor);
    return surface;
}

// An image file held in memory, decoded by the scene-graph library.
osg::ref_ptr<osg::Image> DecodeImage(const std::vector<unsigned char>& bytes)
{
    // The bytes are always handed to the JPEG reader: the result is null when no such plugin is
    // registered or the bytes do not decode, and the caller asserts on that.
    osgDB::ReaderWriter* jpeg = osgDB::Registry::instance()->getReaderWriterForExtension("jpg");
    if (!jpeg)
        return nullptr;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return jpeg->readImage(in).takeImage();
}

// The mean difference of two RGB images' bytes; 256 when their sizes or
// layouts differ.
double MeanDifference(const osg::Image& a, const osg::Image& b)
{
    // 256 lies above any mean of byte differences, which is at most 255, so mismatched images
    // never pass a threshold.
    if (a.s() != b.s() || a.t() != b.t() || a.getPixelFormat() != GL_RGB || b.getPixelFormat() != GL_RGB ||
        a.getTotalSizeInBytes() != b.getTotalSizeInBytes())
        return 256;
    double sum = 0;
    const unsigned size = a.getTotalSizeInBytes();
    for (unsigned i = 0; i < size; ++i)
        sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
    // For an 8 x 8 RGB texture the sum runs over 192 bytes and is divided by 192.
    return sum / size;
}

// The largest distance from a point of `from` to its nearest point of `to`.
double FarthestMetresFromNearest(const std::vector<s3mtest::Geo>& from, const std::vector<s3mtest::Geo>& to)
{
    // An empty `from` gives 0, and an empty `to` gives 1e300.
    double worst = 0;
    for (const s3mtest::Geo& p : from) {
        double nearest = 1e300;
        for (const s3mtest::Geo& q : to)
            nearest = std::min(nearest, s3mtest::Metres(p, q));
        worst = std::max(worst, nearest);
    }
    return worst;
}

TEST(ObjOfAnotherWriterRoundTrip, ConvertsWithItsSourcesTrianglesPositionsAndPixelsAndValidates)
{
    testdata::TempFolder temp;
    testdata::ObjTileSetOptions options;
    options.folder = temp.path + "/obj";
    options.tilesPerSide = 4;
    options.trianglesPerTile = 32;
    options.textureSize = 8;
    testdata::ObjTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteObjTileSetFromOsgb(options, set, error)) << error;
    // Pairs `set.tiles` and `set.sources` by index, keyed by the tile file's stem, which the loop
    // below looks up by tile title.
    std::map<std::string, std::string> sourceOf;
    for (size_t i = 0; i < set.tiles.size(); ++i)
        sourceOf[fs::path(set.tiles[i]).stem().string()] = set.sources[i];

    const std::string output = temp.path + "/s3mb";
    ObjToS3MB converter;
    converter.SetMetadataPath(NerqUnicodeString().FromStd(set.metadataPath));
    converter.SetOutputPath(NerqUnicodeString().FromStd(output));
    const ConversionResult cache = converter.Run();
    ASSERT_TRUE(cache.ok) << (cache.failures.empty() ? "" : cache.failures.front());
    const testdata::LinkReport cacheLinks = testdata::CheckLinks(output, cache.profilePath);
    EXPECT_TRUE(cacheLinks.Clean()) << cacheLinks.Describe();
    // The count of five matches the two levels checked below: one level-0 tile and four level-1
    // tiles.
    EXPECT_EQ(cacheLinks.ReachedWithExtension(".s3mb"), 5u) << "the root and the four tiles of level 1";

    // The OBJ set's coordinates are read in this system, and its origin, made geographic, is the
    // local frame in which the cache's vertices are read.
    const char* crs = "EPSG:32650";
    const s3mtest::Geo origin =
        s3mtest::ProjInverse(crs, {{options.origin[0], options.origin[1], options.origin[2]}}).front();
    // Each written tile holds the tiles of the level below it within its area.
    for (int level = 0; level < 2; ++level) {
        // At level 0, step 4 and half 2 give one tile whose children sit at offsets 0 and 2. At
        // level 1, step 2 and half 1 give four tiles whose children sit at offsets 0 and 1.
        const int step = options.tilesPerSide >> level, half = step / 2;
        for (int x = 0; x < options.tilesPerSide; x += step)
            for (int y = 0; y < options.tilesPerSide; y += step) {
                const std::string title = testdata::ObjTileTitle(level, x, y);
                SCOPED_TRACE(title);
                size_t triangles = 0;
                std::vector<std::array<double, 3>> projected;
                std::vector<osg::ref_ptr<osg::Image>> images;
                for (int dx : {0, half})
                    for (int dy : {0, half}) {
                        // `at` throws if a child title has no source file.
                        const SourceSurface source = ReadSource(sourceOf.at(testdata::ObjTileTitle(level + 1, x + dx, y + dy)));
                        triangles += source.triangles;
                        for (const std::array<double, 3>& p : source.vertices)
                            projected.push_back({p[0] + options.origin[0], p[1] + options.origin[1],
                                                 p[2] + options.origin[2]});
                        images.insert(images.end(), source.images.begin(), source.images.end());
                    }
                testdata::ContainerSummary summary;
                ASSERT_TRUE(testdata::ReadContainerSummary(output + "/" + title + ".s3mb", summary, error)) << error;
                ASSERT_EQ(summary.levels.size(), 1u);
                // One patch is expected per child source file.
                EXPECT_EQ(summary.levels[0].patches.size(), 4u);

                std::uint64_t indices = 0;
                for (const auto& skeleton : summary.skeletons)
                    indices += skeleton.indices;
                // The comparison counts three indices per triangle.
                EXPECT_EQ(indices, triangles * 3) << "the triangles of the four source files";

                const std::vector<s3mtest::Geo> expected = s3mtest::ProjInverse(crs, projected);
                std::vector<s3mtest::Geo> converted;
                for (const std::array<double, 3>& v : s3mtest::ModelVertices(summary))
                    converted.push_back(s3mtest::FromLocalFrame(origin, v[0], v[1], v[2]));
                ASSERT_FALSE(converted.empty());
                // Both directions are checked, so a stray vertex and a dropped vertex each fail,
                // at 1 cm.
                EXPECT_LT(FarthestMetresFromNearest(converted, expected), 0.01) << "a vertex lands away from its source";
                EXPECT_LT(FarthestMetresFromNearest(expected, converted), 0.01) << "a source vertex is missing";

                // The OBJ writer encoded the source's pixels anew: a step of some
                // units on average, where two different pictures differ by tens.
                ASSERT_EQ(summary.textures.size(), images.size());
                std::vector<osg::ref_ptr<osg::Image>> decoded;
                for (const auto& texture : summary.textures) {
                    decoded.push_back(DecodeImage(texture.image));
                    ASSERT_TRUE(decoded.back()) << texture.name << " is no JPEG file";
                }
                for (const auto& image : images) {
                    // Starting at 256 means a source image with no same-size RGB texture in the
                    // tile stays at 256 and fails the 8.0 bound.
                    double nearest = 256;
                    for (const auto& ours : decoded)
                        nearest = std::min(nearest, MeanDifference(*image, *ours));
                    EXPECT_LE(nearest, 8.0) << image->getFileName() << " is missing";
                }
            }
    }

    const std::string tiles = temp.path + "/tiles";
    // The second leg reads the S3MB cache's profile and writes 3D Tiles.
    const ConversionResult back =
        ConvertS3MBTo3DTiles(NerqUnicodeString().FromStd(cache.profilePath), NerqUnicodeString().FromStd(tiles));
    ASSERT_TRUE(back.ok) << (back.failures.empty() ? "" : back.failures.front());
    const testdata::LinkReport links = testdata::CheckLinks(tiles, "tileset.json");
    EXPECT_TRUE(links.Clean()) << links.Describe();
    // One b3dm is expected per S3MB tile.
    EXPECT_EQ(links.ReachedWithExtension(".b3dm"), 5u);
    for (const std::string& file : links.reached)
        if (fs::path(file).extension() == ".b3dm") {
            std::string report;
            EXPECT_TRUE(ValidateWithKhronos(tiles + "/" + file, &report)) << file << "\n" << report;
        }
}

} // namespace
