// OBJ tiles: the reader gives the geometry and textures the scene-graph
// library's OBJ reader gives on good tiles, refuses damaged ones with a reason,
// and reads the files a tile names only within the tile set.
#include "TestSupport.h"

#include <base/CLocaleScope.h>
#include <testdata/ObjTileSet.h>
#include <toolkit/KxLogFile.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osg/TriangleIndexFunctor>
#include <osgDB/ReadFile>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace {

// One triangle corner: position, texture coordinate, normal.
using Corner = std::array<double, 8>;
using Triangle = std::array<Corner, 3>;

// The same triangle whichever corner a reader starts it with; the winding stays.
Triangle Canonical(Triangle t)
{
    // min_element compares corners lexicographically, and rotate brings the smallest corner to the
    // front while keeping the cyclic order. For example, (B, A, C) with A smallest becomes (A, C,
    // B): the same winding, and the same array whichever corner a reader started with.
    const auto first = std::min_element(t.begin(), t.end());
    std::rotate(t.begin(), first, t.end());
    return t;
}

// The functor TriangleIndexFunctor calls for each triangle it finds in strips, fans or lists; it
// collects the three vertex indices in a flat list.
struct OsgTriangles {
    std::vector<unsigned> indices;
    void operator()(unsigned a, unsigned b, unsigned c) { indices.insert(indices.end(), {a, b, c}); }
};

// An RGB image's pixels, top row first.
KxTextureData PixelsOf(const osg::Image& image)
{
    // Only GL_RGB images are converted; any other format fails the test and returns empty pixels.
    KxTextureData pixels;
    EXPECT_EQ(image.getPixelFormat(), GLenum(GL_RGB));
    if (image.getPixelFormat() != GL_RGB)
        return pixels;
    pixels.m_nWidth = unsigned(image.s());
    pixels.m_nHeight = unsigned(image.t());
    pixels.m_enFormat = PF_RGB8;
    // The image's row 0 is its bottom row, so rows are copied from the last to the first to put
    // the top row first. Copying row by row through data(0, row) skips any padding at the end of a
    // row.
    for (int row = image.t() - 1; row >= 0; --row)
        pixels.m_Pixels.insert(pixels.m_Pixels.end(), image.data(0, row), image.data(0, row) + image.s() * 3);
    return pixels;
}

// The triangles of a scene-graph scene, its transforms applied (texture
// coordinates and normals left 0 where a mesh has none), and the pixels of its
// textures, top row first, each image once.
struct SceneContent {
    std::vector<Triangle> triangles;
    std::vector<KxTextureData> textures;
};

