// Real 3D Tiles samples converted end to end: what is written, what is
// reported, where the vertices land (checked through PROJ) and that every
// profile entry and every link names a file that exists.
#include "OutputChecks.h"

#include <s3m/S3MBTool.h>

#include <testdata/TempFolder.h>

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace outputchecks;

const std::string kSamples = std::string(VELMOR_SHARED_DATA_DIR) + "/3dtiles-samples/";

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
    // From the local east-north-up frame of the position (axes worked out by
    // hand, origin through PROJ) to Earth-centred WGS84, and into the tile's frame.
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4979", "EPSG:4978", nullptr);
    PJ* geo = proj_normalize_for_visualization(ctx, raw);
    const double t[16] = {96.86356343768793, 24.848542777253734, 0, 0, -15.986465724980844, 62.317780594908875,
                          76.5566922962899, 0, 19.02322243409411, -74.15554020821229, 64.3356267137516, 0,
                          1215107.7612304366, -4736682.902037748, 4081926.095098698, 1};
    const KxMatrix4d earthToTile = KxMatrix4d(t).Invert();
    const PJ_COORD origin = proj_trans(geo, PJ_FWD, proj_coord(position.x, position.y, position.z, 0));
    const double lon = position.x * 0.017453292519943295, lat = position.y * 0.017453292519943295;
    const KxVector3d east(-std::sin(lon), std::cos(lon), 0);
    const KxVector3d north(-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat));
    const KxVector3d up(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    KxVector3d lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const KxVector3d& local : model.positions) {
        const KxVector3d earth = KxVector3d(origin.xyz.x, origin.xyz.y, origin.xyz.z) + east * local.x +
                                 north * local.y + up * local.z;
        const KxVector3d p = earth.MultiplyMatrix(earthToTile);
        lo = KxVector3d(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = KxVector3d(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    proj_destroy(geo);
    proj_destroy(raw);
    proj_context_destroy(ctx);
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
