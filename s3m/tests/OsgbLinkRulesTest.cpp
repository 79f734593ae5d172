// OSGB sets whose tile pages to files the OSGB to S3MB road must not link: a
// file that is not an OSGB tile, and an OSGB tile outside the profile's
// folder. Both exist, so only the rule against them keeps them out; the
// output must still be clean, every link resolving inside it.
#include <s3m/S3MBTool.h>

#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

osg::ref_ptr<osg::Geode> TriangleGeode()
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(osg::Vec3(0, 0, 0));
    vertices->push_back(osg::Vec3(10, 0, 0));
    vertices->push_back(osg::Vec3(0, 10, 0));
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

// Adds to the root file a paged level of one triangle whose finer file is `link`.
bool AddPagedLink(const fs::path& rootFile, const std::string& link)
{
    osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(rootFile.string());
    osg::Group* root = node ? node->asGroup() : nullptr;
    if (!root)
        return false;
    osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
    lod->addChild(TriangleGeode());
    lod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
    lod->setRange(0, 0.0f, 256.0f);
    lod->setFileName(1, link);
    lod->setRange(1, 256.0f, 1e30f);
    root->addChild(lod);
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
    return osgDB::writeNodeFile(*root, rootFile.string(), options.get());
}

TEST(OsgbLinkRules, FilesThatAreNoTileOfTheSetAreNotLinked)
{
    struct Case
    {
        const char* name;
        const char* link; // as the root file names it, relative to its folder; the file is written there
    };
    const Case cases[] = {
        {"a file that is not an OSGB tile", "Tile_extra.osg"},
        {"an OSGB tile outside the profile's folder", "../../../Outside/Outside.osgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::TempFolder temp;
        testdata::OsgbTileSetOptions options;
        options.folder = temp.path + "/set";
        options.depth = 1;
        options.childrenPerTile = 2;
        options.trianglesPerFile = 8;
        options.largeTile = false;
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        const fs::path root = set.rootFiles.front();
        const fs::path written = (root.parent_path() / c.link).lexically_normal();
        fs::create_directories(written.parent_path());
        ASSERT_TRUE(osgDB::writeNodeFile(*TriangleGeode(), written.string())) << written;
        ASSERT_TRUE(AddPagedLink(root, c.link));

        const std::string out = temp.path + "/out/";
        const ConversionResult result =
            S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(out.c_str()));
        EXPECT_EQ(result.filesFailed, 0) << (result.failures.empty() ? "" : result.failures.front());
        const testdata::LinkReport links = testdata::CheckLinks(out, result.profilePath);
        EXPECT_TRUE(links.Clean()) << links.Describe();
        EXPECT_EQ(links.ReachedWithExtension(".s3mb"), set.files.size());
    }
}

} // namespace
