// Content as other tools write it, through the whole conversion with NEU:
// every vertex and point lands where its source puts it (worked out here by
// hand and by PROJ, not by the converter's code), colours and alpha survive,
// and content that is not converted fails by name with its reason.
#include "ContentFixtures.h"
#include "GLTFRoadSupport.h"
#include "OutputChecks.h"
#include "TilesetFixtures.h"

#include <s3m/S3MBTool.h>

#include <fileparser/KxImageOperator.h>
#include <stream/KxFile.h>
#include <testdata/AnsweredFifo.h>
#include <testdata/ContainerSummary.h>
#include <testdata/LinkCheck.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using outputchecks::U;
using testdata::Bytes;
using tilesetfixture::Children;
using tilesetfixture::Tile;
using tilesetfixture::Tileset;
using tilesetfixture::WriteFile;

using namespace contentfixture;

class TilesetContentTest : public ::testing::Test
{
protected:
    testdata::TempFolder temp;
    NerqPoint3D insert = gltfroad::GeodeticByProj(kPlace.data());

    std::string In(const std::string& name) const { return temp.path + "/in/" + name; }
    std::string Out(const std::string& name = std::string()) const { return temp.path + "/out/" + name; }

    ConversionResult Convert(const std::string& tileset, bool neu = true)
    {
        WriteFile(In("tileset.json"), tileset);
        S3MBTool tool;
        return tool.ConvertTilesetToS3M(U(In("tileset.json")), U(Out()), insert, neu, false);
    }

    // Where an Earth-centred point must land in the output's local frame:
    // east, north and up from the insert position, which is kPlace.
    KxVector3d Expected(const Ecef& ecef) const
    {
        return gltfroad::Enu(insert, KxVector3d(ecef[0] - kPlace[0], ecef[1] - kPlace[1], ecef[2] - kPlace[2]));
    }

    // Every output position has its expected place within 1 cm, one for one.
    void ExpectPlaced(const std::vector<KxVector3d>& got, const std::vector<Ecef>& sources) const
    {
        ASSERT_EQ(got.size(), sources.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const KxVector3d want = Expected(sources[i]);
            EXPECT_LT((got[i] - want).Length(), 0.01) << "vertex " << i << " at " << got[i].x << ", " << got[i].y
                                                      << ", " << got[i].z << "; wanted " << want.x << ", " << want.y
                                                      << ", " << want.z;
        }
    }

    // Every link from the profile reaches a written file, and every written
    // tile file is reached: `files` of them.
    void ExpectLinked(const ConversionResult& r, std::size_t files) const
    {
        const testdata::LinkReport links = testdata::CheckLinks(Out(), r.profilePath);
        EXPECT_TRUE(links.Clean()) << links.Describe();
        EXPECT_EQ(links.ReachedWithExtension(".s3mb"), files);
    }

    static std::string Lines(const ConversionResult& r)
    {
        std::string all;
        for (const std::string& line : r.failures)
            all += line + "\n";
        return all;
    }
};

