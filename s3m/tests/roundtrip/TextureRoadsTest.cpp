// Textures arrive where their source put them on every road that carries
// them. The source is one tile whose picture shows four plain quadrants
// (QuadrantTexture.h), so that no flip or swap of rows, columns or texture
// coordinates passes. Every output of every step is read by the independent
// readers (b3dm through the content reader, S3MB through the container
// reader), and each of its textured vertices must show the colour its source
// vertex shows, found by its place: the corners of the source lie at
// different distances from their centre, which no frame a road puts them in
// changes.
#include <s3m/ObjToS3MB.h>
#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/ContainerSummary.h>
#include <testdata/ObjTileSet.h>
#include <testdata/QuadrantTexture.h>
#include <testdata/TempFolder.h>
#include <testdata/TileContent.h>

#include "TileBytes.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace textureroads {

using Point = std::array<double, 3>;

// The place every source is written at (the OSGB set at height 20) and the insert point, at height
// 0, that the tileset roads are given.
constexpr double kLon = 116.3, kLat = 39.9;

// Every road takes its paths through here, converting the UTF-8 std::string with FromStd.
NerqUnicodeString U(const std::string& text)
{
    return NerqUnicodeString().FromStd(text);
}

// Vertices of one output that show one picture, in one frame.
struct TexturedGroup
{
    // The output file the group came from; every failure message of CheckGroup starts with it.
    std::string where;
    // For S3MB these are already moved by the skeleton's and the geode's matrices; for b3dm they
    // are as the content reader gives them.
    std::vector<Point> positions;
    std::vector<std::array<double, 2>> uvsFromTop;  // v counted from the picture's top row
    // Null when the bytes do not decode, which CheckGroup reports as a failure.
    QImage picture;
};

// One group per textured primitive. The ASSERT returns from this function alone, so ReadOutput
// still goes on to the other files after a b3dm that does not read. The primitive's texture
// coordinates are taken as already counted from the top.
void ReadB3dmGroups(const std::string& path, std::vector<TexturedGroup>& groups)
{
    std::vector<testdata::TexturedPrimitive> primitives;
    std::string error;
    ASSERT_TRUE(testdata::ReadTexturedB3dm(ReadBytes(path), primitives, error)) << path << ": " << error;
    for (const testdata::TexturedPrimitive& primitive : primitives) {
        TexturedGroup group{path, primitive.positions, primitive.uvs, {}};
        // QImage guesses the format from the bytes themselves, so no file name or type is needed.
        group.picture = QImage::fromData(reinterpret_cast<const uchar*>(primitive.image.data()),
                                         int(primitive.image.size()));
        groups.push_back(std::move(group));
    }
}

// p · M for a row-by-row matrix of row vectors.
Point Transform(const Point& p, const std::array<double, 16>& m)
{
    // Only x, y and z are produced: the fourth column is ignored and there is no division by w.
    // For example, an identity matrix with m[12] = 5 moves x by 5.
    Point out{};
    for (int column = 0; column < 3; ++column)
        out[column] = p[0] * m[column] + p[1] * m[4 + column] + p[2] * m[8 + column] + m[12 + column];
    return out;
}