SceneContent ReadScene(osg::Node& scene)
{
    // Visits every child whatever its node mask, so hidden geometry is counted too.
    struct Visitor : osg::NodeVisitor {
        Visitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

        void apply(osg::Geometry& geometry) override
        {
            // The product of the transforms on the path down to this geometry; points multiply it
            // as row vectors.
            const osg::Matrixd world = osg::computeLocalToWorld(getNodePath());
            osg::TriangleIndexFunctor<OsgTriangles> found;
            geometry.accept(found);
            // The vertex array is taken to be a Vec3Array. Texture coordinates and normals are
            // cast with dynamic_cast, so a missing or differently typed array gives null and the
            // zeros used below.
            auto* v = static_cast<const osg::Vec3Array*>(geometry.getVertexArray());
            auto* uv = dynamic_cast<const osg::Vec2Array*>(geometry.getTexCoordArray(0));
            auto* n = dynamic_cast<const osg::Vec3Array*>(geometry.getNormalArray());
            // The condition i + 2 < size never reads past a complete triangle.
            for (size_t i = 0; i + 2 < found.indices.size(); i += 3) {
                Triangle t;
                for (int k = 0; k < 3; ++k) {
                    const unsigned at = found.indices[i + k];
                    const osg::Vec3d p = osg::Vec3d((*v)[at]) * world;
                    const osg::Vec2 tc = uv ? (*uv)[at] : osg::Vec2();
                    // transform3x3 applies only the rotation and scale part of the matrix, without
                    // the translation; the result is not renormalised.
                    const osg::Vec3d nn = n ? osg::Matrixd::transform3x3(osg::Vec3d((*n)[at]), world) : osg::Vec3d();
                    t[k] = {p.x(), p.y(), p.z(), tc.x(), tc.y(), nn.x(), nn.y(), nn.z()};
                }
                content.triangles.push_back(Canonical(t));
            }
            // A texture may sit on the geometry's own state set or on its parent's. The last entry
            // of the node path is the geometry itself, so size - 2 is its parent.
            AddTexture(geometry.getStateSet());
            if (getNodePath().size() > 1)
                AddTexture(getNodePath()[getNodePath().size() - 2]->getStateSet());
        }

        void AddTexture(osg::StateSet* state)
        {
            auto* texture = state ? dynamic_cast<osg::Texture2D*>(
                                        state->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
                                  : nullptr;
            // The seen set stops an image shared by several geometries from being added more than
            // once.
            if (!texture || !texture->getImage() || !seen.insert(texture->getImage()).second)
                return;
            content.textures.push_back(PixelsOf(*texture->getImage()));
        }

        SceneContent content;
        std::set<const osg::Image*> seen;
    } visitor;
    scene.accept(visitor);
    return visitor.content;
}

// What the scene-graph library's OBJ reader makes of a tile.
SceneContent ReadThroughOsg(const std::string& path)
{
    CLocaleScope numbers;
    // noRotation keeps the OBJ plugin from rotating the model, so its coordinates compare directly
    // with ours.
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("noRotation");
    osg::ref_ptr<osg::Node> scene = osgDB::readNodeFile(path, options.get());
    // A failed read is recorded and gives empty content, so the caller's count checks fail as
    // well.
    if (!scene) {
        ADD_FAILURE() << path;
        return SceneContent();
    }
    return ReadScene(*scene);
}

// The triangles of a model read by our reader, and the pixels of its textures.
SceneContent ReadOurs(KxModelNode& node)
{
    // Reads every index as a triangle corner with 3 floats of position, 2 of channel-0 texture
    // coordinate and 3 of normal. The arrays must therefore be present for each indexed vertex.
    SceneContent content;
    for (KxModelGeode* geode : AllGeodes(node))
        for (auto& [name, skeleton] : geode->GetEMapPack().m_mapSkeleton) {
            const KxVertexDataPackage& v = skeleton->GetRenderDataPack().m_VertexDataPackage;
            for (const KxIndexPackage& package : skeleton->GetRenderDataPack().m_arrIndexPackage) {
                // Any index package other than a triangle list fails the test, because the loop
                // below reads it as one.
                EXPECT_EQ(package.m_enOperationType, PT_TRIANGLE_LIST);
                for (size_t i = 0; i + 2 < package.m_Indexes.size(); i += 3) {
                    Triangle t;
                    for (int k = 0; k < 3; ++k) {
                        const size_t at = package.m_Indexes[i + k];
                        t[k] = {v.m_Vertices[at * 3],     v.m_Vertices[at * 3 + 1],     v.m_Vertices[at * 3 + 2],
                                v.m_TexCoords[0][at * 2], v.m_TexCoords[0][at * 2 + 1], v.m_Normals[at * 3],
                                v.m_Normals[at * 3 + 1],  v.m_Normals[at * 3 + 2]};
                    }
                    content.triangles.push_back(Canonical(t));
                }
            }
        }
    KxModelEntityMap<KxModelTexture> textures;
    node.GetMapTextureData(textures);
    for (auto& [name, texture] : textures)
        content.textures.push_back(DecodedPixels(*texture->GetTextureData()));
    return content;
}

// The largest and the mean difference of two images' bytes; 256 when their
// sizes differ.
struct PixelDifference {
    // 256 is greater than any possible byte difference (at most 255), so it marks images that
    // cannot be compared.
    int largest = 256;
    double mean = 256;
};

PixelDifference Difference(const KxTextureData& a, const KxTextureData& b)
{
    PixelDifference d;
    // Images of different sizes, or with no pixels, keep the 256 defaults.
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_Pixels.size() != b.m_Pixels.size() ||
        a.m_Pixels.empty())
        return d;
    d.largest = 0;
    double sum = 0;
    for (size_t i = 0; i < a.m_Pixels.size(); ++i) {
        // For example, bytes 200 and 197 differ by 3.
        const int step = std::abs(int(a.m_Pixels[i]) - int(b.m_Pixels[i]));
        d.largest = std::max(d.largest, step);
        sum += step;
    }
    d.mean = sum / double(a.m_Pixels.size());
    return d;
}

