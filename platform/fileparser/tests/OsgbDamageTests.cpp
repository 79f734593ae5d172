// Damaged .osgb tiles: each is refused with its reason, on the road that keeps
// image files and on the one that leaves them out, without the scene-graph
// library taking the memory or time the damage claims.
#include "AddressLimit.h"
#include "OsgbSceneSummary.h"
#include "TestSupport.h"

#include <fileparser/KxOsgKeptImage.h>
#include <fileparser/KxOsgSceneReader.h>
#include <testdata/DamagedOsgb.h>
#include <testdata/OpenedFiles.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/NodeCallback>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using testdata::OsgbDamage;

TEST(OsgbDamage, EachDamagedTileIsRefusedWithItsReason)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    for (const OsgbDamage damage : testdata::kAllOsgbDamages) {
        // The others are good tiles to a reader that knows no set (below).
        if (testdata::OsgbDamagePlaceOf(damage) != testdata::OsgbDamagePlace::TileBytes)
            continue;
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string path = folder.path + "/damaged.osgb";
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb(path, damage, error)) << error;
        const std::string expected = "cannot read " + path + ": " + testdata::OsgbDamageReason(damage);
        for (bool withImages : {true, false}) {
            std::string readError;
            EXPECT_FALSE(KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), readError, withImages));
            EXPECT_EQ(readError, expected) << (withImages ? "with images" : "geometry only");
        }
        // The model parser says the same.
        std::string parseError;
        EXPECT_FALSE(ReadModel(path, 0, &parseError));
        EXPECT_NE(parseError.find(testdata::OsgbDamageReason(damage)), std::string::npos) << parseError;
    }
}

// A good tile whose link leads out of its set or to a file of another kind is
// read, with the link as the scene-graph library's pager would follow it (a
// folder its paged level stores comes first), so that a road can judge it; the
// reader opens nothing the link names. What the link names, when not named
// .osgb, is refused unopened: a text scene file whose proxy names an OBJ file,
// or an OBJ file, would reach the library's readers of those kinds, which read
// what a file names unchecked and crash on "f 1".
TEST(OsgbDamage, LinksAreKeptAsTheyLeadAndOnlyOsgbFilesAreRead)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    const std::string set = folder.path + "/set", outside = folder.path + "/outside";
    std::filesystem::create_directories(set);
    const std::string path = set + "/damaged.osgb";
    struct Case {
        OsgbDamage damage;
        std::string link; // as the model names it
    };
    const Case cases[] = {
        {OsgbDamage::LinkToProxyOfObj, "damaged.osg"},
        {OsgbDamage::LinkToObj, "damaged.obj"},
        {OsgbDamage::LinkAboveTheSet, "../outside/damaged_child.osgb"},
        {OsgbDamage::LinkByAbsolutePath, outside + "/damaged_child.osgb"},
        {OsgbDamage::LinkUnderDatabasePath, outside + "/damaged_child.osgb"},
        {OsgbDamage::LinkThroughSymlink, "damaged_link/damaged_child.osgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testdata::OsgbDamageName(c.damage));
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb(path, c.damage, error, outside)) << error;
        testdata::OpenedFiles inSet, outsideSet;
        ASSERT_TRUE(inSet.Watch(set) && outsideSet.Watch(outside));
        const std::unique_ptr<KxModelNode> model = ReadModel(path, 0, &error);
        ASSERT_TRUE(model) << error;
        ASSERT_EQ(model->GetPagedLODCount(), 1);
        const KxModelPagedLOD* level = model->GetPagedLOD(0);
        ASSERT_GT(level->GetPagedPatchCount(), 0);
        const std::vector<KxModelPagedPatch*>& links = level->GetPagedPatch(level->GetPagedPatchCount() - 1)->GetChildren();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links.front()->GetFileName().ToStd(), c.link);

        const std::string linked = (std::filesystem::path(set) / c.link).lexically_normal().string();
        if (linked.size() < 5 || linked.compare(linked.size() - 5, 5, ".osgb") != 0) {
            std::string readError;
            EXPECT_FALSE(KxReadOsgScene(linked, osgDB::Registry::instance()->getOptions(), readError));
            EXPECT_EQ(readError, "not an OSGB tile: " + linked);
            EXPECT_FALSE(ReadModel(linked, FT_OSGB));
        }
        EXPECT_EQ(inSet.Opened(), std::vector<std::string>({path}));
        EXPECT_EQ(outsideSet.Opened(), std::vector<std::string>());
    }
}