// Walks geodes to their skeleton indices and makes one group per textured skeleton, using only the
// first texture its material names. Skeletons whose material is not listed, whose texture
// coordinates are not 2D, or whose material has no texture are skipped. A texture name with no
// matching texture ends the whole file's reading, because ASSERT_NE returns from this function.
void ReadS3mbGroups(const std::string& path, std::vector<TexturedGroup>& groups)
{
    testdata::ContainerSummary summary;
    std::string error;
    ASSERT_TRUE(testdata::ReadContainerSummary(path, summary, error)) << path << ": " << error;
    for (std::size_t g = 0; g < summary.geodes.size(); ++g)
        for (std::uint32_t s : summary.geodes[g]) {
            const testdata::ContainerSummary::Skeleton& skeleton = summary.skeletons.at(s);
            // The material is found by equality, and its position is then used to index
            // materialColours, so the two lists are read as parallel.
            const auto material = std::find(summary.materials.begin(), summary.materials.end(), skeleton.material);
            if (material == summary.materials.end() || skeleton.uvDimension != 2)
                continue;
            const std::vector<std::string>& textures =
                summary.materialColours[std::size_t(material - summary.materials.begin())].textures;
            if (textures.empty())
                continue;
            const auto texture = std::find_if(summary.textures.begin(), summary.textures.end(),
                                              [&](const auto& t) { return t.name == textures.front(); });
            ASSERT_NE(texture, summary.textures.end()) << path << ": no texture " << textures.front();
            TexturedGroup group{path, {}, {}, {}};
            group.picture = QImage::fromData(texture->image.data(), int(texture->image.size()));
            // Stops at whichever runs out first, the vertices or the pairs of texture coordinates.
            // For example, 4 vertices with 6 floats of coordinates give 3 vertices.
            for (std::uint32_t v = 0; v < skeleton.vertices && 2 * v + 1 < skeleton.uvs.size(); ++v) {
                // Positions are strided by the skeleton's dimension; a 2D skeleton gets z = 0.
                const float* p = &skeleton.positions[std::size_t(v) * skeleton.dimension];
                // The skeleton's own matrix is applied first, then the geode's position matrix.
                group.positions.push_back(
                    Transform(Transform({p[0], p[1], skeleton.dimension > 2 ? p[2] : 0.0}, skeleton.matrix),
                              summary.geodePositions[g]));
                // The v of S3MB is turned into v from the top, so 0.25 becomes 0.75.
                group.uvsFromTop.push_back({skeleton.uvs[2 * v], 1.0 - skeleton.uvs[2 * v + 1]});
            }
            groups.push_back(std::move(group));
        }
}

// Used both for a vertex's distance from a centre and, in CheckGroup, as the closeness test
// between two points.
double DistanceFromCentre(const Point& p, const Point& centre)
{
    return std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]);
}

// The mean of the points. Each term is divided by the count, and an empty container gives the
// origin, since the loop never runs.
template <class Points>
Point Centre(const Points& points)
{
    Point sum{};
    for (const Point& p : points)
        for (int k = 0; k < 3; ++k)
            sum[k] += p[k] / double(points.size());
    return sum;
}

// The largest of the three channel differences; `a` is 0xRRGGBB and alpha is ignored. For example,
// 0xff0000 against (0xf0, 0x10, 0x00) gives max(15, 16, 0) = 16.
int ChannelGap(unsigned a, QRgb b)
{
    return std::max({std::abs(int(a >> 16 & 0xff) - qRed(b)), std::abs(int(a >> 8 & 0xff) - qGreen(b)),
                     std::abs(int(a & 0xff) - qBlue(b))});
}

// Every vertex of the group shows the colour of the source vertex at its
// place, within what JPEG loses; returns the vertices checked.
int CheckGroup(const TexturedGroup& group)
{
    std::vector<Point> sources;
    for (const testdata::QuadrantVertex& v : testdata::QuadrantMesh())
        sources.push_back(v.position);
    const Point sourceCentre = Centre(sources);
    // Triangles share corners, so positions within 1e-3 of one already kept collapse into one.
    // What is left should be the source's own corners.
    std::vector<Point> distinct;
    for (const Point& p : group.positions)
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const Point& q) { return DistanceFromCentre(p, q) < 1e-3; }))
            distinct.push_back(p);
    // An EXPECT, so a group with the wrong number of corners is still checked vertex by vertex.
    EXPECT_EQ(distinct.size(), sources.size()) << group.where << ": not the source's corners";
    // Without a picture nothing can be checked. Returning 0 lets a test whose groups all fail here
    // also fail its count check.
    if (group.picture.isNull()) {
        ADD_FAILURE() << group.where << ": the picture does not decode";
        return 0;
    }
    // Distances from this centre are compared with the source corners' distances from the source
    // centre. A move or a turn keeps them, but a scale would not.
    const Point centre = Centre(distinct);
    int checked = 0;
    for (std::size_t i = 0; i < group.positions.size(); ++i) {
        const double distance = DistanceFromCentre(group.positions[i], centre);
        // Picks the source corner whose distance from its centre is closest to this vertex's
        // distance; ties keep the lower index.
        std::size_t source = 0;
        for (std::size_t k = 1; k < sources.size(); ++k)
            if (std::abs(DistanceFromCentre(sources[k], sourceCentre) - distance) <
                std::abs(DistanceFromCentre(sources[source], sourceCentre) - distance))
                source = k;
        // Even the closest corner must lie within 0.05 of the distance, or the vertex matches no
        // corner at all.
        EXPECT_NEAR(DistanceFromCentre(sources[source], sourceCentre), distance, 0.05)
            << group.where << ": vertex " << i << " lies at no corner of the source";
        const testdata::QuadrantVertex& from = testdata::QuadrantMesh()[source];
        // The colour the source shows at the matched corner's texture coordinate.
        const unsigned expected = testdata::QuadrantColour(from.uv[0], from.uv[1]);
        // Maps a coordinate to a pixel by floor(t * size), clamped into the picture. For example,
        // t = 1.0 with size 64 gives 64, clamped to 63, and a negative t gives 0.
        const auto pixel = [](double t, int size) { return std::clamp(int(std::floor(t * size)), 0, size - 1); };
        const QRgb shown = group.picture.pixel(pixel(group.uvsFromTop[i][0], group.picture.width()),
                                               pixel(group.uvsFromTop[i][1], group.picture.height()));
        // A difference of up to 48 per channel is allowed for JPEG loss.
        EXPECT_LE(ChannelGap(expected, shown), 48)
            << group.where << ": vertex " << i << " at corner " << source << " shows #" << std::hex
            << (shown & 0xffffff) << " where its source shows #" << expected << std::dec << " (texture coordinate "
            << group.uvsFromTop[i][0] << ", " << group.uvsFromTop[i][1] << " from the top)";
        // Counts every vertex looked at, including ones whose check failed.
        ++checked;
    }
    return checked;
}