TEST_F(TilesetContentTest, RtcCentresAndUpAxesPlaceModels)
{
    const std::vector<float> corners = {1, 2, 3, 4, 0, 0, 0, 5, 0};
    const std::string rtc = RtcJson(kPlace);
    const std::string root = MovedTo(kPlace);
    struct Case
    {
        const char* name;
        Bytes b3dm;
        std::string tilesetMembers, rootMembers;
        std::vector<Ecef> sources;
    } cases[] = {
        {"RTC_CENTER of the feature table", TriangleAsset(corners, "", "{\"RTC_CENTER\":" + rtc + "}"), "", "",
         {FromYUp(kPlace, 1, 2, 3), FromYUp(kPlace, 4, 0, 0), FromYUp(kPlace, 0, 5, 0)}},
        {"CESIUM_RTC of glTF 2.0, required", TriangleAsset(corners, CesiumRtc(kPlace)),
         "", "", {FromYUp(kPlace, 1, 2, 3), FromYUp(kPlace, 4, 0, 0), FromYUp(kPlace, 0, 5, 0)}},
        {"gltfUpAxis Z", TriangleAsset(corners), "\"asset\":{\"version\":\"1.0\",\"gltfUpAxis\":\"Z\"}", root,
         {Add(kPlace, {1, 2, 3}), Add(kPlace, {4, 0, 0}), Add(kPlace, {0, 5, 0})}},
        // X up: glTF's x is up, its y stays, its z points back along x.
        {"gltfUpAxis X", TriangleAsset(corners), "\"asset\":{\"version\":\"1.0\",\"gltfUpAxis\":\"X\"}", root,
         {Add(kPlace, {-3, 2, 1}), Add(kPlace, {0, 0, 4}), Add(kPlace, {0, 5, 0})}},
        {"gltfUpAxis Y", TriangleAsset(corners), "\"asset\":{\"version\":\"1.0\",\"gltfUpAxis\":\"Y\"}", root,
         {FromYUp(kPlace, 1, 2, 3), FromYUp(kPlace, 4, 0, 0), FromYUp(kPlace, 0, 5, 0)}},
        // Early writers' headers, told apart by their own fields even with a
        // batch table between the header and the glb.
        {"legacy 20-byte header with a batch table",
         testdata::WrapLegacyB3dm(20, TriangleGlb(corners, CesiumRtc(kPlace)), 1, "{\"name\":[\"wall\"]}"), "", "",
         {FromYUp(kPlace, 1, 2, 3), FromYUp(kPlace, 4, 0, 0), FromYUp(kPlace, 0, 5, 0)}},
        {"legacy 24-byte header with a batch table",
         testdata::WrapLegacyB3dm(24, TriangleGlb(corners, CesiumRtc(kPlace)), 1, "{\"height\":{\"byteOffset\":0}}",
                                  testdata::FloatBytes({12.5f})),
         "", "", {FromYUp(kPlace, 1, 2, 3), FromYUp(kPlace, 4, 0, 0), FromYUp(kPlace, 0, 5, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.path);
        WriteFile(In("m.b3dm"), c.b3dm);
        std::string tileset = Tileset(Tile("m.b3dm", c.rootMembers));
        if (!c.tilesetMembers.empty())
            tileset = "{" + c.tilesetMembers + "," + tileset.substr(tileset.find("\"geometricError\""));
        const ConversionResult r = Convert(tileset);
        ASSERT_TRUE(r.ok) << Lines(r);
        ExpectPlaced(outputchecks::ReadModel(Out("m.s3mb")).positions, c.sources);
        // The container's own reading agrees.
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(Out("m.s3mb"), summary, error)) << error;
        ASSERT_EQ(summary.skeletons.size(), 1u);
        const testdata::ContainerSummary::Skeleton& skeleton = summary.skeletons[0];
        ASSERT_EQ(skeleton.dimension, 3);
        std::vector<KxVector3d> stored;
        for (std::size_t v = 0; v + 2 < skeleton.positions.size(); v += 3)
            stored.emplace_back(skeleton.positions[v], skeleton.positions[v + 1], skeleton.positions[v + 2]);
        ExpectPlaced(stored, c.sources);
    }
}

// The materials of every skeleton of a written file, read back by the
// program's S3MB reader: diffuse colour and transparency, in skeleton order.
std::vector<KxPass> WrittenPasses(const std::string& path)
{
    std::vector<KxPass> passes;
    KxModelImportParams params;
    params.SetFilePathName(U(path));
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
    if (parser != nullptr && parser->Open(params)) {
        for (KxModelPagedLOD* lod : parser->GetModelNode()->GetPagedLODs())
            for (KxModelGeode* geode : lod->GetGeodes())
                for (const auto& entry : geode->GetEMapPack().m_mapSkeleton) {
                    const auto material = geode->GetEMapPack().m_mapMaterial.find(entry.second->GetMaterialName());
                    if (material != geode->GetEMapPack().m_mapMaterial.end())
                        passes.push_back(material->second->FirstPass());
                }
    }
    if (parser != nullptr)
        parser->Release();
    return passes;
}

// Untextured primitives keep their material's colours: glTF 2.0's base
// colour and alpha (also in the specular-glossiness form), glTF 1.0's
// diffuse colour (three or four numbers) and its ambient, emitted and
// specular light; a primitive without a material stays white.
TEST_F(TilesetContentTest, UntexturedPrimitivesKeepTheirColours)
{
    using Colour = std::array<double, 4>;
    struct Want
    {
        Colour diffuse;
        bool transparent;
        Colour ambient = {1, 1, 1, 1}, emissive = {0, 0, 0, 1}, specular = {0, 0, 0, 1};
    };
    const struct
    {
        const char* name;
        Bytes b3dm;
        int version;
        std::vector<Want> wants;  // skeletons come back in name order, which is primitive order here
    } cases[] = {
        {"glTF 2.0", ColouredPrimitivesB3dm(kPlace), 2,
         {{{1, 0.2, 0, 0.5}, true}, {{0, 0.4, 1, 1}, false}, {{1, 1, 1, 1}, false}, {{0.2, 0.6, 0.8, 1}, false}}},
        {"glTF 1.0", ColouredPrimitivesB3dmV1(kPlace), 1,
         {{{1, 0, 0, 1}, false},
          {{0, 1, 0, 1}, false},
          {{0, 0, 1, 1}, false},
          {{0.5, 0.5, 0.5, 1}, false, {0.1, 0.2, 0.3, 1}, {0.4, 0, 0, 1}, {0, 0.5, 0, 1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.path);
        WriteFile(In("m.b3dm"), c.b3dm);
        WriteFile(In("tileset.json"), Tileset(Tile("m.b3dm")));
        S3MBTool tool;
        const ConversionResult r =
            c.version == 2 ? tool.ConvertTilesetToS3M(U(In("tileset.json")), U(Out()), insert, true, false)
                           : tool.ConvertTilesetV1ToS3MB(U(In("tileset.json")), U(Out()), insert, true);
        ASSERT_TRUE(r.ok) << Lines(r);
        // Read back by the program's reader and by the container's own
        // reading, skeleton by skeleton.
        std::vector<Want> got;
        for (const KxPass& pass : WrittenPasses(Out("m.s3mb"))) {
            auto rgba = [](const KxColorValue3D& v) { return Colour{v.r, v.g, v.b, v.a}; };
            got.push_back({rgba(pass.m_Diffuse), pass.m_bTransparent, rgba(pass.m_Ambient), rgba(pass.m_Emissive),
                           rgba(pass.m_Specular)});
        }
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(Out("m.s3mb"), summary, error)) << error;
        for (const testdata::ContainerSummary::Skeleton& skeleton : summary.skeletons) {
            const auto named = std::find(summary.materials.begin(), summary.materials.end(), skeleton.material);
            ASSERT_NE(named, summary.materials.end()) << skeleton.material;
            const testdata::ContainerSummary::Material& m =
                summary.materialColours[std::size_t(named - summary.materials.begin())];
            got.push_back({m.diffuse, m.transparent, m.ambient, m.emissive, m.specular});
        }
        ASSERT_EQ(got.size(), 2 * c.wants.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i < c.wants.size() ? "program's reader" : "container summary");
            const Want& want = c.wants[i % c.wants.size()];
            SCOPED_TRACE(i % c.wants.size());
            const std::pair<const Colour&, const Colour&> colours[] = {{got[i].diffuse, want.diffuse},
                                                                       {got[i].ambient, want.ambient},
                                                                       {got[i].emissive, want.emissive},
                                                                       {got[i].specular, want.specular}};
            for (const auto& [read, wanted] : colours)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(read[k], wanted[k], 1 / 255.0) << "component " << k;
            EXPECT_EQ(got[i].transparent, want.transparent);
        }
    }
}

// Points in their forms: constant and per-point colours with alpha, and
// quantized positions whose volume lies far from the Earth's centre.
TEST_F(TilesetContentTest, PointsKeepColoursAlphaAndPrecision)
{
    const Ecef offset = Add(kPlace, {-20, -20, -20});
    struct Case
    {
        const char* name;
        Bytes pnts;
        std::vector<Ecef> sources;
        std::vector<unsigned> colors;
    } cases[] = {
        {"CONSTANT_RGBA",
         ConstantRgbaPnts(kPlace),
         {Add(kPlace, {1, 2, 3}), Add(kPlace, {-4, 5, -6})},
         {Packed(200, 100, 50, 128), Packed(200, 100, 50, 128)}},
        {"RGBA with alpha per point",
         RgbaPnts(kPlace),
         {Add(kPlace, {1, 2, 3}), Add(kPlace, {-4, 5, -6})},
         {Packed(10, 20, 30, 0), Packed(40, 50, 60, 200)}},
        {"quantized far from the Earth's centre", QuantizedPnts(offset),
         {Add(offset, {40, 0, 40 * 32768 / 65535.0}), Add(offset, {40 * 32768 / 65535.0, 40, 0})},
         {0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.path);
        WriteFile(In("p.pnts"), c.pnts);
        const ConversionResult r = Convert(Tileset(Tile("p.pnts")));
        ASSERT_TRUE(r.ok) << Lines(r);
        const outputchecks::Model model = outputchecks::ReadModel(Out("p.s3mb"));
        ExpectPlaced(model.positions, c.sources);
        EXPECT_EQ(model.colors, c.colors);
    }
}

// Points and models of one tileset, each with its own RTC centre below a
// root that moves nothing, land where their sources put them.
TEST_F(TilesetContentTest, PointsAndModelsOfOneTilesetShareTheFrame)
{
    const Ecef pointsCentre = Add(kPlace, {600, -800, 0});
    WriteFile(In("m.b3dm"), TriangleAsset({0, 0, 0, 1, 0, 0, 0, 1, 0}, "", "{\"RTC_CENTER\":" + RtcJson(kPlace) + "}"));
    WriteFile(In("p.pnts"), Points("\"POINTS_LENGTH\":1,\"POSITION\":{\"byteOffset\":0},\"RTC_CENTER\":" +
                                       RtcJson(pointsCentre),
                                   testdata::FloatBytes({0, 0, 2})));
    const ConversionResult r = Convert(Tileset(Tile("m.b3dm", Children({Tile("p.pnts")}))));
    ASSERT_TRUE(r.ok) << Lines(r);
    ExpectPlaced(outputchecks::ReadModel(Out("m.s3mb")).positions,
                 {FromYUp(kPlace, 0, 0, 0), FromYUp(kPlace, 1, 0, 0), FromYUp(kPlace, 0, 1, 0)});
    ExpectPlaced(outputchecks::ReadModel(Out("p.s3mb")).positions, {Add(pointsCentre, {0, 0, 2})});
    ExpectLinked(r, 2);
}

// Content that is not converted fails by its file's name with the reason;
// the good content beside it is still written, and the result the dialog
// shows is not ok.
TEST_F(TilesetContentTest, ContentNotConvertedFailsByNameAndReason)
{
    const Bytes triangle = TriangleAsset({0, 0, 0, 1, 0, 0, 0, 1, 0});
    WriteFile(In("good.b3dm"), triangle);
    WriteFile(In("draco.b3dm"),
              TriangleAsset({0, 0, 0, 1, 0, 0, 0, 1, 0}, "\"extensionsUsed\":[\"KHR_draco_mesh_compression\"],"
                                                         "\"extensionsRequired\":[\"KHR_draco_mesh_compression\"]"));
    WriteFile(In("draco.pnts"),
              Points("\"POINTS_LENGTH\":1,\"POSITION\":{\"byteOffset\":0},\"extensions\":{"
                     "\"3DTILES_draco_point_compression\":{\"properties\":{\"POSITION\":0},\"byteOffset\":0,"
                     "\"byteLength\":12}}",
                     Bytes(12, 0)));
    const Bytes glb(triangle.begin() + 28 + (triangle[12] | triangle[13] << 8), triangle.end());
    // Geometry kept in a .bin file beside the tile, and a primitive whose
    // positions name an accessor the asset does not have.
    WriteFile(In("external.b3dm"), TriangleInOuterBuffer("external.bin"));
    WriteFile(In("dropped.b3dm"), testdata::WrapB3dm(testdata::GltfAssetBuilder().Glb2(
                                      gltfroad::OneNode("{\"attributes\":{\"POSITION\":3}}"))));
    // A scene whose only node is its own child: the node is left out with an
    // error, and then nothing is left to show.
    testdata::GltfAssetBuilder cycle;
    const int corners = cycle.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    WriteFile(In("cycle.b3dm"), testdata::WrapB3dm(cycle.Glb2(
                                    "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                                    std::to_string(corners) + "}}]}],\"nodes\":[{\"children\":[0]}],\"scene\":0,"
                                    "\"scenes\":[{\"nodes\":[0]}]")));
    WriteFile(In("trees.i3dm"), Bytes{'i', '3', 'd', 'm'});
    WriteFile(In("mixed.cmpt"), Bytes{'c', 'm', 'p', 't'});
    WriteFile(In("plain.glb"), glb);
    const ConversionResult r = Convert(Tileset(Tile(
        "", Children({Tile("good.b3dm"), Tile("draco.b3dm"), Tile("draco.pnts"), Tile("external.b3dm"),
                      Tile("dropped.b3dm"), Tile("cycle.b3dm"), Tile("trees.i3dm"), Tile("mixed.cmpt"),
                      Tile("plain.glb")}))));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.filesWritten, 1);
    EXPECT_EQ(r.filesFailed, 8) << Lines(r);
    const struct
    {
        const char* file;
        const char* reason;
    } wants[] = {
        {"draco.b3dm", "KHR_draco_mesh_compression"},
        {"draco.pnts", "Draco-compressed points"},
        {"external.b3dm", "buffer 0 is the external file \"external.bin\""},
        {"dropped.b3dm", "none of its 1 primitives can be read"},
        {"cycle.b3dm", "its scene shows no primitive that can be read"},
        {"trees.i3dm", "instanced tiles are not converted"},
        {"mixed.cmpt", "composite tiles are not converted"},
        {"plain.glb", "glTF content outside a b3dm is not converted"},
    };
    for (const auto& want : wants) {
        bool named = false;
        for (const std::string& line : r.failures)
            named = named || (line.find(want.file) != std::string::npos && line.find(want.reason) != std::string::npos);
        EXPECT_TRUE(named) << want.file << " / " << want.reason << " in\n" << Lines(r);
    }
    EXPECT_EQ(outputchecks::ReadModel(Out("good.s3mb")).positions.size(), 3u);
    ExpectLinked(r, 1);
}

