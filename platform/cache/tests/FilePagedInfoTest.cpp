/*
 * Checks that KxFilePagedInfo builds a tree from a folder of tile files and reads it back from its
 * saved XML. Each test writes small tile files into a temporary folder, opens them with OpenTile
 * or OpenXML, and compares the result against expected text or boxes. Shape renders a tree as
 * nested names and RootOf picks the first patch of the first paged level, so most checks are a
 * single string comparison. The cases cover cycles, missing, unreadable and damaged files,
 * symbolic links, the depth bound, S3MB files, saving and reloading, and opens from several
 * threads at once.
 */
#include "TempFolderTest.h"

#include <cache/KxFilePagedInfo.h>

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <testdata/DamagedOsgb.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>
#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <filesystem>
#include <functional>
#include <thread>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// One triangle with its corners at (x, y, z) and one unit further on x and y.
osg::ref_ptr<osg::Geode> Triangle(double x, double y, double z)
{
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    corners->push_back(osg::Vec3(x, y, z));
    corners->push_back(osg::Vec3(x + 1, y, z));
    corners->push_back(osg::Vec3(x, y + 1, z));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(corners);
    // The three corners span x..x+1 and y..y+1 at height z, so Triangle(50,0,0) has the box
    // (50,0,0)-(51,1,0), which BoxesHoldOwnGeometryAndChildren relies on.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

class FilePagedInfoTest : public TempFolderTest {
protected:
    // A tile file holding one triangle at x and links to the given files.
    void WriteTile(const std::string& name, double x, const std::vector<std::string>& links)
    {
        osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
        // Child 0 holds the geometry itself, visible up to a distance of 100.
        lod->addChild(Triangle(x, 0, 0), 0.0f, 100.0f);
        for (std::size_t i = 0; i < links.size(); ++i) {
            // Link i becomes child i+1, so the links are stored in the order given, which is the
            // order the tree's children are expected in.
            lod->setFileName(unsigned(i + 1), links[i]);
            lod->setRange(unsigned(i + 1), 100.0f, 1e30f);
        }
        const fs::path path = m_dir / name;
        // Names such as "sub/c.osgb" need their folder to exist before the write.
        fs::create_directories(path.parent_path());
        // A failing ASSERT only returns from this helper, and the test goes on with the tile
        // missing.
        ASSERT_TRUE(osgDB::writeNodeFile(*lod, path.string()));
    }

    // The links left out as cycles, "file->link " each, relative to the test folder.
    std::string BackLinks(const KxFilePagedInfo& info) const
    {
        std::string text;
        // Pairs come out in the order the scan recorded them, relative to the test folder, each
        // followed by a space, so no back links give "".
        for (const KxFilePagedInfo::BackLink& back : info.GetBackLinks())
            text += back.file.lexically_relative(m_dir).generic_string() + "->" +
                    back.link.lexically_relative(m_dir).generic_string() + " ";
        return text;
    }

};

// The tree as "name(child,child)" text.
std::string Shape(const KxModelPagedPatch* patch)
{
    // Children appear in the order they were added, which follows the links, so "a(b,c)" means b
    // was linked before c.
    std::string text = patch->GetFileName().ToStd();
    if (!patch->GetChildren().empty()) {
        text += "(";
        for (std::size_t i = 0; i < patch->GetChildren().size(); ++i)
            text += (i ? "," : "") + Shape(patch->GetChildren()[i]);
        text += ")";
    }
    return text;
}

const KxModelPagedPatch* RootOf(const KxFilePagedInfo& info)
{
    const KxModelNode* node = info.GetModelNode();
    // Null when nothing was opened or there is no first level; the scan puts the root patch in
    // level 0.
    return node && node->GetPagedLOD(0) ? node->GetPagedLOD(0)->GetPagedPatch(0) : nullptr;
}

TEST_F(FilePagedInfoTest, MissingFilesCyclesAndOutsideLinksEndTheirBranch)
{
    // a links b before sub\c; the backslash is read as a separator, so this is the same file as
    // b's "sub/c.osgb".
    WriteTile("a.osgb", 0, {"b.osgb", "sub\\c.osgb"});
    WriteTile("b.osgb", 10, {"a.osgb", "missing.osgb", "sub/c.osgb"});
    WriteTile("sub/c.osgb", 20, {"../b.osgb"});
    std::ofstream(m_dir / "sub" / "broken.osgb") << "not a tile";
    // d's links are an unreadable file, a file above its folder, an absolute path outside the test
    // folder, and e.
    WriteTile("sub/d.osgb", 30, {"broken.osgb", "../a.osgb", "/etc/passwd", "e.osgb"});
    WriteTile("sub/e.osgb", 40, {});

    KxFilePagedInfo info;
    ASSERT_TRUE(info.OpenTile(Dir(), u"a.osgb"));
    // b is visited first and reaches sub/c, so a's own link to sub/c finds the file already in the
    // tree and adds nothing. missing.osgb ends its branch silently.
    EXPECT_EQ(Shape(RootOf(info)), "a.osgb(b.osgb(sub/c.osgb))");
    // The scan clears the node's own patch list, so all patches hang under the root.
    EXPECT_EQ(info.GetModelNode()->GetDataPatcheCount(-1), 0);
    // The links back up the way are named; the second link to sub/c.osgb is no cycle.
    EXPECT_EQ(BackLinks(info), "b.osgb->a.osgb sub/c.osgb->b.osgb ");

    // Opened with sub as its folder, d keeps only e: the broken file is not read, and ../a.osgb
    // and the absolute path lie outside.
    ASSERT_TRUE(info.OpenTile(Dir() + NerqUnicodeString(u"/sub"), u"d.osgb"));
    EXPECT_EQ(Shape(RootOf(info)), "d.osgb(e.osgb)");
    // Back links from the earlier open are not carried into this one.
    EXPECT_EQ(BackLinks(info), "");
}

// A tile linking to itself, to its parent or to the root: the tree holds each
// file once, and each link back is named once.
TEST_F(FilePagedInfoTest, LinksBackUpTheWayAreNamed)
{
    // Each file links to itself and to files above it on its way from the root, so every such link
    // should be left out and recorded.
    WriteTile("root.osgb", 0, {"mid.osgb", "root.osgb"});
    WriteTile("mid.osgb", 10, {"leaf.osgb", "mid.osgb"});
    WriteTile("leaf.osgb", 20, {"mid.osgb", "root.osgb", "leaf.osgb"});

    KxFilePagedInfo info;
    ASSERT_TRUE(info.OpenTile(Dir(), u"root.osgb"));
    EXPECT_EQ(Shape(RootOf(info)), "root.osgb(mid.osgb(leaf.osgb))");
    // Order of recording: leaf's three links come first because leaf's loop runs while mid's and
    // root's loops are still under way, then mid's self-link, then root's.
    EXPECT_EQ(BackLinks(info),
              "leaf.osgb->mid.osgb leaf.osgb->root.osgb leaf.osgb->leaf.osgb mid.osgb->mid.osgb root.osgb->root.osgb ");
    // Closing also drops the recorded back links.
    info.Close();
    EXPECT_EQ(BackLinks(info), "");
}

// Links whose text stays inside the folder but that resolve outside it through
// a symbolic link end their branch; a symbolic link that stays inside, or a
// root folder reached through one, is followed.
TEST_F(FilePagedInfoTest, SymbolicLinksOutOfTheFolderEndTheirBranch)
{
    WriteTile("tiles/root.osgb", 0, {"out.osgb", "away/c.osgb", "inside.osgb"});
    WriteTile("elsewhere/c.osgb", 10, {});
    WriteTile("tiles/real.osgb", 20, {});
    // out.osgb has inside-looking text but points at a file outside the tiles folder.
    fs::create_symlink(m_dir / "elsewhere" / "c.osgb", m_dir / "tiles" / "out.osgb");
    // away is a folder symbolic link leading out, so the text "away/c.osgb" stays inside while its
    // resolved path does not.
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "tiles" / "away");
    // A relative link to a sibling file resolves inside the folder and must be followed, with the
    // patch named by the link text.
    fs::create_symlink("real.osgb", m_dir / "tiles" / "inside.osgb");
    // alias reaches the tiles folder through a symbolic link, and opening from it must give the
    // same tree.
    fs::create_directory_symlink(m_dir / "tiles", m_dir / "alias");

    for (const char* folder : {"tiles", "alias"}) {
        KxFilePagedInfo info;
        ASSERT_TRUE(info.OpenTile(PathOf(folder), u"root.osgb")) << folder;
        EXPECT_EQ(Shape(RootOf(info)), "root.osgb(inside.osgb)") << folder;
    }
}