// ---- the roads ----

ConversionResult OsgbToB3dm(const std::string& source, const std::string& output)
{
    return ConvertOSGBTo3DTiles(U(source), U(output));
}

ConversionResult OsgbToS3mb(const std::string& source, const std::string& output)
{
    // A fresh tool for every call, so no state carries from one step to the next.
    S3MBTool tool;
    return tool.ConvertOSGBToS3MB(U(source), U(output));
}

ConversionResult S3mbToB3dm(const std::string& source, const std::string& output)
{
    return ConvertS3MBTo3DTiles(U(source), U(output));
}

// As the dialog offers it: into the local frame at the insert point (on the
// ellipsoid), or kept in the tileset's own frame.
ConversionResult TilesToLocalS3mb(const std::string& source, const std::string& output)
{
    S3MBTool tool;
    // The fourth argument picks the frame: true for the local frame at the insert point, false (as
    // in TilesToS3mb) for the tileset's own frame.
    return tool.ConvertTilesetToS3M(U(source), U(output), NerqPoint3D(kLon, kLat, 0), true, false);
}

ConversionResult TilesToS3mb(const std::string& source, const std::string& output)
{
    S3MBTool tool;
    return tool.ConvertTilesetToS3M(U(source), U(output), NerqPoint3D(kLon, kLat, 0), false, false);
}

ConversionResult TilesV1ToS3mb(const std::string& source, const std::string& output)
{
    S3MBTool tool;
    return tool.ConvertTilesetV1ToS3MB(U(source), U(output), NerqPoint3D(kLon, kLat, 0), true);
}

ConversionResult ObjToS3mb(const std::string& source, const std::string& output)
{
    ObjToS3MB converter;
    converter.SetMetadataPath(U(source));
    converter.SetOutputPath(U(output));
    return converter.Run();
}

// Chooses which writer WriteSource uses for a road's first input.
enum class Source { Osgb, Gltf2, Gltf1, Obj };

struct Road
{
    const char* name;
    Source source;
    // Run in order, each step reading the profile the previous step wrote.
    std::vector<ConversionResult (*)(const std::string&, const std::string&)> steps;
};

// gtest uses this to print a parameter by its name instead of its bytes.
void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.name;
}