// Without NEU, models and points stay in the frame of the tileset's root:
// the root's own transform is left to the insert position, while the up
// turn, RTC centres and the transforms of the tiles below the root apply to
// both kinds alike.
TEST_F(TilesetContentTest, WithoutNeuPointsAndModelsShareTheRootFrame)
{
    const Ecef rtc = {1000, 200, 0};
    WriteFile(In("m.b3dm"), TriangleAsset({0, 0, 0, 1, 0, 0, 0, 1, 0}, "", "{\"RTC_CENTER\":" + RtcJson(rtc) + "}"));
    WriteFile(In("n.b3dm"), TriangleAsset({0, 0, 0, 1, 0, 0, 0, 1, 0}, "", "{\"RTC_CENTER\":" + RtcJson(rtc) + "}"));
    WriteFile(In("p.pnts"), Points("\"POINTS_LENGTH\":1,\"POSITION\":{\"byteOffset\":0},\"RTC_CENTER\":" + RtcJson(rtc),
                                   testdata::FloatBytes({1, 2, 3})));
    const std::string below = MovedTo({0, 0, 50});
    const ConversionResult r = Convert(
        Tileset(Tile("m.b3dm", MovedTo(kPlace) + ",\"refine\":\"ADD\"," +
                                   Children({Tile("p.pnts", below), Tile("n.b3dm", below)}))),
        false);
    ASSERT_TRUE(r.ok) << Lines(r);
    auto expectAt = [](const std::vector<KxVector3d>& got, const std::vector<Ecef>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_LT((got[i] - KxVector3d(want[i][0], want[i][1], want[i][2])).Length(), 0.01)
                << i << ": " << got[i].x << ", " << got[i].y << ", " << got[i].z;
    };
    // The root's file shows its own triangle and its model child's.
    std::vector<Ecef> models = {FromYUp(rtc, 0, 0, 0), FromYUp(rtc, 1, 0, 0), FromYUp(rtc, 0, 1, 0)};
    for (const Ecef& corner : std::vector<Ecef>(models))
        models.push_back(Add(corner, {0, 0, 50}));
    expectAt(outputchecks::ReadModel(Out("m.s3mb")).positions, models);
    expectAt(outputchecks::ReadModel(Out("p.s3mb")).positions, {Add(rtc, {1, 2, 53})});
    ExpectLinked(r, 2);
}