// The tiles of the damaged-tile table that lead away: a link to a file of
// another kind (an .osg file whose proxy names an OBJ file, an OBJ file) or
// out of the folder ends its branch unread, and a root file that is a
// symbolic link out of the folder gives no tree; the tree's reader opens
// nothing but the root file.
TEST_F(FilePagedInfoTest, TilesLeadingAwayAreNotOpened)
{
    // Tiles go in set; outside receives whatever files the damaged tiles point out to.
    const std::string set = (m_dir / "set").string(), outside = (m_dir / "outside").string();
    fs::create_directories(set);
    for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
        const testdata::OsgbDamagePlace place = testdata::OsgbDamagePlaceOf(damage);
        // Damage in the tile's own bytes or in an image file does not lead away from the folder,
        // so those kinds are not part of this check.
        if (place == testdata::OsgbDamagePlace::TileBytes || place == testdata::OsgbDamagePlace::ImageFile)
            continue;
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb(set + "/damaged.osgb", damage, error, outside)) << error;
        testdata::OpenedFiles inSet, outsideSet;
        // Records every file opened in either folder during the open that follows.
        ASSERT_TRUE(inSet.Watch(set) && outsideSet.Watch(outside));
        KxFilePagedInfo info;
        const bool read = info.OpenTile(PathOf("set"), u"damaged.osgb");
        // A bad link must still let the root be read, yet nothing but the root file may be opened.
        if (place == testdata::OsgbDamagePlace::Link) {
            ASSERT_TRUE(read);
            EXPECT_EQ(Shape(RootOf(info)), "damaged.osgb");
            EXPECT_EQ(inSet.Opened(), std::vector<std::string>({set + "/damaged.osgb"}));
        } else {
            // Other damage kinds must fail without opening any file in the set.
            EXPECT_FALSE(read);
            EXPECT_EQ(inSet.Opened(), std::vector<std::string>());
        }
        // Whatever the damage, nothing outside is opened.
        EXPECT_EQ(outsideSet.Opened(), std::vector<std::string>());
    }
}