// The names become test names through the lambda of INSTANTIATE_TEST_SUITE_P, so each must be
// unique and made of letters, digits and underscores.
const Road kRoads[] = {
    {"OsgbToB3dm", Source::Osgb, {OsgbToB3dm}},
    {"OsgbToS3mb", Source::Osgb, {OsgbToS3mb}},
    {"OsgbToS3mbToB3dmToS3mb", Source::Osgb, {OsgbToS3mb, S3mbToB3dm, TilesToLocalS3mb}},
    {"OsgbToB3dmToS3mbToB3dm", Source::Osgb, {OsgbToB3dm, TilesToLocalS3mb, S3mbToB3dm}},
    {"OsgbToB3dmToS3mbInTheTilesetsFrame", Source::Osgb, {OsgbToB3dm, TilesToS3mb}},
    {"Gltf2ToS3mbToB3dm", Source::Gltf2, {TilesToLocalS3mb, S3mbToB3dm}},
    {"Gltf2ToS3mbInTheTilesetsFrame", Source::Gltf2, {TilesToS3mb}},
    {"Gltf1ToS3mbToB3dm", Source::Gltf1, {TilesV1ToS3mb, S3mbToB3dm}},
    {"ObjToS3mbToB3dm", Source::Obj, {ObjToS3mb, S3mbToB3dm}},
};

// Gives the path of the written profile. A failed write is only an EXPECT here, and it returns
// whatever path it has; the test stops on HasFailure afterwards.
std::string WriteSource(Source source, const std::string& folder)
{
    std::string path, error;
    bool written = false;
    if (source == Source::Osgb) {
        const double position[3] = {kLon, kLat, 20.0};
        written = testdata::WriteQuadrantOsgbSet(folder, position, path, error);
    } else if (source == Source::Obj) {
        testdata::ObjTileSetOptions options;
        options.folder = folder;
        // A 2 by 2 set of quadrant tiles in the given zone; the writer's metadata path is the
        // profile ObjToS3mb reads.
        options.tilesPerSide = 2;
        options.longitudeZone = 50;
        options.latitudeZone = "S";
        options.quadrantTiles = true;
        testdata::ObjTileSet set;
        written = testdata::WriteObjTileSet(options, set, error);
        path = set.metadataPath;
    } else {
        // Version 1 for Gltf1 and version 2 for Gltf2.
        written = testdata::WriteQuadrantTileset(folder, source == Source::Gltf1 ? 1 : 2, kLon, kLat, path, error);
    }
    EXPECT_TRUE(written) << error;
    return path;
}

// The textured groups of every tile an output holds.
std::vector<TexturedGroup> ReadOutput(const std::string& folder)
{
    std::vector<TexturedGroup> groups;
    // Walks the whole output tree and reads only .b3dm and .s3mb files; the extension match is
    // exact. The iterator throws when the folder does not exist.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".b3dm")
            ReadB3dmGroups(entry.path().string(), groups);
        else if (entry.path().extension() == ".s3mb")
            ReadS3mbGroups(entry.path().string(), groups);
    }
    return groups;
}

// The sum of every group's checked vertices, so a result above 0 means at least one picture
// decoded and was looked at.
int CheckGroups(const std::vector<TexturedGroup>& groups)
{
    int checked = 0;
    for (const TexturedGroup& group : groups)
        checked += CheckGroup(group);
    return checked;
}

class TextureRoads : public ::testing::TestWithParam<Road>
{
};