// A caller's options may hold a callback of their own for the files the
// library reads (the viewer's do): a tile's proxy is refused all the same.
TEST(OsgbDamage, ProxyIsRefusedWhateverFileCallbackTheCallerGives)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    const std::string path = folder.path + "/proxy.osgb";
    std::string error;
    ASSERT_TRUE(testdata::WriteDamagedOsgb(path, OsgbDamage::ProxyOfItself, error)) << error;
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
    options->setReadFileCallback(new osgDB::ReadFileCallback);
    std::string readError;
    EXPECT_FALSE(KxReadOsgScene(path, options.get(), readError));
    EXPECT_EQ(readError, "cannot read " + path + ": " + testdata::OsgbDamageReason(OsgbDamage::ProxyOfItself));
}

// An embedded image file is decoded by an image plugin alone: one named as a
// scene file, which the library would hand to the scene plugin its name
// picks, fails the tile, the texture's image as a cube map's.
TEST(OsgbDamage, EmbeddedImageNamedAsASceneFileFailsTheTile)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    image->setFileName("inner.osgb");
    ASSERT_TRUE(osgDB::writeImageFile(*image, folder.path + "/inner.osgb"));
    osg::ref_ptr<osg::TextureCubeMap> cube = new osg::TextureCubeMap;
    for (unsigned face = 0; face < 6; ++face)
        cube->setImage(face, image);
    const osg::ref_ptr<osg::Texture> textures[] = {new osg::Texture2D(image), cube};
    for (const osg::ref_ptr<osg::Texture>& texture : textures) {
        SCOPED_TRACE(texture->className());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->getOrCreateStateSet()->setTextureAttribute(0, texture);
        osg::ref_ptr<osgDB::Options> writing = new osgDB::Options("WriteImageHint=IncludeFile");
        writing->getDatabasePathList().push_back(folder.path);
        const std::string path = folder.path + "/tile.osgb";
        ASSERT_TRUE(osgDB::writeNodeFile(*geode, path, writing.get()));

        std::string error;
        EXPECT_FALSE(KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error));
        EXPECT_EQ(error, "cannot read " + path + ": an embedded image file is no image file");
    }
}

// An image a tile keeps in a file of its own is read from inside the tile's
// folder only; one outside it is left out, the tile read.
TEST(OsgbDamage, ExternalImageFilesAreReadFromTheTilesFolderOnly)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    std::filesystem::create_directories(folder.path + "/set/textures");
    struct Case {
        std::string named;     // as the tile names it
        std::string writtenAt; // where the image file is
        bool read;
    };
    const Case cases[] = {
        {"beside.png", folder.path + "/set/beside.png", true},
        {"textures/below.png", folder.path + "/set/textures/below.png", true},
        {"../above.png", folder.path + "/above.png", false},
        {folder.path + "/absolute.png", folder.path + "/absolute.png", false},
        {"textures/../../around.png", folder.path + "/around.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
        ASSERT_TRUE(osgDB::writeImageFile(*image, c.writtenAt));
        image->setFileName(c.named);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->getOrCreateStateSet()->setTextureAttribute(0, new osg::Texture2D(image));
        const std::string path = folder.path + "/set/tile.osgb";
        osg::ref_ptr<osgDB::Options> writing = new osgDB::Options("WriteImageHint=UseExternal");
        ASSERT_TRUE(osgDB::writeNodeFile(*geode, path, writing.get()));

        std::string error;
        osg::ref_ptr<osg::Node> scene = KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error);
        ASSERT_TRUE(scene) << error;
        const auto* texture = dynamic_cast<const osg::Texture2D*>(
            scene->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
        ASSERT_TRUE(texture);
        // Kept as the file it is, undecoded, byte for byte, as an embedded one is.
        const osg::Image* read = texture->getImage();
        const KxTextureData* kept = read ? KxKeptImageFile(*read) : nullptr;
        EXPECT_EQ(kept && kept->m_nWidth == 2 && kept->m_nHeight == 2, c.read);
        std::ifstream file(c.writtenAt, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                               std::istreambuf_iterator<char>());
        EXPECT_EQ(kept && kept->m_Encoded == bytes, c.read);
    }
}