TEST_F(FilePagedInfoTest, BoxesHoldOwnGeometryAndChildren)
{
    WriteTile("root.osgb", 0, {"fine.osgb"});
    WriteTile("fine.osgb", 50, {});

    KxFilePagedInfo info;
    ASSERT_TRUE(info.OpenTile(Dir(), u"root.osgb"));
    const KxModelPagedPatch* root = RootOf(info);
    ASSERT_EQ(root->GetChildren().size(), 1u);
    const KxBoundingBox fine = root->GetChildren()[0]->GetBoundingBox();
    // fine's box is its own triangle: (50,0,0)-(51,1,0).
    EXPECT_EQ(fine.GetMin(), KxVector3d(50, 0, 0));
    EXPECT_EQ(fine.GetMax(), KxVector3d(51, 1, 0));
    EXPECT_EQ(root->GetBoundingBox().GetMin(), KxVector3d(0, 0, 0));
    // The root's box merges its triangle (0,0,0)-(1,1,0) with its child's, giving
    // (0,0,0)-(51,1,0).
    EXPECT_EQ(root->GetBoundingBox().GetMax(), KxVector3d(51, 1, 0));
}

TEST_F(FilePagedInfoTest, DepthIsBounded)
{
    // A chain of MAX_DEPTH+5 files, each linking to the next, runs past the depth limit.
    const int files = KxFilePagedInfo::MAX_DEPTH + 5;
    for (int i = 0; i < files; ++i)
        WriteTile("l" + std::to_string(i) + ".osgb", i, {"l" + std::to_string(i + 1) + ".osgb"});
    KxFilePagedInfo info;
    ASSERT_TRUE(info.OpenTile(Dir(), u"l0.osgb"));
    int levels = 0;
    for (const KxModelPagedPatch* p = RootOf(info); p; p = p->GetChildren().empty() ? nullptr : p->GetChildren()[0])
        ++levels;
    // Depths 0 through MAX_DEPTH are kept, MAX_DEPTH+1 levels; the file at MAX_DEPTH+1 is refused.
    EXPECT_EQ(levels, KxFilePagedInfo::MAX_DEPTH + 1);

    // The saved tree keeps every level.
    KxMarkup markup;
    // Saving to markup and reading it back must give the same depth-limited chain.
    ASSERT_TRUE(info.SaveInfo(markup));
    ASSERT_TRUE(markup.Save(Dir() + NerqUnicodeString(u"/info.xml")));
    KxFilePagedInfo back;
    ASSERT_TRUE(back.OpenXML(Dir() + NerqUnicodeString(u"/info.xml")));
    EXPECT_EQ(Shape(RootOf(back)), Shape(RootOf(info)));
}

