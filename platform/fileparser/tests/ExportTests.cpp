// Writing: point clouds through the render-operation group, and eight workers
// importing and exporting at once.
#include "TestSupport.h"

#include <testdata/OsgbTileSet.h>

#include <model/KxRenderOperationNode.h>

#include <atomic>
#include <thread>

namespace {

// Vertex i lies at (i, 2i, 1) with colour (i, 255 - i, 0, 255), so i = 4 gives (4, 251, 0, 255).
// No index packages are added, so the converter must give the geometry a point list.
KxRenderOperationGeometry* MakePoints(const char* name, int count)
{
    auto geometry = new KxRenderOperationGeometry(name);
    KxVertexDataPackage& v = geometry->GetVertexDataPackage();
    for (int i = 0; i < count; ++i) {
        v.m_Vertices.insert(v.m_Vertices.end(), {float(i), float(2 * i), 1.0f});
        v.m_VertexColor.push_back(NERQRGBA(i, 255 - i, 0, 255));
    }
    return geometry;
}

// Two paged levels, "a" and "b", each hold one geode of five points. They are written through the
// parser and read back as a model.
TEST(Export, PointCloudGroupLandsInTheContainer)
{
    TempFolder temp;
    KxRenderOperationGroup group;
    for (const char* child : {"a", "b"}) {
        auto lod = new KxRenderOperationPagedLOD;
        auto geode = new KxRenderOperationGeode;
        KxRenderOperationGeometry* points = MakePoints(child, 5);
        group.AddRenderOperationGeoemtry(child, points);
        geode->AddGeometry(points);
        lod->AddChild(geode);
        // Each level names a single file, "a.s3mb" or "b.s3mb". The patch takes that name, and the
        // patch's one link carries it too.
        lod->GetFileNames().push_back(NerqUnicodeString(child) += u".s3mb");
        // The range's second value, 400, becomes the patch's distance, which is checked below.
        lod->GetRanges().push_back({0.0f, 400.0f});
        // Mode 0 is not 1, so it maps to distance from the eye point.
        lod->SetRangeMode(0);
        lod->SetBoundingSphere(KxBoundingSphere(KxVector3d(2, 4, 1), 5));
        group.AddChild(lod);
    }
    const std::string path = temp.path + "/points.s3mb";
    KxExportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(path));
    ParserPtr writer = MakeParser(FT_S3MB);
    ASSERT_TRUE(writer->ExportRenderOperationGroup(params, &group)) << writer->GetLastError().ToStd();

    std::string error;
    std::unique_ptr<KxModelNode> model = ReadModel(path, 0, &error);
    ASSERT_TRUE(model) << error;
    ASSERT_EQ(model->GetPagedLODCount(), 2);
    // No geode lies outside a paged level, so no own patch is made, and the links are removed from
    // the node's list.
    EXPECT_EQ(model->GetDataPatcheCount(-1), 0);
    for (int i = 0; i < 2; ++i) {
        KxModelPagedLOD* lod = model->GetPagedLOD(i);
        EXPECT_EQ(lod->GetRangeMode(), RM_DISTANCE_FROM_EYE_POINT);
        EXPECT_DOUBLE_EQ(lod->GetBoudingSphere().GetRadius(), 5.0);
        ASSERT_EQ(lod->GetPagedPatchCount(), 1);
        KxModelPagedPatch* patch = lod->GetPagedPatch(0);
        const std::string file = i == 0 ? "a.s3mb" : "b.s3mb";
        EXPECT_EQ(patch->GetFileName().ToStd(), file);
        EXPECT_FLOAT_EQ(patch->GetLODDistance(), 400.0f);
        ASSERT_EQ(patch->GetChildren().size(), 1u);
        EXPECT_EQ(patch->GetChildren()[0]->GetFileName().ToStd(), file);
        const auto skeletons = patch->GetSkeletons();
        ASSERT_EQ(skeletons.size(), 1u);
        const KxRenderDataPackage& data = skeletons[0]->GetRenderDataPack();
        EXPECT_EQ(data.m_VertexDataPackage.GetVertexCount(), 5u);
        EXPECT_EQ(data.m_VertexDataPackage.m_VertexColor[4], NERQRGBA(4, 251, 0, 255));
        // The single package is the point list the converter added: it has no indices because
        // MakePoints gives none.
        ASSERT_EQ(data.m_arrIndexPackage.size(), 1u);
        EXPECT_EQ(data.m_arrIndexPackage[0].m_enOperationType, PT_POINT_LIST);
        EXPECT_EQ(data.m_arrIndexPackage[0].GetVIndexCount(), 0u);
    }
}

// Eight workers, each with its own parsers and files, as the converters run them.
TEST(Export, EightWorkersImportAndExportAtOnce)
{
    TempFolder temp;
    testdata::OsgbTileSetOptions options;
    options.folder = temp.path;
    options.folderCount = 8;
    options.depth = 1;
    options.childrenPerTile = 2;
    options.largeTile = false;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    // Initialised once on this thread, before any worker starts.
    KxFileParseManager::Initialize();

    std::atomic<int> converted{0};
    std::vector<std::thread> workers;
    // Worker w takes only the files whose path holds its folder's name, so no two workers read or
    // write the same file.
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            for (const std::string& source : set.files) {
                if (source.find(testdata::TileFolderName(w, 8)) == std::string::npos)
                    continue;
                std::unique_ptr<KxModelNode> model = ReadModel(source);
                // Drops the five characters of ".osgb" and appends ".s3mb" beside the source.
                const std::string target = source.substr(0, source.size() - 5) + ".s3mb";
                if (!model || !WriteModel(*model, target))
                    continue;
                std::unique_ptr<KxModelNode> reread = ReadModel(target);
                // A file counts only when the written model reads back with as many geodes as the
                // tile it came from.
                if (reread && AllGeodes(*reread).size() == AllGeodes(*model).size())
                    ++converted;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Every file lies in exactly one worker's folder, so a full pass counts each file once.
    EXPECT_EQ(converted.load(), int(set.files.size()));
}

} // namespace