// A good tile naming an image file beside it that can be no texture (its
// header claims more pixels than any texture or than it holds; a pipe) is
// read, the image left out by name undecoded; a read that takes no images
// never opens the file, and none opens a pipe.
TEST(OsgbDamage, ImageFilesThatCanBeNoTextureAreLeftOutUndecoded)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    for (const OsgbDamage damage : testdata::kAllOsgbDamages) {
        if (testdata::OsgbDamagePlaceOf(damage) != testdata::OsgbDamagePlace::ImageFile)
            continue;
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string path = folder.path + "/damaged.osgb";
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb(path, damage, error)) << error;
        const std::string image = testdata::OsgbDamageImageFile(path, damage);
        testdata::OpenedFiles opened;
        ASSERT_TRUE(opened.Watch(image));
        for (bool withImages : {false, true}) {
            KxOsgbImageScope images;
            std::string readError;
            EXPECT_TRUE(KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), readError, withImages, &images))
                << readError;
            if (!withImages) {
                EXPECT_EQ(images.imagesLeftOut, std::vector<std::string>());
                EXPECT_EQ(opened.Opened(), std::vector<std::string>()) << "geometry only";
                continue;
            }
            ASSERT_EQ(images.imagesLeftOut.size(), 1u);
            const std::string& line = images.imagesLeftOut.front();
            EXPECT_EQ(line.rfind(path + ": the image file " + std::filesystem::path(image).filename().string(), 0), 0u)
                << line;
            EXPECT_NE(line.find(testdata::OsgbDamageReason(damage)), std::string::npos) << line;
        }
        if (damage == OsgbDamage::ImageFileIsPipe)
            EXPECT_EQ(opened.Opened(), std::vector<std::string>());
    }
}

// Groups may hold groups read before them, named again by their ids: a chain
// of them is as deep as the file is long though no object lies inside
// another in the file, and a few groups that each hold the one below twice
// hold billions of paths down to the quad. Both fail the tile by their
// reasons, within the bounds of a thread's stack and of the memory a tile
// may take.
TEST(OsgbDamage, GroupsSharingGroupsBelowAreBounded)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    struct Case
    {
        const char* name;
        unsigned groups;
        bool twice;  // each group holds the one below twice, the top one alone is the scene
        const char* reason;
    };
    const Case cases[] = {{"a chain", 100000, false, "the scene is nested deeper than any tile"},
                          {"twice each", 40, true, "the scene repeats its parts past any tile's size"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osg::ref_ptr<osg::Group> top = new osg::Group;
        osg::ref_ptr<osg::Node> below = new osg::Geode;
        for (unsigned k = 0; k < c.groups; ++k) {
            osg::ref_ptr<osg::Group> group = new osg::Group;
            group->addChild(below);
            if (c.twice)
                group->addChild(below);
            else
                top->addChild(group);
            below = group;
        }
        osg::ref_ptr<osg::Node> scene = c.twice ? below : osg::ref_ptr<osg::Node>(top);
        const std::string path = folder.path + "/shared.osgb";
        const osg::ref_ptr<osgDB::Options> compressed = new osgDB::Options("Compressor=zlib");
        ASSERT_TRUE(osgDB::writeNodeFile(*scene, path, compressed.get()));
        // Let go from the bottom: from the top, the chain would be released by recursion as deep.
        for (unsigned i = 0; i < top->getNumChildren(); ++i)
            top->getChild(i)->asGroup()->removeChildren(0, 1);

        std::string error;
        EXPECT_FALSE(KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error));
        EXPECT_EQ(error, "cannot read " + path + ": " + c.reason);
    }
}

// Objects linked each to the one before by its id, as children, through user
// data, nested callbacks or (in files before version 112) arrays indexing one
// another: a chain as long as a tile's nesting may be reads as the library
// reads it; a longer one fails the tile before the library links more of it,
// as the library would release such a chain by recursion as deep.
struct LinkedChain
{
    const char* name;
    const char* writeOptions;
    unsigned within, past;                                   // the links of a chain that reads, and of one that fails
    std::function<osg::ref_ptr<osg::Node>(unsigned)> make;  // a scene whose last part heads a chain of that many links
    std::function<unsigned(osg::Node&)> length;              // the links of the chain the last part heads
};

osg::Node* LastChild(osg::Node& scene)
{
    osg::Group* group = scene.asGroup();
    return group && group->getNumChildren() ? group->getChild(group->getNumChildren() - 1) : nullptr;
}

// A group of `links` nodes, each linked by `link` to the one before it.
osg::ref_ptr<osg::Node> LinkedNodes(unsigned links, void (*link)(osg::Node& node, osg::Node* before))
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osg::Node> before;
    for (unsigned k = 0; k < links; ++k) {
        osg::ref_ptr<osg::Node> node = new osg::Node;
        link(*node, before.get());
        root->addChild(node);
        before = node;
    }
    return root;
}