TEST(ObjTile, GivesTheScenegraphReadersGeometryAndTexturesOnGeneratedTiles)
{
    TempFolder temp;
    testdata::ObjTileSetOptions options;
    options.folder = temp.path;
    // A 2 × 2 tile set with 18 triangles per tile.
    options.tilesPerSide = 2;
    options.trianglesPerTile = 18;
    testdata::ObjTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    for (const std::string& tile : set.tiles) {
        SCOPED_TRACE(tile);
        SceneContent expected = ReadThroughOsg(tile);
        std::unique_ptr<KxModelNode> model = ReadModel(tile, 0, &error);
        ASSERT_TRUE(model) << error;
        SceneContent actual = ReadOurs(*model);
        // Sorting the rotated triangles makes the comparison independent of the order in which
        // each reader emits them.
        std::sort(expected.triangles.begin(), expected.triangles.end());
        std::sort(actual.triangles.begin(), actual.triangles.end());
        ASSERT_EQ(actual.triangles.size(), expected.triangles.size());
        ASSERT_EQ(actual.triangles.size(), 18u);
        for (size_t t = 0; t < actual.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 8; ++c)
                    ASSERT_NEAR(actual.triangles[t][k][c], expected.triangles[t][k][c], 1e-4)
                        << "triangle " << t << " corner " << k;
        ASSERT_EQ(actual.textures.size(), 1u);
        ASSERT_EQ(expected.textures.size(), 1u);
        // Two JPEG decoders may round a pixel differently by a step or two.
        EXPECT_LE(Difference(actual.textures[0], expected.textures[0]).largest, 3);
        // The JPEG file arrives in the model as it is.
        KxModelEntityMap<KxModelTexture> textures;
        model->GetMapTextureData(textures);
        // The texture keeps the JPEG encoding of its file instead of being decoded on reading.
        EXPECT_EQ(textures.begin()->second->GetTextureData()->m_enEncoding, IE_JPEG);
    }
}

// A tile set that OpenSceneGraph's OBJ writer made of OSGB files (corners
// "v/vt/" where a mesh has no normals, "v/vt/vn" where it has): every tile holds
// its source file's triangles and the pixels of its textures, which the writer
// wrote anew as JPEG files.
TEST(ObjTile, TilesOfTheScenegraphWriterHoldTheirSourcesTrianglesAndPixels)
{
    TempFolder temp;
    testdata::ObjTileSetOptions options;
    options.folder = temp.path;
    options.tilesPerSide = 2;
    options.trianglesPerTile = 32;
    testdata::ObjTileSet set;
    std::string error;
    // Here the tiles are written by the scene-graph library's OBJ writer from OSGB sources, and
    // sources[i] is the file behind tiles[i].
    ASSERT_TRUE(testdata::WriteObjTileSetFromOsgb(options, set, error)) << error;
    ASSERT_EQ(set.tiles.size(), 5u);
    std::vector<KxTextureData> written;
    // Decodes every JPEG file in the temporary folder's root with the scene-graph library, to
    // serve as reference pixels for the last check.
    for (const auto& entry : std::filesystem::directory_iterator(temp.path))
        if (entry.path().extension() == ".jpg") {
            osg::ref_ptr<osg::Image> image = osgDB::readImageFile(entry.path().string());
            ASSERT_TRUE(image) << entry.path();
            written.push_back(PixelsOf(*image));
        }
    for (size_t i = 0; i < set.tiles.size(); ++i) {
        SCOPED_TRACE(set.tiles[i]);
        std::ifstream file(set.tiles[i]);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Each tile must contain at least one face line of three "v/vt/" corners and one of three
        // "v/vt/vn" corners, so both forms are exercised.
        ASSERT_TRUE(std::regex_search(text, std::regex("\nf( [0-9]+/[0-9]+/){3} \n"))) << "corners v/vt/";
        ASSERT_TRUE(std::regex_search(text, std::regex("\nf( [0-9]+/[0-9]+/[0-9]+){3} \n"))) << "corners v/vt/vn";

        osg::ref_ptr<osg::Node> source = osgDB::readNodeFile(set.sources[i]);
        ASSERT_TRUE(source) << set.sources[i];
        SceneContent expected = ReadScene(*source);
        std::unique_ptr<KxModelNode> model = ReadModel(set.tiles[i], 0, &error);
        ASSERT_TRUE(model) << error;
        SceneContent actual = ReadOurs(*model);
        // Triangles in the order of their positions and texture coordinates;
        // normals where the source has them (meshes without get ours).
        const auto byPlace = [](const Triangle& a, const Triangle& b) {
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 5; ++c)
                    if (a[k][c] != b[k][c])
                        return a[k][c] < b[k][c];
            return false;
        };
        std::sort(expected.triangles.begin(), expected.triangles.end(), byPlace);
        std::sort(actual.triangles.begin(), actual.triangles.end(), byPlace);
        ASSERT_EQ(actual.triangles.size(), expected.triangles.size());
        for (size_t t = 0; t < actual.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const Corner& source = expected.triangles[t][k];
                // ReadScene leaves the normal at 0 for meshes without normals, so an all-zero
                // normal means there is nothing to compare beyond the first five components.
                const bool normal = source[5] != 0 || source[6] != 0 || source[7] != 0;
                for (int c = 0; c < (normal ? 8 : 5); ++c)
                    ASSERT_NEAR(actual.triangles[t][k][c], source[c], 1e-5) << "triangle " << t << " corner " << k;
            }
        // The writer encoded the source's pixels anew: a step of some units on
        // average (two different pictures differ by some tens).
        ASSERT_EQ(actual.textures.size(), expected.textures.size());
        for (const KxTextureData& image : expected.textures) {
            // Every source texture must be close to at least one of ours: a mean difference of at
            // most 8 per byte.
            double nearest = 256;
            for (const KxTextureData& ours : actual.textures)
                nearest = std::min(nearest, Difference(image, ours).mean);
            EXPECT_LE(nearest, 8.0) << "a texture of the source is missing";
        }
        // What the writer wrote arrives as it is: the pixels of one of the
        // JPEG files beside the tiles, as the scene-graph library decodes them.
        for (const KxTextureData& ours : actual.textures) {
            // Every texture of ours must match one written JPEG file within 3 per byte, showing
            // that our reader delivers those files and not the source pixels.
            int nearest = 256;
            for (const KxTextureData& file : written)
                nearest = std::min(nearest, Difference(ours, file).largest);
            EXPECT_LE(nearest, 3) << "a texture differs from every file the writer wrote";
        }
    }
}

