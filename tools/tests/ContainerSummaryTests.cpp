// A container written by the model parsers, read back by the independent reader
// written from the layout document, against what OpenSceneGraph reads from the
// source tile.
#include <testdata/ContainerSummary.h>
#include <testdata/OsgbTileSet.h>

#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gathers, in traversal order, one count of paged levels and the external child file names, plus
// one entry per geometry for vertices, feature ids and indices, so they can be compared index by
// index with the container summary.
struct Counts : osg::NodeVisitor
{
    Counts() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::PagedLOD& lod) override
    {
        ++levels;
        // File names past the loaded children belong to children that are not in memory; only
        // those are recorded as links.
        for (unsigned i = lod.getNumChildren(); i < lod.getNumFileNames(); ++i)
            links.push_back(lod.getFileName(i));
        // Traversal continues below each paged level so nested levels and their geometries are
        // counted too.
        traverse(lod);
    }
    void apply(osg::Geometry& geometry) override
    {
        vertices.push_back(geometry.getVertexArray()->getNumElements());
        // Feature ids are read from the secondary colour array only when it is an unsigned int
        // array; otherwise the entry is 0.
        const auto* ids = dynamic_cast<const osg::UIntArray*>(geometry.getSecondaryColorArray());
        featureIds.push_back(ids ? ids->size() : 0);
        // The index count is the sum over all primitive sets of this geometry.
        indices.push_back(0);
        for (unsigned p = 0; p < geometry.getNumPrimitiveSets(); ++p)
            indices.back() += geometry.getPrimitiveSet(p)->getNumIndices();
    }
    size_t levels = 0;
    std::vector<std::string> links;
    std::vector<size_t> vertices, featureIds;
    std::vector<std::uint64_t> indices;
};

TEST(ContainerSummary, IndependentReaderSeesWhatTheSceneHolds)
{
    // The process id keeps the temporary folder apart from other test runs at the same time.
    const std::string folder = (fs::temp_directory_path() / ("velmor-summary-" + std::to_string(getpid()))).string();
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.depth = 1;
    options.childrenPerTile = 3;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    KxModelImportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(set.largeTile));
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
    ASSERT_TRUE(parser->Open(params)) << parser->GetLastError().ToStd();
    const std::string s3mb = folder + "/tile.s3mb";
    KxExportParams exportParams;
    exportParams.SetFilePathName(NerqUnicodeString().FromStd(s3mb));
    KxFileParseModel* writer = KxFileParseManager::CreateFileParser(515, false);
    EXPECT_TRUE(writer->ExportModelNode(exportParams, parser->GetModelNode())) << writer->GetLastError().ToStd();
    writer->Release();
    parser->Release();

    testdata::ContainerSummary summary;
    ASSERT_TRUE(testdata::ReadContainerSummary(s3mb, summary, error)) << error;
    Counts scene;
    osgDB::readRefNodeFile(set.largeTile)->accept(scene);

    EXPECT_EQ(summary.version, 1u);
    // The reader must report exactly one level per paged level that OpenSceneGraph finds.
    ASSERT_EQ(summary.levels.size(), scene.levels);
    EXPECT_TRUE(summary.ownPatches.empty());
    std::vector<std::string> links;
    // Links are gathered level by level, patch by patch, child by child; this order has to match
    // the visitor's order for the vector comparison to pass.
    for (const auto& level : summary.levels) {
        EXPECT_EQ(level.rangeMode, 1u);
        for (std::uint32_t p : level.patches)
            for (std::uint32_t child : summary.patches.at(p).children)
                links.push_back(summary.patches.at(child).file);
    }
    EXPECT_EQ(links, scene.links);
    // Skeletons and geometries are paired by position, so their counts must agree first.
    ASSERT_EQ(summary.skeletons.size(), scene.vertices.size());
    for (size_t k = 0; k < summary.skeletons.size(); ++k) {
        EXPECT_EQ(summary.skeletons[k].vertices, scene.vertices[k]) << k;
        EXPECT_EQ(summary.skeletons[k].featureIds, scene.featureIds[k]) << k;
        EXPECT_EQ(summary.skeletons[k].indices, scene.indices[k]) << k;
    }
    // The first skeleton must hold more vertices than a 16-bit index can address.
    EXPECT_GT(summary.skeletons[0].vertices, 65535u);
    ASSERT_EQ(summary.textures.size(), 2u);
    for (const auto& texture : summary.textures) {
        EXPECT_EQ(texture.encoding, 1u);
        EXPECT_EQ(texture.width, unsigned(options.textureSize));
    }
    // The folder is removed only here; a failed ASSERT above returns early and leaves it behind.
    fs::remove_all(folder);
}

} // namespace