// The links of the chain from `first` on, `next` of each.
template <typename Link, typename Next>
unsigned ChainLength(Link* first, Next next)
{
    unsigned length = 0;
    for (Link* link = first; link; link = next(*link))
        ++length;
    return length;
}

const LinkedChain kLinkedChains[] = {
    {"children", "", 200, 300,
     [](unsigned links) {
         osg::ref_ptr<osg::Group> root = new osg::Group;
         osg::ref_ptr<osg::Group> before;
         for (unsigned k = 0; k < links; ++k) {
             osg::ref_ptr<osg::Group> group = new osg::Group;
             if (before)
                 group->addChild(before);
             root->addChild(group);
             before = group;
         }
         return osg::ref_ptr<osg::Node>(root);
     },
     [](osg::Node& scene) {
         return ChainLength(LastChild(scene), [](osg::Node& node) { return LastChild(node); });
     }},
    {"user data", "", 250, 300,
     [](unsigned links) {
         return LinkedNodes(links, [](osg::Node& node, osg::Node* before) { node.setUserData(before); });
     },
     [](osg::Node& scene) {
         return ChainLength(LastChild(scene),
                            [](osg::Node& node) { return static_cast<osg::Node*>(node.getUserData()); });
     }},
    {"nested callbacks", "", 500, 600,
     [](unsigned links) {
         return LinkedNodes(links, [](osg::Node& node, osg::Node* before) {
             osg::ref_ptr<osg::Callback> callback = new osg::NodeCallback;
             callback->setNestedCallback(before ? before->getUpdateCallback() : nullptr);
             node.setUpdateCallback(callback);
         });
     },
     [](osg::Node& scene) {
         return ChainLength(LastChild(scene)->getUpdateCallback(),
                            [](osg::Callback& callback) { return callback.getNestedCallback(); });
     }},
    {"old index arrays", "TargetFileVersion=80", 500, 600,
     [](unsigned links) {
         osg::ref_ptr<osg::Geode> geode = new osg::Geode;
         osg::ref_ptr<osg::UIntArray> before;
         for (unsigned k = 0; k < links; ++k) {
             osg::ref_ptr<osg::UIntArray> vertices = new osg::UIntArray(1);
             vertices->setUserData(before);
             osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
             geometry->setVertexArray(vertices);
             geode->addDrawable(geometry);
             before = vertices;
         }
         return osg::ref_ptr<osg::Node>(geode);
     },
     [](osg::Node& scene) {
         return ChainLength(LastChild(scene)->asGeometry()->getVertexArray(),
                            [](osg::Array& array) { return static_cast<osg::Array*>(array.getUserData()); });
     }},
};

TEST(OsgbDamage, ChainsOfLinksReadUpToATilesNesting)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    const std::string path = folder.path + "/chain.osgb";
    for (const LinkedChain& chain : kLinkedChains) {
        for (const unsigned links : {chain.within, chain.past}) {
            SCOPED_TRACE(std::string(chain.name) + ", " + std::to_string(links) + " links");
            const osg::ref_ptr<osgDB::Options> options = new osgDB::Options(chain.writeOptions);
            ASSERT_TRUE(osgDB::writeNodeFile(*chain.make(links), path, options.get()));
            const osg::ref_ptr<osg::Node> plain = osgDB::readRefNodeFile(path);
            ASSERT_TRUE(plain);
            ASSERT_EQ(chain.length(*plain), links) << "as the library reads it";
            std::string error;
            const osg::ref_ptr<osg::Node> checked =
                KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error);
            if (links == chain.within) {
                ASSERT_TRUE(checked) << error;
                EXPECT_EQ(chain.length(*checked), links);
                EXPECT_TRUE(SummarizeOsgbScene(*checked) == SummarizeOsgbScene(*plain));
            } else {
                EXPECT_FALSE(checked);
                EXPECT_EQ(error, "cannot read " + path + ": the scene is nested deeper than any tile");
            }
        }
    }
}