// A small tile set in a folder: tiles/ with the tile, its .mtl and texture, and
// shared/ beside it.
struct TileFolder {
    // Layout: temp/set/tiles holds the tile, its .mtl and the textures, and temp/set/shared lies
    // beside it. A red.png and an away.mtl sit in temp, outside the set, and symlinks inside
    // tiles/ point at them.
    TempFolder temp;
    // Initialised after temp because temp is declared first, so temp.path already has its value
    // here.
    std::string tiles = temp.path + "/set/tiles";

    TileFolder()
    {
        std::filesystem::create_directories(tiles);
        std::filesystem::create_directories(temp.path + "/set/shared");
        // A 2 × 2 red PNG, written beside the tile, in shared/, and outside the set.
        QImage image(2, 2, QImage::Format_RGB888);
        image.fill(Qt::red);
        const std::vector<unsigned char> png = ImageFileBytes(image, "PNG");
        for (const std::string& path : {tiles + "/red.png", temp.path + "/set/shared/red.png", temp.path + "/red.png"})
            Write(path, std::string(png.begin(), png.end()));
        // A file with an image name whose content is text.
        Write(tiles + "/text.png", "not an image");
        Write(temp.path + "/away.mtl", "newmtl m\n");
        // These links lie inside tiles/ but lead outside the set, so a check that looks only at
        // the written path would let them through.
        std::filesystem::create_symlink(temp.path + "/red.png", tiles + "/away.png");
        std::filesystem::create_symlink(temp.path + "/away.mtl", tiles + "/away.mtl");
    }

