// The public 3D Tiles samples go through the readers: every b3dm builds
// geometry and every pnts gives its points; placed in the local frame, the
// city tiles land where PROJ puts their centres.
#include "GLTFRoadSupport.h"

#include <gltf/TileReaders.h>
#include <math/KxMathEngine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
// VELMOR_SHARED_DATA names the data folder where it is not beside the sources.
const fs::path kSampleRoot =
    fs::path(std::getenv("VELMOR_SHARED_DATA") ? std::getenv("VELMOR_SHARED_DATA") : VELMOR_SHARED_DATA_DIR) /
    "3dtiles-samples";

std::vector<fs::path> SampleFiles(const std::string& extension)
{
    std::vector<fs::path> files;
    if (!fs::exists(kSampleRoot))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(kSampleRoot))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SampleTiles, EveryB3dmBuildsGeometry)
{
    const std::vector<fs::path> files = SampleFiles(".b3dm");
    ASSERT_GE(files.size(), 7u) << "the 3dtiles-samples data are missing";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        S3MBTool tool;
        KxModelNode node;
        node.AddPagedLOD();
        const B3DMReadResult result = ReadB3DM(tool, NerqUnicodeString(file.string().c_str()), "", "/nowhere/", node,
                                               "tile.s3mb", true);
        ASSERT_TRUE(result.read) << gltfroad::Lines(result.report.errors);
        EXPECT_TRUE(result.report.ok()) << gltfroad::Lines(result.report.errors);
        unsigned int vertices = 0;
        for (const gltfroad::Placed& placed : gltfroad::Skeletons(node)) {
            vertices += placed.skeleton->GetVertexCount();
            const KxIndexPackage& indices = placed.skeleton->GetRenderDataPack().m_arrIndexPackage.at(0);
            EXPECT_EQ(indices.GetVIndexCount(), placed.skeleton->GetVertexCount());
        }
        EXPECT_GT(vertices, 0u);
    }
}

TEST(SampleTiles, EveryPntsGivesItsPoints)
{
    const std::vector<fs::path> files = SampleFiles(".pnts");
    ASSERT_GE(files.size(), 1u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const GLTF::PntsContent pnts = GLTF::readPnts(GLTF::ByteSpan(bytes.data(), bytes.size()));
        ASSERT_TRUE(pnts.report.ok()) << gltfroad::Lines(pnts.report.errors);
        EXPECT_GT(pnts.pointCount, 0u);
        EXPECT_EQ(pnts.positions.size(), size_t(pnts.pointCount) * 3);
        EXPECT_EQ(pnts.colors.size(), size_t(pnts.pointCount) * 4);
    }
}

// The city tiles are Y-up glTF under RTC_CENTER; with the insert position at
// the centre of a tile (as PROJ gives it), the tile lies around the local
// origin: a flat block of some 170 metres across whose buildings rise a few
// metres. Turned the wrong way (no Y-up turn, or the turn before the node
// matrix), the same block would stand on edge, some 100 metres high.
TEST(SampleTiles, CityTileLandsAroundItsCentreInTheLocalFrame)
{
    const fs::path file = kSampleRoot / "TilesetWithRequestVolume" / "city" / "ll.b3dm";
    ASSERT_TRUE(fs::exists(file));
    const double rtc[3] = {1214914.5525041146, -4736388.031625768, 4081548.0407588882};
    S3MBTool tool;
    tool.mNEU = true;
    tool.mPosition = gltfroad::GeodeticByProj(rtc);
    KxModelNode node;
    node.AddPagedLOD();
    const B3DMReadResult result =
        ReadB3DM(tool, NerqUnicodeString(file.string().c_str()), "", "/nowhere/", node, "ll.s3mb", true);
    ASSERT_TRUE(result.read) << gltfroad::Lines(result.report.errors);
    KxBoundingBox box;
    for (const gltfroad::Placed& placed : gltfroad::Skeletons(node)) {
        EXPECT_EQ(placed.geode->GetPosition(), KxMatrix4d());
        for (unsigned int i = 0; i < placed.skeleton->GetVertexCount(); ++i)
            box.Merge(placed.skeleton->GetVertex(i));
    }
    SCOPED_TRACE(::testing::Message() << "box " << box.GetMin().x << " " << box.GetMin().y << " " << box.GetMin().z
                                      << " to " << box.GetMax().x << " " << box.GetMax().y << " " << box.GetMax().z);
    EXPECT_GT(box.GetMin().x, -100.0);
    EXPECT_LT(box.GetMax().x, 100.0);
    EXPECT_GT(box.GetMin().y, -100.0);
    EXPECT_LT(box.GetMax().y, 100.0);
    EXPECT_GT(box.GetMin().z, -20.0);
    EXPECT_LT(box.GetMax().z, 20.0);
}

} // namespace
