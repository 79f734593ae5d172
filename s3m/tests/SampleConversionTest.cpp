// Real 3D Tiles samples converted end to end: what is written, what is
// reported, where the vertices land (checked through PROJ) and that every
// profile entry and every link names a file that exists.
#include "OutputChecks.h"

#include <s3m/S3MBTool.h>

#include <testdata/ContainerSummary.h>
#include <testdata/LinkCheck.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace outputchecks;

const std::string kSamples = std::string(VELMOR_SHARED_DATA_DIR) + "/3dtiles-samples/";

// Earth-centred WGS84 points of output positions: from the local
// east-north-up frame of the insert position (axes worked out by hand,
// origin through PROJ).
std::vector<KxVector3d> EarthCentred(const std::vector<KxVector3d>& positions, const NerqPoint3D& insert)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4979", "EPSG:4978", nullptr);
    PJ* geo = proj_normalize_for_visualization(ctx, raw);
    const PJ_COORD o = proj_trans(geo, PJ_FWD, proj_coord(insert.x, insert.y, insert.z, 0));
    proj_destroy(geo);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    const double lon = insert.x * 0.017453292519943295, lat = insert.y * 0.017453292519943295;
    const KxVector3d east(-std::sin(lon), std::cos(lon), 0);
    const KxVector3d north(-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat));
    const KxVector3d up(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    std::vector<KxVector3d> earth;
    for (const KxVector3d& local : positions)
        earth.push_back(KxVector3d(o.xyz.x, o.xyz.y, o.xyz.z) + east * local.x + north * local.y + up * local.z);
    return earth;
}