// A file of plain nodes side by side is nested nowhere and links nothing, yet
// a megabyte of it names hundreds of thousands of objects, thousands of times
// the largest real tile's: the read fails by name before the library makes
// them all.
TEST(OsgbDamage, ScenesOfMoreObjectsThanAnyTileFail)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    const std::string path = folder.path + "/crowded.osgb";
    osg::ref_ptr<osg::Group> group = new osg::Group;
    for (int i = 0; i < 270000; ++i)
        group->addChild(new osg::Node);
    const osg::ref_ptr<osgDB::Options> compressed = new osgDB::Options("Compressor=zlib");
    ASSERT_TRUE(osgDB::writeNodeFile(*group, path, compressed.get()));
    group = nullptr;
    ASSERT_LT(std::filesystem::file_size(path), std::uintmax_t(4) << 20);
    std::string error;
    EXPECT_FALSE(KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error));
    EXPECT_EQ(error, "cannot read " + path + ": the scene holds more objects than any tile");
}

// A tile file is read up to the largest tile's size and refused past it, before
// the library reads a record: its read and conversion take a few times its
// size. The bytes past the scene are a hole of the file system, cheap to make.
TEST(OsgbDamage, FilesPastTheLargestTileAreRefusedUnread)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    const std::string path = folder.path + "/large.osgb";
    constexpr std::uintmax_t kLargestTile = std::uintmax_t(32) << 20;
    for (const std::uintmax_t size : {kLargestTile, kLargestTile + 1}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(osgDB::writeNodeFile(*osg::ref_ptr<osg::Geode>(new osg::Geode), path));
        std::filesystem::resize_file(path, size);
        std::string error;
        const bool read = KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error);
        EXPECT_EQ(read, size == kLargestTile) << error;
        if (!read)
            EXPECT_EQ(error, "cannot read " + path + ": the file is larger than any tile");
    }
}

// The damages that claim memory, read where taking it would end the process:
// each fails by its reason within a few hundred megabytes.
#ifndef VELMOR_SANITIZED_BUILD
TEST(OsgbDamage, MemoryClaimsFailUnderAnAddressLimit)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    for (const OsgbDamage damage : {OsgbDamage::OldArrayOfMillions, OsgbDamage::InflatesPastBound}) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string path = folder.path + "/damaged.osgb";
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb(path, damage, error)) << error;
        const std::string expected = "cannot read " + path + ": " + testdata::OsgbDamageReason(damage);
        const int status = ExitStatusUnderAddressLimit(size_t(256) << 20, [&] {
            std::string readError;
            const bool read = KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), readError);
            return !read && readError == expected ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
}

// A set that draws runs of vertices by first and count declares them in a few
// bytes: a run past the vertices fails the model by its reason, before the
// indices it claims (billions) are made.
TEST(OsgbDamage, RunsOfBillionsOfVerticesFailBeforeTheirIndicesAreMade)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    osg::ref_ptr<osg::DrawArrayLengths> lengths = new osg::DrawArrayLengths(GL_TRIANGLE_STRIP, 0);
    lengths->push_back(4);
    lengths->push_back(0x7FFFFFFF);
    const osg::ref_ptr<osg::PrimitiveSet> sets[] = {new osg::DrawArrays(GL_TRIANGLES, 0, 0x7FFFFFFF), lengths};
    for (const osg::ref_ptr<osg::PrimitiveSet>& set : sets) {
        SCOPED_TRACE(set->className());
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(4);
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(vertices);
        geometry->addPrimitiveSet(set);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(geometry);
        const std::string path = folder.path + "/runs.osgb";
        ASSERT_TRUE(osgDB::writeNodeFile(*geode, path));
        const int status = ExitStatusUnderAddressLimit(size_t(256) << 20, [&] {
            std::string error;
            return !ReadModel(path, 0, &error) &&
                           error.find("a primitive set has an index past its vertices") != std::string::npos
                       ? 0
                       : 1;
        });
        EXPECT_EQ(status, 0);
    }
}
#endif

} // namespace

namespace {

// What the fuzzing of the tile reader found, kept among its seeds: each file
// reads, or is refused, and its model is built without a fault of memory or
// a leak (the sanitizer builds tell).
TEST(OsgbDamage, FuzzFindingsReadSafely)
{
    KxFileParseManager::Initialize();
    const std::filesystem::path seeds = std::filesystem::path(VELMOR_SOURCE_DIR) / "fuzz/osgb_tile/corpus";
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        if (entry.path().filename().string().rfind("found-", 0) != 0)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++found;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        const osg::ref_ptr<osg::Node> scene =
            KxReadOsgbBytes(bytes, entry.path().string(), osgDB::Registry::instance()->getOptions(), error);
        KxModelNode model;
        if (scene)
            KxBuildOsgbModel(*scene, entry.path().string(), model, error);
    }
    EXPECT_GT(found, 0);
}

} // namespace