TEST_F(FilePagedInfoTest, S3MBFolderThroughItsParser)
{
    // Each file: one patch with a point at x, linking to the named files.
    const auto write = [this](const char* name, float x, std::vector<const char16_t*> links) {
        KxModelNode node;
        // Each file holds one paged patch, named after the file, with a geode and one child per
        // link.
        KxModelPagedPatch* patch = node.AddPagedLOD()->CreatePagedPatch(16.0f);
        patch->SetFileName(NerqUnicodeString(name));
        KxModelSkeleton* skeleton = new KxModelSkeleton(u"mesh");
        auto* vertices = new KxVertexDataPackage;
        // Two points, (x,0,0) and (x+1,1,1), so a file's box is (x,0,0)-(x+1,1,1).
        vertices->m_Vertices = {x, 0, 0, x + 1, 1, 1};
        auto* indices = new KxIndexPackage;
        indices->m_enOperationType = PT_POINT_LIST;
        indices->m_Indexes = {0, 1};
        skeleton->SetDataPackRef(vertices, indices);
        KxModelEMapPack pack;
        pack.AddSkeleton(skeleton);
        auto* geode = new KxModelGeode;
        geode->MakeFrom(pack);
        patch->AddGeode(geode);
        for (const char16_t* link : links) {
            KxModelPagedPatch* child = node.CreatePatch();
            child->SetFileName(link);
            patch->AddChild(child);
        }
        // As in the scan, the link children are kept only under their parent.
        node.GetDataPatches(-1).clear();
        KxExportParams params;
        params.SetFilePathName(NerqUnicodeString((m_dir / name).string().c_str()));
        // The parser is chosen by type number, and the node is exported straight to the file.
        KxFileParseModel* parser = KxFileParseManager::CreateFileParser(515, false);
        ASSERT_NE(parser, nullptr);
        EXPECT_TRUE(parser->ExportModelNode(params, &node));
        parser->Release();
    };
    // leaf.s3mb is never written, so that link must end its branch.
    write("top.s3mb", 0, {u"left.s3mb", u"right.s3mb", u"leaf.s3mb"});
    write("left.s3mb", 10, {});
    write("right.s3mb", 20, {});

    KxFilePagedInfo info;
    ASSERT_TRUE(info.OpenTile(Dir(), u"top.s3mb"));
    EXPECT_EQ(Shape(RootOf(info)), "top.s3mb(left.s3mb,right.s3mb)");
    // right's point at 20 reaches (21,1,1), which becomes the root's maximum through the merge.
    EXPECT_EQ(RootOf(info)->GetBoundingBox().GetMax(), KxVector3d(21, 1, 1));
}

TEST_F(FilePagedInfoTest, UnreadableRootGivesNoTree)
{
    KxFilePagedInfo info;
    // A missing root file gives false and no node, and SaveInfo then has nothing to save.
    EXPECT_FALSE(info.OpenTile(Dir(), u"none.osgb"));
    EXPECT_EQ(info.GetModelNode(), nullptr);
    KxMarkup markup;
    EXPECT_FALSE(info.SaveInfo(markup));

    // XML with a different root element, truncated XML and a missing file must each be refused.
    std::ofstream(m_dir / "other.xml") << "<DravelinCache><Patch file=\"x\"/></DravelinCache>";
    std::ofstream(m_dir / "broken.xml") << "<PagedTileInfo><Patch";
    for (const char16_t* name : {u"/other.xml", u"/broken.xml", u"/missing.xml"}) {
        EXPECT_FALSE(info.OpenXML(Dir() + NerqUnicodeString(name)));
        // A failed OpenXML must leave no tree behind.
        EXPECT_EQ(info.GetModelNode(), nullptr);
    }
}