TEST(SampleConversionTest, DiscreteLodDragonLandsWhereTheRootTransformPutsIt)
{
    testdata::TempFolder out;
    // The root transform's origin, in degrees and metres (WGS84).
    const NerqPoint3D position(-75.6118, 40.0420, 0.0);
    S3MBTool tool;
    const ConversionResult result = tool.ConvertTilesetToS3M(U(kSamples + "TilesetWithDiscreteLOD/tileset.json"),
                                                             U(out.path), position, true, false);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.filesFailed, 1);
    EXPECT_NE(result.failures.front().find("dragon_high.b3dm"), std::string::npos) << result.failures.front();
    EXPECT_EQ(result.profilePath, out.path + "/tilesetS3MB.scp");
    const std::vector<std::string> files = CheckLinks(result.profilePath);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).filename(), "dragon_low.s3mb");

    const Model model = ReadModel(files[0]);
    ASSERT_GT(model.positions.size(), 1000u);
    // From the local frame to Earth-centred WGS84, and into the tile's frame.
    const double t[16] = {96.86356343768793, 24.848542777253734, 0, 0, -15.986465724980844, 62.317780594908875,
                          76.5566922962899, 0, 19.02322243409411, -74.15554020821229, 64.3356267137516, 0,
                          1215107.7612304366, -4736682.902037748, 4081926.095098698, 1};
    const KxMatrix4d earthToTile = KxMatrix4d(t).Invert();
    KxVector3d lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const KxVector3d& earth : EarthCentred(model.positions, position)) {
        const KxVector3d p = earth.MultiplyMatrix(earthToTile);
        lo = KxVector3d(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = KxVector3d(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The medium dragon's POSITION min and max (from its glTF accessor),
    // turned from Y up to Z up: (x, y, z) becomes (x, -z, y). 1e-4 in the
    // tile frame is 1 cm: the transform scales by about 100.
    const double expectLow[3] = {-7.053781986236572, -3.153886079788208, -5.029416084289551};
    const double expectHigh[3] = {7.047245979309082, 3.1531920433044434, 5.022055149078369};
    const double lows[3] = {lo.x, lo.y, lo.z}, highs[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lows[k], expectLow[k], 1e-4) << k;
        EXPECT_NEAR(highs[k], expectHigh[k], 1e-4) << k;
    }
}

TEST(SampleConversionTest, RequestVolumeConvertsModelsAndPointsOnce)
{
    testdata::TempFolder out;
    S3MBTool tool;
    const ConversionResult result = tool.ConvertTilesetToS3M(U(kSamples + "TilesetWithRequestVolume/tileset.json"),
                                                             U(out.path), NerqPoint3D(-75.6125, 40.0415, 0), true,
                                                             false);
    EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    EXPECT_EQ(result.filesWritten, 6);
    const std::vector<std::string> files = CheckLinks(result.profilePath);
    EXPECT_EQ(files.size(), 6u);
    EXPECT_TRUE(fs::exists(out.path + "/city/ll.s3mb"));
    EXPECT_TRUE(fs::exists(out.path + "/points.s3mb"));
    testdata::ContainerSummary points;
    std::string error;
    ASSERT_TRUE(testdata::ReadContainerSummary(out.path + "/points.s3mb", points, error)) << error;
    std::uint64_t count = 0;
    for (const auto& skeleton : points.skeletons)
        count += skeleton.vertices;
    EXPECT_EQ(count, 125000u);
}

// Every content of the sample lands in place: the city tiles inside their
// regions, the building's corners where its tile puts them, the points in
// their tile's sphere.
TEST(SampleConversionTest, RequestVolumeContentLandsInItsTilesVolumes)
{
    testdata::TempFolder out;
    const NerqPoint3D insert(-75.6125, 40.0415, 0);
    S3MBTool tool;
    const ConversionResult result = tool.ConvertTilesetToS3M(U(kSamples + "TilesetWithRequestVolume/tileset.json"),
                                                             U(out.path), insert, true, false);
    ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    const testdata::LinkReport links = testdata::CheckLinks(out.path, result.profilePath);
    EXPECT_TRUE(links.Clean()) << links.Describe();
    EXPECT_EQ(links.ReachedWithExtension(".s3mb"), 6u);
    constexpr double kSlack = 0.01;
    constexpr double kDegree = 57.29577951308232;
    // Regions: west, south, east, north in radians, heights in metres.
    const struct
    {
        const char* file;
        double region[6];
    } cities[] = {
        {"city/ll.s3mb", {-1.3197209591796106, 0.6988424218, -1.31968, 0.698874, 0, 20}},
        {"city/lr.s3mb", {-1.31968, 0.6988424218, -1.3196390408203893, 0.698874, 0, 20}},
        {"city/ur.s3mb", {-1.31968, 0.698874, -1.3196390408203893, 0.6989055782, 0, 20}},
        {"city/ul.s3mb", {-1.3197209591796106, 0.698874, -1.31968, 0.6989055782, 0, 20}},
    };
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4978", "EPSG:4979", nullptr);
    PJ* geodetic = proj_normalize_for_visualization(ctx, raw);
    for (const auto& city : cities) {
        SCOPED_TRACE(city.file);
        const std::vector<KxVector3d> earth = EarthCentred(ReadModel(out.path + "/" + city.file).positions, insert);
        ASSERT_GT(earth.size(), 100u);
        // A centimetre in degrees of latitude (and, generously, longitude).
        const double slack = kSlack / 6378137.0 * kDegree;
        int outside = 0;
        for (const KxVector3d& e : earth) {
            const PJ_COORD g = proj_trans(geodetic, PJ_FWD, proj_coord(e.x, e.y, e.z, 0));
            const double* r = city.region;
            outside += g.lpz.lam < r[0] * kDegree - slack || g.lpz.lam > r[2] * kDegree + slack ||
                               g.lpz.phi < r[1] * kDegree - slack || g.lpz.phi > r[3] * kDegree + slack ||
                               g.lpz.z < r[4] - kSlack || g.lpz.z > r[5] + kSlack
                           ? 1
                           : 0;
        }
        EXPECT_EQ(outside, 0);
    }
    proj_destroy(geodetic);
    proj_destroy(raw);
    proj_context_destroy(ctx);

    const double building[16] = {4.843178171884396, 1.2424271388626869, 0, 0, -0.7993230372483163, 3.115888059101095,
                                 3.827835456922795, 0, 0.9511613309563466, -3.7077778261067222, 3.2167803336138237, 0,
                                 1215011.9317263428, -4736309.3434217675, 4081602.0044800863, 1};
    const double points[16] = {0.9686356343768792, 0.24848542777253732, 0, 0, -0.15986460759301988,
                               0.6231776123790458, 0.7655670908997338, 0, 0.19023226607079735,
                               -0.7415555647517257, 0.6433560672996863, 0, 1215012.2075631288,
                               -4736310.4186773375, 4081602.937346383, 1};
    // The building's POSITION min and max (from its glTF accessor), turned
    // from Y up to Z up, are where its corners land in the tile's frame,
    // which scales by about 5 (a centimetre is 0.002). The tile's box is a
    // little lower than the content reaches.
    const KxMatrix4d toBuilding = KxMatrix4d(building).Invert();
    const std::vector<KxVector3d> walls = EarthCentred(ReadModel(out.path + "/building.s3mb").positions, insert);
    ASSERT_GT(walls.size(), 100u);
    KxVector3d lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const KxVector3d& e : walls) {
        const KxVector3d p = e.MultiplyMatrix(toBuilding);
        lo = KxVector3d(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = KxVector3d(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const double expectLow[3] = {-1.8692100048065186, -1.8600900173187256, 0.020255999639630318};
    const double expectHigh[3] = {1.8692100048065186, 1.8600900173187256, 13.421791076660156};
    const double lows[3] = {lo.x, lo.y, lo.z}, highs[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lows[k], expectLow[k], kSlack / 5) << k;
        EXPECT_NEAR(highs[k], expectHigh[k], kSlack / 5) << k;
    }
    // The points' sphere: radius 1.25 about the tile's origin.
    const KxMatrix4d toPoints = KxMatrix4d(points).Invert();
    const std::vector<KxVector3d> cloud = EarthCentred(ReadModel(out.path + "/points.s3mb").positions, insert);
    ASSERT_EQ(cloud.size(), 125000u);
    for (const KxVector3d& e : cloud) {
        const KxVector3d p = e.MultiplyMatrix(toPoints);
        ASSERT_LE(p.Length(), 1.25 + kSlack) << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST(SampleConversionTest, AMissingTilesetWritesNoProfile)
{
    testdata::TempFolder out;
    S3MBTool tool;
    const ConversionResult result =
        tool.ConvertTilesetToS3M(U(out.path + "/none/tileset.json"), U(out.path + "/o"), NerqPoint3D(), false, false);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.profilePath.empty());
    EXPECT_FALSE(result.failures.empty());
    EXPECT_FALSE(fs::exists(out.path + "/o/tilesetS3MB.scp"));
}

} // namespace