// Images named by uri: a data URI and a file beside the b3dm are read into
// the tile as they are; a path that leaves the b3dm's folder is not followed
// (the primitive takes the default material, with a warning).
TEST_F(TilesetContentTest, ImagesNamedByUriAreReadFromDataAndBesideTheTile)
{
    KxTextureData pixels;
    pixels.m_nWidth = 2;
    pixels.m_nHeight = 2;
    pixels.m_enFormat = PF_RGBA8;
    pixels.m_Pixels.assign(16, 120);
    const Bytes png = KxImageOperator::EncodePng(pixels);
    const QByteArray base64 = QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size())).toBase64();
    WriteFile(In("tex/wall.png"), png);
    WriteFile(temp.path + "/outside.png", png);
    auto textured = [](const std::string& uri) {
        testdata::GltfAssetBuilder asset;
        const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        const int uvs = asset.AddFloats({0, 0, 1, 0, 0, 1}, "VEC2");
        const int material = asset.AddUriTexturedMaterial(uri);
        return testdata::WrapB3dm(asset.Glb2(gltfroad::OneNode(
            "{\"attributes\":{\"POSITION\":" + std::to_string(positions) + ",\"TEXCOORD_0\":" + std::to_string(uvs) +
            "},\"material\":" + std::to_string(material) + "}")));
    };
    const struct
    {
        const char* file;
        std::string uri;
        bool read;
    } cases[] = {
        {"data.b3dm", "data:image/png;base64," + base64.toStdString(), true},
        {"file.b3dm", "tex/wall.png", true},
        {"escaped.b3dm", "tex%2Fwall.png", true},
        {"outside.b3dm", "../outside.png", false},
        {"pipe.b3dm", "tex/pipe.png", false},
    };
    // Opening a named pipe would wait for a writer: it is left out unopened.
    const testdata::AnsweredFifo pipe(In("tex/pipe.png"));
    ASSERT_TRUE(pipe.Made());
    std::vector<std::string> tiles;
    for (const auto& c : cases) {
        WriteFile(In(c.file), textured(c.uri));
        tiles.push_back(Tile(c.file));
    }
    const ConversionResult r = Convert(Tileset(Tile("", Children(tiles))));
    ASSERT_TRUE(r.ok) << Lines(r);
    ExpectLinked(r, 5);
    EXPECT_FALSE(pipe.Opened());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(Out(KxFile::ChangeExt(U(c.file), U("s3mb")).ToStd()), summary,
                                                   error))
            << error;
        ASSERT_EQ(summary.textures.size(), c.read ? 1u : 0u);
        if (c.read)
            EXPECT_EQ(summary.textures[0].image, png);
    }
}

} // namespace