// The generated oblique tile set, checked against boxes computed with
// OpenSceneGraph from every file of the folder.
TEST_F(FilePagedInfoTest, GeneratedTileFolderMatchesOpenSceneGraph)
{
    testdata::OsgbTileSetOptions options;
    options.folder = m_dir.string();
    // Depth 2 with two children per tile gives 1 + 2 + 4 = 7 files in the tile folder.
    options.depth = 2;
    options.childrenPerTile = 2;
    options.trianglesPerFile = 8;
    options.largeTile = false;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    const fs::path profileFolder = fs::path(set.profilePath).parent_path();
    const fs::path rootFile = set.rootFiles.at(0);
    const fs::path tileFolder = rootFile.parent_path();
    std::map<std::string, osg::BoundingBox> expected;
    for (const std::string& file : set.files) {
        // Only files in the root file's folder are expected in the tree.
        if (fs::path(file).parent_path() != tileFolder)
            continue;
        osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(file);
        ASSERT_TRUE(node) << file;
        osg::ComputeBoundsVisitor bounds;
        node->accept(bounds);
        expected[fs::path(file).lexically_relative(tileFolder).generic_string()] = bounds.getBoundingBox();
    }

    KxFilePagedInfo info;
    // The root is named relative to the profile folder, one level above the tile folder.
    ASSERT_TRUE(info.OpenTile(NerqUnicodeString(profileFolder.string().c_str()),
                              NerqUnicodeString(rootFile.lexically_relative(profileFolder).string().c_str())));
    const KxModelPagedPatch* root = RootOf(info);
    ASSERT_NE(root, nullptr);
    // Patch names are relative to the root file's folder, so the root is just its file name.
    EXPECT_EQ(root->GetFileName().ToStd(), rootFile.filename().string());

    std::size_t seen = 0;
    std::function<void(const KxModelPagedPatch*)> check = [&](const KxModelPagedPatch* patch) {
        ++seen;
        const auto found = expected.find(patch->GetFileName().ToStd());
        ASSERT_NE(found, expected.end()) << patch->GetFileName().ToStd();
        const KxBoundingBox box = patch->GetBoundingBox();
        for (int k = 0; k < 3; ++k) {
            // Every box must hold the OpenSceneGraph box, with 1e-3 of slack for float rounding.
            EXPECT_LE(box.GetMin()[k], found->second._min[k] + 1e-3);
            EXPECT_GE(box.GetMax()[k], found->second._max[k] - 1e-3);
        }
        for (const KxModelPagedPatch* child : patch->GetChildren()) {
            check(child);
            for (int k = 0; k < 3; ++k) {
                // A parent's box must contain each child's box, because children are merged into
                // it.
                EXPECT_LE(box.GetMin()[k], child->GetBoundingBox().GetMin()[k]);
                EXPECT_GE(box.GetMax()[k], child->GetBoundingBox().GetMax()[k]);
            }
        }
        if (patch->GetChildren().empty()) {
            for (int k = 0; k < 3; ++k) {
                // A leaf has nothing merged in, so its box must match its own geometry within
                // 1e-3.
                EXPECT_NEAR(box.GetMin()[k], found->second._min[k], 1e-3);
                EXPECT_NEAR(box.GetMax()[k], found->second._max[k], 1e-3);
            }
        }
    };
    check(root);
    // Every file in the folder appears once, and no other patch appears.
    EXPECT_EQ(seen, expected.size());
    EXPECT_EQ(seen, 7u); // the root, two children, four grandchildren

    // Through the tree file and back, names, shape and boxes stay exact.
    KxMarkup markup;
    ASSERT_TRUE(info.SaveInfo(markup));
    const NerqUnicodeString infoPath = Dir() + NerqUnicodeString(u"/info.xml");
    ASSERT_TRUE(markup.Save(infoPath));
    KxFilePagedInfo back;
    ASSERT_TRUE(back.OpenXML(infoPath));
    // After saving and reloading, the shape, the root's minimum and the first child's maximum must
    // come back equal.
    EXPECT_EQ(Shape(RootOf(back)), Shape(root));
    EXPECT_EQ(RootOf(back)->GetBoundingBox().GetMin(), root->GetBoundingBox().GetMin());
    EXPECT_EQ(RootOf(back)->GetChildren()[0]->GetBoundingBox().GetMax(), root->GetChildren()[0]->GetBoundingBox().GetMax());
    back.Close();
    // Closing leaves no tree.
    EXPECT_EQ(back.GetModelNode(), nullptr);
}

} // namespace

namespace {

TEST_F(FilePagedInfoTest, EightThreadsReadTheirTreesAtOnce)
{
    WriteTile("root.osgb", 0, {"a.osgb", "b.osgb"});
    WriteTile("a.osgb", 10, {"c.osgb"});
    WriteTile("b.osgb", 20, {});
    WriteTile("c.osgb", 30, {});
    // Initialize is called once before the threads start, so they do not first touch the parser
    // registry at the same time.
    KxFileParseManager::Initialize();

    // Each thread writes only its own slot, so the results need no lock.
    std::vector<std::string> shapes(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, &shapes, t] {
            for (int round = 0; round < 10; ++round) {
                KxFilePagedInfo info;
                // Ten rounds per thread repeat the opens, giving overlapping opens more chances to
                // meet.
                if (info.OpenTile(Dir(), u"root.osgb"))
                    shapes[t] = Shape(RootOf(info));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must have seen the full tree; a slot left empty would mean none of that
    // thread's ten opens succeeded.
    for (const std::string& shape : shapes)
        EXPECT_EQ(shape, "root.osgb(a.osgb(c.osgb),b.osgb)");
}

} // namespace