    static void Write(const std::string& path, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of the statement, before any
        // reading.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Writes the tile (and its .mtl when given) and reads it.
    std::unique_ptr<KxModelNode> Read(const std::string& obj, const std::string& mtl, std::string& error) const
    {
        // The tile is always named tile.obj. The .mtl is written only when given, so cases without
        // one find no tile.mtl, which is what the missing-.mtl case needs.
        Write(tiles + "/tile.obj", obj);
        if (!mtl.empty())
            Write(tiles + "/tile.mtl", mtl);
        error.clear();
        return ReadModel(tiles + "/tile.obj", 0, &error);
    }
};

// Four corners of a unit square in the plane z = 0, counterclockwise, with four texture
// coordinates.
const char* const kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";

TEST(ObjTile, DamagedTilesAreRefusedWithAReason)
{
    // A tile that loads tile.mtl, defines the square and selects material m for the faces that
    // follow.
    const std::string textured = std::string("mtllib tile.mtl\n") + kSquare + "usemtl m\n";
    // Each case gives the OBJ text, the .mtl text (empty means no .mtl is written) and a phrase
    // the error must contain. Example: 1e60 fits a double but exceeds a float's range of about
    // 3.4e38, so it is refused as not finite, while 1e99999999999 is refused for its exponent.
    const struct {
        const char* what;
        std::string obj;
        std::string mtl;
        const char* reason;
    } cases[] = {
        {"a face naming a vertex that does not exist", "f 1\n", "", "face 1 has 1 corner"},
        {"a triangle past the vertices", "v 0 0 0\nf 1 2 3\n", "", "face 1 names vertex 3, but the tile has 1"},
        {"a face without a usable index", "v 0 0 0\nf a b c\n", "",
         "face 1 has a corner \"a\" without a usable vertex index"},
        {"a corner without a vertex index", std::string(kSquare) + "f 1/1 /2 3/3\n", "",
         "face 1 has a corner \"/2\" without a usable vertex index"},
        {"a vertex index past 2^32 - 1 that wraps to the last vertex", std::string(kSquare) + "f 1 2 4294967295\n",
         "", "face 1 has a corner \"4294967295\" with an index past 2147483647"},
        {"a texture index of 2^31 that wraps to a negative one", std::string(kSquare) + "f 1/2147483648 2/1 3/1\n",
         "", "face 1 has a corner \"1/2147483648\" with an index past 2147483647"},
        {"a normal index past 2^32 - 1", std::string(kSquare) + "vn 0 0 1\nf 1//1 2//1 3//4294967295\n", "",
         "face 1 has a corner \"3//4294967295\" with an index past 2147483647"},
        {"a negative index past -2^31", std::string(kSquare) + "f 1 2 -2147483649\n", "",
         "with an index past 2147483647"},
        {"an index 0", std::string(kSquare) + "f 1 2/0 3\n", "",
         "face 1 has a corner \"2/0\" with the index 0; indices count from 1"},
        {"a text index", std::string(kSquare) + "f 1/1 2/x 3/3\n", "",
         "face 1 has a corner \"2/x\" that is none of v, v/vt, v//vn and v/vt/vn"},
        {"a number with text after it", std::string(kSquare) + "f 1 2a 3\n", "",
         "face 1 has a corner \"2a\" without a usable vertex index"},
        {"a fourth index", std::string(kSquare) + "vn 0 0 1\nf 1/1/1/1 2/2/1 3/3/1\n", "",
         "face 1 has a corner \"1/1/1/1\" that is none of"},
        {"a vertex coordinate nan", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n", "",
         "vertex 2 holds \"nan\", which is not a finite number"},
        {"a vertex coordinate inf", "v 0 0 0\nv 1 0 0\nv 0 1 -inf\nf 1 2 3\n", "",
         "vertex 3 holds \"-inf\", which is not a finite number"},
        {"a vertex coordinate of text", "v abc 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "",
         "vertex 1 holds \"abc\", which is not a number"},
        {"a coordinate with text after it", "v 0 0 0\nv 1.5x 0 0\nv 0 1 0\nf 1 2 3\n", "",
         "vertex 2 holds \"1.5x\", which is not a number"},
        {"a vertex missing a coordinate", "v 0 0 0\nv 1 0\nv 0 1 0\nf 1 2 3\n", "",
         "vertex 2 holds 2 numbers; it needs 3"},
        {"a texture coordinate inf", std::string(kSquare) + "vt 0.5 INF\nf 1/1 2/2 3/5\n", "",
         "texture coordinate 5 holds \"INF\", which is not a finite number"},
        {"a texture coordinate without numbers", "vt \n" + std::string(kSquare) + "f 1/1 2/2 3/3\n", "",
         "texture coordinate 1 holds 0 numbers; it needs 1"},
        {"a texture coordinate of text", "vt abc 0\n" + std::string(kSquare) + "f 1/1 2/2 3/3\n", "",
         "texture coordinate 1 holds \"abc\", which is not a number"},
        {"a normal nan", std::string(kSquare) + "vn 0 NaN 1\nf 1//1 2//1 3//1\n", "",
         "normal 1 holds \"NaN\", which is not a finite number"},
        {"a normal of text", std::string(kSquare) + "vn 0 0 up\nf 1//1 2//1 3//1\n", "",
         "normal 1 holds \"up\", which is not a number"},
        {"a face of two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "", "face 1 has 2 corners"},
        {"counting back past the first vertex", "v 0 0 0\nv 1 0 0\nf -1 -2 -3\n", "",
         "has an index counting back past the first one written"},
        {"a texture coordinate past the end", std::string(kSquare) + "f 1/1 2/2 3/9\n", "",
         "names texture coordinate 9, but the tile has 4"},
        {"a normal past the end", std::string(kSquare) + "vn 0 0 1\nf 1//1 2//1 3//2\n", "",
         "names normal 2, but the tile has 1"},
        {"a coordinate too large for a float", "v 1e60 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "",
         "a vertex holds a number that is not finite"},
        {"an exponent past int", "v 1e99999999999 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", "an exponent"},
        {"an exponent past int in a normal", std::string(kSquare) + "vn 0 0 1e99999999999\nf 1//1 2//1 3//1\n", "",
         "an exponent"},
        {"an exponent past int after a byte-order mark", "\xEF\xBB\xBF" "v 1e99999999999 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         "", "an exponent"},
        {"no faces", kSquare, "", "the tile holds no faces"},
        {"an empty file", "", "", "the tile holds no faces"},
        {"a material no .mtl defines", std::string(kSquare) + "usemtl nowhere\nf 1 2 3\n", "",
         "face 1 uses the material \"nowhere\", which no .mtl of the tile defines"},
        {"a missing .mtl", "mtllib gone.mtl\n" + std::string(kSquare) + "f 1 2 3\n", "", "gone.mtl cannot be read"},
        {"a missing texture", textured + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd gone.png\n",
         "the texture of the material \"m\""},
        {"a texture that is no image", textured + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd text.png\n",
         "\"text.png\" is no image"},
        {"a texture outside the tile set", textured + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd ../../red.png\n",
         "\"../../red.png\" lies outside the tile set's folder"},
        {"a texture linking out of the tile set", textured + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd away.png\n",
         "\"away.png\" lies outside the tile set's folder"},
        {"a .mtl linking out of the tile set", "mtllib away.mtl\n" + std::string(kSquare) + "f 1 2 3\n", "",
         "\"away.mtl\" lies outside the tile set's folder"},
        {"a texture that is a folder", textured + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd ../shared\n",
         "shared is no regular file"},
        {"a texture in a sibling of the tile set", textured + "f 1/1 2/2 3/3\n",
         "newmtl m\nmap_Kd ../../set2/red.png\n", "lies outside"},
        {"a .mtl outside the tile set", "mtllib ../../x.mtl\n" + std::string(kSquare) + "f 1 2 3\n", "",
         "\"../../x.mtl\" lies outside"},
        {"an absolute texture path outside the tile set", textured + "f 1/1 2/2 3/3\n",
         "newmtl m\nmap_Kd /etc/hostname\n", "lies outside"},
        {"a material colour too large for a float", textured + "f 1/1 2/2 3/3\n", "newmtl m\nKd 1e60 1 1\n",
         "the material \"m\" holds a number that is not finite"},
    };
    // A fresh folder for each case, so no case sees another's tile.mtl.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TileFolder folder;
        std::string error;
        EXPECT_FALSE(folder.Read(c.obj, c.mtl, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The message must name the tile file, so the user knows which tile was refused.
        EXPECT_NE(error.find("tile.obj"), std::string::npos) << error;
        // The user finds the refusal in the log too.
        std::ifstream log(std::filesystem::u8path(KxLogFile::GetLogPath().ToStd()));
        const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // The whole message must also appear in the log file.
        EXPECT_NE(logged.find(error), std::string::npos) << error;
    }
}

// One entry per face corner, in index order (not per vertex), plus the number of textures the
// model holds.
struct ReadTriangles {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> uvs;
    size_t textures = 0;
};

// Positions and normals are read for each index. Texture coordinates are added only when channel 0
// holds any, so a tile without them gives an empty uvs list.
ReadTriangles Corners(KxModelNode& node)
{
    ReadTriangles out;
    for (KxModelGeode* geode : AllGeodes(node))
        for (auto& [name, skeleton] : geode->GetEMapPack().m_mapSkeleton) {
            const KxVertexDataPackage& v = skeleton->GetRenderDataPack().m_VertexDataPackage;
            for (const KxIndexPackage& package : skeleton->GetRenderDataPack().m_arrIndexPackage)
                for (unsigned at : package.m_Indexes) {
                    out.positions.push_back({v.m_Vertices[at * 3], v.m_Vertices[at * 3 + 1], v.m_Vertices[at * 3 + 2]});
                    out.normals.push_back({v.m_Normals[at * 3], v.m_Normals[at * 3 + 1], v.m_Normals[at * 3 + 2]});
                    if (!v.m_TexCoords[0].empty())
                        out.uvs.push_back({v.m_TexCoords[0][at * 2], v.m_TexCoords[0][at * 2 + 1]});
                }
        }
    KxModelEntityMap<KxModelTexture> textures;
    node.GetMapTextureData(textures);
    // The count of entries in the model's texture map; two materials naming one image count once.
    out.textures = textures.size();
    return out;
}

// Tiles as writers make them that are read as meant: polygons as fans,
// indices counting back or forward, textures in a shared folder beside the
// tiles, Windows separators, no normals, no materials at all.
TEST(ObjTile, WellFormedVariantsAreReadAsMeant)
{
    using P = std::array<float, 3>;
    const std::string material = std::string("mtllib tile.mtl\n") + kSquare + "usemtl m\n";
    // Each case lists the expected positions corner by corner and the expected number of textures.
    // The fans show the order: 1 2 3 4 gives (1, 2, 3) and (1, 3, 4), and 1 2 3 5 4 gives (1, 2,
    // 3), (1, 3, 5) and (1, 5, 4).
    const struct {
        const char* what;
        std::string obj;
        std::string mtl;
        std::vector<P> positions;
        size_t textures;
    } cases[] = {
        {"a quad becomes two triangles", std::string(kSquare) + "f 1 2 3 4\n", "",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0},
        {"a pentagon becomes a fan", std::string(kSquare) + "v 0.5 2 0\nf 1 2 3 5 4\n", "",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0.5f, 2, 0}, {0, 0, 0}, {0.5f, 2, 0}, {0, 1, 0}},
         0},
        {"negative indices count back", std::string(kSquare) + "f -4 -3 -2\n", "",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0},
        {"a face may name vertices written after it", "v 0 0 0\nf 1 2 3\nv 1 0 0\nv 1 1 0\n", "",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0},
        {"a texture beside the tile", material + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd red.png\n",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1},
        {"a texture in a shared folder beside the tiles", material + "f 1/1 2/2 3/3\n",
         "newmtl m\nmap_Kd ../shared/red.png\n", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1},
        {"a path through a folder and back", material + "f 1/1 2/2 3/3\n",
         "newmtl m\nmap_Kd tex/../../shared/red.png\n", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1},
        {"Windows separators", material + "f 1/1 2/2 3/3\n", "newmtl m\nmap_Kd ..\\shared\\red.png\n",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1},
        {"a byte-order mark before the first line", "\xEF\xBB\xBF" + std::string(kSquare) + "f 1 2 3\n", "",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0},
        {"a byte-order mark before the first line of the .mtl", material + "f 1/1 2/2 3/3\n",
         "\xEF\xBB\xBF" "newmtl m\nmap_Kd red.png\n", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1},
        {"digits after an e in a comment", "# scan e20240101123456\n" + std::string(kSquare) + "# e12345678901\nf 1 2 3\n",
         "", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0},
        {"digits after an e in a material name",
         std::string("mtllib tile.mtl\n") + kSquare + "usemtl photo_e12345678901\nf 1/1 2/2 3/3\n",
         "newmtl photo_e12345678901\nmap_Kd red.png\n", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1},
        {"two materials sharing one texture", material + "f 1/1 2/2 3/3\nusemtl n\nf 1/1 3/3 4/4\n",
         "newmtl m\nmap_Kd red.png\nnewmtl n\nmap_Kd red.png\n",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1},
    };
    // A fresh folder for each case, so a .mtl from one case cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TileFolder folder;
        std::string error;
        std::unique_ptr<KxModelNode> model = folder.Read(c.obj, c.mtl, error);
        ASSERT_TRUE(model) << error;
        // A single tile gives exactly one data patch, named after the tile file.
        ASSERT_EQ(model->GetDataPatcheCount(0), 1);
        EXPECT_EQ(model->GetDataPatches(0)[0]->GetFileName().ToStd(), "tile.obj");
        const ReadTriangles read = Corners(*model);
        EXPECT_EQ(read.positions, c.positions);
        EXPECT_EQ(read.textures, c.textures);
        // Faces without normals get the normals of the surface: up for these flat ones.
        for (const P& n : read.normals)
            EXPECT_EQ(n, (P{0, 0, 1}));
    }
}

// A corner as written, 1-based, 0 where it names none.
struct WrittenCorner {
    // Indices as written in the face, with negatives already resolved to their 1-based forward
    // value, and 0 for a part the corner leaves out.
    int v, vt, vn;
};

// Every corner form, as writers write them, gets exactly the position, texture
// coordinate and normal it names; with and without normals in the tile.
// (OpenSceneGraph's OBJ writer ends each corner of a tile without normals
// with a slash: "f 1/1/ 2/2/ 3/3/ ".)
TEST(ObjTile, EveryCornerFormGetsTheIndicesItWrites)
{
    using P = std::array<float, 3>;
    using T = std::array<float, 2>;
    // The expected values behind each 1-based index of the vertices string below.
    const P positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const T uvs[] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    const P normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    const std::string vertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nvt 0.7 0.8\n";
    const std::string withNormals = "vn 1 0 0\nvn 0 1 0\nvn 0 0 -1\n";
    // Each case pairs a face line with the indices its corners must resolve to. For example, with
    // 4 vertices and 4 texture coordinates, "-4/-1/" resolves to vertex 1 and texture coordinate
    // 4.
    const struct {
        const char* face;
        std::vector<WrittenCorner> corners;
    } cases[] = {
        {"f 1 2 3\n", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"f 2/3 3/4 4/1\n", {{2, 3, 0}, {3, 4, 0}, {4, 1, 0}}},
        {"f 1//3 2//1 3//2\n", {{1, 0, 3}, {2, 0, 1}, {3, 0, 2}}},
        {"f 1/4/2 2/3/3 3/2/1\n", {{1, 4, 2}, {2, 3, 3}, {3, 2, 1}}},
        {"f 1/ 2/ 3/\n", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"f 1/1/ 2/2/ 3/3/ \n", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}},
        {"f 2/4/ 3/1/ 4/2/\n", {{2, 4, 0}, {3, 1, 0}, {4, 2, 0}}},
        {"f 1// 2// 3//\n", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"f 1//2/ 2//3/ 3//1/\n", {{1, 0, 2}, {2, 0, 3}, {3, 0, 1}}},
        {"f 1/2/3/ 2/3/1/ 3/4/2/\n", {{1, 2, 3}, {2, 3, 1}, {3, 4, 2}}},
        {"f -4/-1/ -3/-2/ -2/-3/\n", {{1, 4, 0}, {2, 3, 0}, {3, 2, 0}}},
        {"f -4/-1/-3 -3/-2/-2 -2/-3/-1\n", {{1, 4, 1}, {2, 3, 2}, {3, 2, 3}}},
        {"f 1 2/1 3//2\n", {{1, 0, 0}, {2, 1, 0}, {3, 0, 2}}},
        {"f\t1/1/\t2/2/\t 3/3/\r\n", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}},
        {"f 1/1/ 2/2/ 3/3/\r", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}},
        {"f 1/1/ 2/2/ 3/3/", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}},
        {"f +1/+1/ 2/2/ 3/3/\n", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}},
    };
    for (const auto& c : cases) {
        // A face that names normals needs vn lines, so it is tested only with them.
        const bool namesNormals =
            std::any_of(c.corners.begin(), c.corners.end(), [](const WrittenCorner& w) { return w.vn != 0; });
        const bool namesUvs =
            std::any_of(c.corners.begin(), c.corners.end(), [](const WrittenCorner& w) { return w.vt != 0; });
        // Every face is read once with the three vn lines and once without them, except faces that
        // name normals, which are read only with them.
        for (const std::string& normalLines : {withNormals, std::string()}) {
            if (namesNormals && normalLines.empty())
                continue;
            SCOPED_TRACE(std::string(c.face) + (normalLines.empty() ? " without normals" : " with normals"));
            TileFolder folder;
            std::string error;
            std::unique_ptr<KxModelNode> model = folder.Read(vertices + normalLines + c.face, "", error);
            ASSERT_TRUE(model) << error;
            const ReadTriangles read = Corners(*model);
            ASSERT_EQ(read.positions.size(), c.corners.size());
            // A face that names no texture coordinate yields an empty uvs list; a face that names
            // one for some corners gives every corner an entry.
            ASSERT_EQ(read.uvs.size(), namesUvs ? c.corners.size() : 0u);
            for (size_t k = 0; k < c.corners.size(); ++k) {
                const WrittenCorner& w = c.corners[k];
                EXPECT_EQ(read.positions[k], positions[w.v - 1]) << "corner " << k;
                if (namesUvs)
                    EXPECT_EQ(read.uvs[k], w.vt ? uvs[w.vt - 1] : (T{0, 0})) << "corner " << k;
                // A corner without a normal gets the surface's: up for this flat face.
                EXPECT_EQ(read.normals[k], w.vn ? normals[w.vn - 1] : (P{0, 0, 1})) << "corner " << k;
            }
        }
    }
}

// Numbers are read with a dot whatever locale the program runs under.
TEST(ObjTile, NumbersIgnoreTheLocale)
{
    // Both locales write decimals with a comma. setlocale returns null when a locale is not
    // installed, and if neither is, the test still runs under the current locale.
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!locale)
        locale = std::setlocale(LC_ALL, "fr_FR.UTF-8");
    TileFolder folder;
    std::string error;
    std::unique_ptr<KxModelNode> model = folder.Read("v 0.5 0 0\nv 1.25 0 0\nv 0 1.5 0\nf 1 2 3\n", "", error);
    // The locale is restored before the assertions, so a failing ASSERT cannot leave a comma
    // locale set for later tests.
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(model) << error;
    // 0.5, 1.25 and 1.5 are exact in float, so exact equality is a fair comparison.
    const std::vector<std::array<float, 3>> expected = {{0.5f, 0, 0}, {1.25f, 0, 0}, {0, 1.5f, 0}};
    EXPECT_EQ(Corners(*model).positions, expected);
}

} // namespace