TEST_P(TextureRoads, EveryTexturedVertexShowsTheColourOfItsSource)
{
    const Road& road = GetParam();
    testdata::TempFolder temp;
    std::string from = WriteSource(road.source, temp.path + "/source");
    // WriteSource only records its failure, so the test stops here instead of converting a missing
    // source.
    ASSERT_FALSE(HasFailure());
    for (std::size_t step = 0; step < road.steps.size(); ++step) {
        // Each step writes into its own folder, so the reading after each step sees only that
        // step's tiles.
        const std::string output = temp.path + "/step" + std::to_string(step);
        const ConversionResult result = road.steps[step](from, output);
        // Only the first failure line is shown.
        ASSERT_TRUE(result.ok) << "step " << step << ": " << (result.failures.empty() ? "" : result.failures.front());
        const std::vector<TexturedGroup> groups = ReadOutput(output);
        ASSERT_FALSE(groups.empty()) << "step " << step << " wrote no textured tile";
        EXPECT_GT(CheckGroups(groups), 0);
        // The next step reads the profile this step returned, not its output folder.
        from = result.profilePath;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, TextureRoads, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// Image files of an OSGB tile on the roads that read OSGB: one the tile keeps
// that does not decode or is too wide for any texture, one in a folder of
// the set beside the tile's, one outside the set, one named inside the
// set that is a symbolic link out of it, a BMP file (decoded and encoded
// again), a pipe, and files whose headers claim more pixels than any texture
// or than they hold. An image inside the set is read wherever it lies, as links are; one
// left out is a line of the conversion naming the tile and the image, and the
// tile is converted without it.
struct ImageCase
{
    const char* name;
    testdata::QuadrantImageFile image;
    ConversionResult (*convert)(const std::string&, const std::string&);
    // The extension the converted tile must have in the output.
    const char* tileWritten;
    // Whether the image is expected to be shown (true) or left out and named in a failure line
    // (false).
    bool read;
};

void PrintTo(const ImageCase& row, std::ostream* out)
{
    *out << row.name;
}

// Each kind of image file is run on both OSGB roads, to b3dm and to S3MB.
const ImageCase kImageCases[] = {
    {"SetFolderImageToB3dm", testdata::QuadrantImageFile::InSetFolder, OsgbToB3dm, ".b3dm", true},
    {"SetFolderImageToS3mb", testdata::QuadrantImageFile::InSetFolder, OsgbToS3mb, ".s3mb", true},
    {"ImageOutsideTheSetToB3dm", testdata::QuadrantImageFile::OutsideSet, OsgbToB3dm, ".b3dm", false},
    {"ImageOutsideTheSetToS3mb", testdata::QuadrantImageFile::OutsideSet, OsgbToS3mb, ".s3mb", false},
    {"LinkOutOfTheSetToB3dm", testdata::QuadrantImageFile::LinkedOutOfSet, OsgbToB3dm, ".b3dm", false},
    {"LinkOutOfTheSetToS3mb", testdata::QuadrantImageFile::LinkedOutOfSet, OsgbToS3mb, ".s3mb", false},
    {"UndecodableEmbeddedImageToB3dm", testdata::QuadrantImageFile::Undecodable, OsgbToB3dm, ".b3dm", false},
    {"UndecodableEmbeddedImageToS3mb", testdata::QuadrantImageFile::Undecodable, OsgbToS3mb, ".s3mb", false},
    {"ImagePastTheSideCapToB3dm", testdata::QuadrantImageFile::PastSideCap, OsgbToB3dm, ".b3dm", false},
    {"ImagePastTheSideCapToS3mb", testdata::QuadrantImageFile::PastSideCap, OsgbToS3mb, ".s3mb", false},
    {"BmpFileToB3dm", testdata::QuadrantImageFile::BmpInSetFolder, OsgbToB3dm, ".b3dm", true},
    {"BmpFileToS3mb", testdata::QuadrantImageFile::BmpInSetFolder, OsgbToS3mb, ".s3mb", true},
    {"PipeAsImageFileToB3dm", testdata::QuadrantImageFile::PipeInSetFolder, OsgbToB3dm, ".b3dm", false},
    {"PipeAsImageFileToS3mb", testdata::QuadrantImageFile::PipeInSetFolder, OsgbToS3mb, ".s3mb", false},
    {"HeaderOf20000ToB3dm", testdata::QuadrantImageFile::HeaderOf20000, OsgbToB3dm, ".b3dm", false},
    {"HeaderOf20000ToS3mb", testdata::QuadrantImageFile::HeaderOf20000, OsgbToS3mb, ".s3mb", false},
    {"CutShortInsideTheSideCapToB3dm", testdata::QuadrantImageFile::CutShortInSideCap, OsgbToB3dm, ".b3dm", false},
    {"CutShortInsideTheSideCapToS3mb", testdata::QuadrantImageFile::CutShortInSideCap, OsgbToS3mb, ".s3mb", false},
};

class OsgbImageFiles : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(OsgbImageFiles, AreReadOrNamedAsLeftOut)
{
    const ImageCase& row = GetParam();
    testdata::TempFolder temp;
    const std::string set = temp.path + "/set";
    std::string profile, error;
    const double position[3] = {kLon, kLat, 20.0};
    // The set is the same quadrant tile, with its image file written as the row asks.
    ASSERT_TRUE(testdata::WriteQuadrantOsgbSet(set, position, profile, error, row.image)) << error;
    const std::string output = temp.path + "/out";
    const ConversionResult result = row.convert(profile, output);
    // In every row the tile itself must convert, whether or not it keeps its image.
    EXPECT_EQ(result.filesFailed, 0) << "the tile is converted, with or without its image";
    // The tile's name relative to the set is expected again under the output, with only the
    // extension changed.
    EXPECT_TRUE(fs::exists(fs::path(output) / fs::path(testdata::kQuadrantTile).replace_extension(row.tileWritten)));
    const std::vector<TexturedGroup> groups = ReadOutput(output);
    // A read image must leave the run ok and show the source's colours; the rest of the test is
    // skipped.
    if (row.read) {
        EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
        ASSERT_FALSE(groups.empty()) << "the image is left out";
        EXPECT_GT(CheckGroups(groups), 0);
        return;
    }
    // A left-out image makes the run not ok, leaves no textured group, and needs a failure line
    // that holds both the tile's full path under the set and the image's name.
    EXPECT_FALSE(result.ok) << "the run says it converted everything";
    EXPECT_TRUE(groups.empty()) << "a picture that was left out is shown";
    const std::string tile = (fs::path(set) / testdata::kQuadrantTile).string();
    const bool named = std::any_of(result.failures.begin(), result.failures.end(), [&](const std::string& line) {
        return line.find(tile) != std::string::npos && line.find(testdata::kQuadrantImageName) != std::string::npos;
    });
    // Only the first line is shown, which may not be the one expected.
    EXPECT_TRUE(named) << "no line names " << tile << " and its image; the lines:\n"
                       << (result.failures.empty() ? std::string("(none)") : result.failures.front());
}

INSTANTIATE_TEST_SUITE_P(Roads, OsgbImageFiles, ::testing::ValuesIn(kImageCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// The same for an image a b3dm keeps in its body, on the glTF roads: the
// tile is converted with the default material, and a line names the tile
// and its image.
struct GltfImageCase
{
    const char* name;
    Source source;
    ConversionResult (*convert)(const std::string&, const std::string&);
};

void PrintTo(const GltfImageCase& row, std::ostream* out)
{
    *out << row.name;
}

const GltfImageCase kGltfImageCases[] = {
    {"Gltf2", Source::Gltf2, TilesToLocalS3mb},
    {"Gltf1", Source::Gltf1, TilesV1ToS3mb},
};

class UndecodableGltfImage : public ::testing::TestWithParam<GltfImageCase>
{
};

TEST_P(UndecodableGltfImage, IsNamedAsLeftOut)
{
    const GltfImageCase& row = GetParam();
    testdata::TempFolder temp;
    std::string tileset, error;
    // The same tileset as on the glTF roads, but with an image in the b3dm that does not decode.
    ASSERT_TRUE(testdata::WriteQuadrantTileset(temp.path + "/tiles", row.source == Source::Gltf1 ? 1 : 2, kLon, kLat,
                                               tileset, error, testdata::QuadrantImageFile::Undecodable))
        << error;
    const ConversionResult result = row.convert(tileset, temp.path + "/out");
    EXPECT_FALSE(result.ok) << "the run says it converted everything";
    EXPECT_EQ(result.filesFailed, 0) << "the tile is converted without its image";
    // The tile is expected under this fixed name at the top of the output.
    EXPECT_TRUE(fs::exists(temp.path + "/out/tile.s3mb"));
    EXPECT_TRUE(ReadOutput(temp.path + "/out").empty()) << "a picture that was left out is shown";
    // rfind at position 0 tests that the line starts with the tile's name; the line must also
    // mention the image and that it does not decode.
    const bool named = std::any_of(result.failures.begin(), result.failures.end(), [](const std::string& line) {
        return line.rfind("tile.b3dm: ", 0) == 0 && line.find("image") != std::string::npos &&
               line.find("does not decode") != std::string::npos;
    });
    EXPECT_TRUE(named) << "no line names the tile and its image; the lines:\n"
                       << (result.failures.empty() ? std::string("(none)") : result.failures.front());
}

INSTANTIATE_TEST_SUITE_P(Roads, UndecodableGltfImage, ::testing::ValuesIn(kGltfImageCases),
                         [](const ::testing::TestParamInfo<GltfImageCase>& info) { return std::string(info.param.name); });

} // namespace textureroads
