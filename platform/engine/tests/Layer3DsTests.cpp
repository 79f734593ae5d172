// The 3D layer list: local caches, online maps, service endpoints, lookups and removal.
#include "EngineTestSupport.h"

#include <engine/GeoStyle3D.h>
#include <engine/Layer3D.h>
#include <engine/Layer3DURLParam.h>
#include <engine/Layer3Ds.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/Selection3D.h>

#include "state/SceneContext.h"

#include <osg/Group>
#include <osg/Node>
#include <osg/NodeVisitor>
#include <osg/StateSet>

#include <QTemporaryDir>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// SetUp writes an image cache, "photo", bounded by 116–117°E and 39–40°N, and a model profile,
// city.scp, centred on 116.5°E 39.9°N. Each test starts from those two files and from the empty
// layer list of a new scene.
class Layer3DsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the folder was not created, every path built below would point nowhere.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(WriteImageCache(folder.path(), "photo", 116.0, 40.0, 117.0, 39.0, 0xff0000));
        ASSERT_TRUE(WriteJsonModelProfile(folder.path() + "/city.scp", 116.5, 39.9, 50.0, "Tile_1/Tile_1.s3mb", 100));
    }

    std::string Path(const char* name) const { return (folder.path() + "/" + name).toStdString(); }

    QTemporaryDir folder;
    Scene scene;
    Layer3DsPtr layers = scene.GetLayer3Ds();
};

// A map service endpoint, as the base-map panel describes Tianditu's.
Layer3DURLParamPtr WmtsParam()
{
    // The layer name given here is the stem of the created layer's name. The tests expect that
    // name as "img.example.test_WMTS".
    Layer3DURLParamPtr param = boost::make_shared<Layer3DURLParam>();
    param->SetLayerURL("http://img.example.test/img_c/wmts?tk=secret");
    param->SetDataName("img");
    param->SetLayerName("img.example.test");
    param->SetLayerType(12);
    return param;
}

} // namespace

TEST_F(Layer3DsTest, LocalCachesLoadWithTypeNameAndBounds)
{
    Layer3DPtr city = layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    Layer3DPtr photo = layers->Add_LocalLayer(Path("photo.sci3d"), "photo", "photo");
    ASSERT_TRUE(city->IsValid());
    ASSERT_TRUE(photo->IsValid());
    // The type follows the cache kind, as checked: a .scp file gives 15 and a .sci3d file gives 1.
    EXPECT_EQ(city->GetType(), 15);
    EXPECT_EQ(photo->GetType(), 1);
    EXPECT_EQ(city->GetName().ToStd(250), "city");
    EXPECT_EQ(layers->GetCount(), 2);

    // The image cache's bounds come back exactly as they were written.
    Rectangle2DPtr bounds = photo->GetBounds();
    EXPECT_DOUBLE_EQ(bounds->GetLeft(), 116.0);
    EXPECT_DOUBLE_EQ(bounds->GetTop(), 40.0);
    EXPECT_DOUBLE_EQ(bounds->GetRight(), 117.0);
    EXPECT_DOUBLE_EQ(bounds->GetBottom(), 39.0);
    // 100 m either side of 116.5°E 39.9°N, by hand: 100 / (6378137 · cos 39.9°) radians of longitude.
    Rectangle2DPtr cityBounds = city->GetBounds();
    // Worked: cos 39.9° ≈ 0.767, so 100 / (6378137 × 0.767) ≈ 2.04e-5 rad ≈ 0.00117°. Left is
    // therefore about 116.49883 and right about 116.50117.
    double halfLon = 100.0 / (6378137.0 * std::cos(39.9 * M_PI / 180)) * 180 / M_PI;
    EXPECT_NEAR(cityBounds->GetLeft(), 116.5 - halfLon, 1e-6);
    EXPECT_NEAR(cityBounds->GetRight(), 116.5 + halfLon, 1e-6);
    // Only the centre latitude is checked, with a looser tolerance; the north–south extent is not
    // pinned.
    EXPECT_NEAR((cityBounds->GetTop() + cityBounds->GetBottom()) / 2, 39.9, 1e-5);
}

TEST_F(Layer3DsTest, RefusedFilesGiveAHandleThatWrapsNothing)
{
    // Each file below is refused for its own reason.
    ASSERT_TRUE(WriteFile(folder.path() + "/broken.scp", "{\"tiles\": [ not json and not xml"));
    ASSERT_TRUE(WriteFile(folder.path() + "/projected.scp",
                          "{\"position\": {\"x\": 500000, \"y\": 4400000, \"z\": 0}, \"tiles\": []}"));
    ASSERT_TRUE(WriteFile(folder.path() + "/nobounds.sci3d", "{\"image\": \"photo.png\"}"));
    ASSERT_TRUE(WriteFile(folder.path() + "/flipped.sci3d",
                          "{\"bounds\": {\"left\": 117, \"top\": 40, \"right\": 116, \"bottom\": 39}}"));
    // A terrain cache is written with valid bounds, yet it is still refused as a local layer.
    ASSERT_TRUE(WriteTerrainCache(folder.path(), "hills", 116, 40, 117, 39));
    // An image cache names its image inside its own folder.
    const QByteArray bounds = "\"bounds\": {\"left\": 116, \"top\": 40, \"right\": 117, \"bottom\": 39}";
    ASSERT_TRUE(WriteFile(folder.path() + "/up.sci3d", "{" + bounds + ", \"image\": \"../photo.png\"}"));
    ASSERT_TRUE(WriteFile(folder.path() + "/rooted.sci3d", "{" + bounds + ", \"image\": \"/etc/photo.png\"}"));
    // Its image is a PNG or JPEG file: another name would load another reader plugin.
    ASSERT_TRUE(WriteFile(folder.path() + "/scene.iv", "#Inventor V2.1 ascii\n"));
    ASSERT_TRUE(WriteFile(folder.path() + "/inventor.sci3d", "{" + bounds + ", \"image\": \"scene.iv\"}"));
    // The files fail in turn as: absent, unparseable, placed in projected metres, lacking bounds,
    // having left east of right, a terrain cache, a bare image, an image path climbing out of the
    // folder, an absolute image path, and an image that is neither PNG nor JPEG.
    for (const char* file : {"missing.scp", "broken.scp", "projected.scp", "nobounds.sci3d", "flipped.sci3d",
                             "hills.sct", "photo.png", "up.sci3d", "rooted.sci3d", "inventor.sci3d"}) {
        Layer3DPtr layer = layers->Add_LocalLayer(Path(file), "x", "x");
        // Even a refused file gives a non-null handle that callers can ask IsValid. None of these
        // files joins the list.
        ASSERT_TRUE(layer) << file;
        EXPECT_FALSE(layer->IsValid()) << file;
    }
    EXPECT_EQ(layers->GetCount(), 0);
}

TEST_F(Layer3DsTest, LookupsByNameAndIndex)
{
    layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    layers->Add_LocalLayer(Path("photo.sci3d"), "影像", "影像");
    // A UTF-8 Chinese name is found through NameKey like any other.
    EXPECT_EQ(layers->GetItem(NameKey("影像"), false)->GetType(), 1);
    EXPECT_EQ(layers->GetItem(NerqVariant(0), false)->GetNameUtf8(), "city");
    EXPECT_EQ(layers->GetItem(NerqVariant(1), false)->GetNameUtf8(), "影像");
    // GetItem's second argument decides case: with false, "CITY" misses "city"; with true, it
    // matches.
    EXPECT_FALSE(layers->GetItem(NameKey("CITY"), false)->IsValid());
    EXPECT_TRUE(layers->GetItem(NameKey("CITY"), true)->IsValid());
    // An unknown name, an index past the end, a negative index and an empty variant each give a
    // non-null handle that is not valid.
    for (const NerqVariant& missing : {NameKey("nowhere"), NerqVariant(2), NerqVariant(-1), NerqVariant()}) {
        Layer3DPtr layer = layers->GetItem(missing, false);
        ASSERT_TRUE(layer);
        EXPECT_FALSE(layer->IsValid());
    }
}

TEST_F(Layer3DsTest, ARemovedLayerIsHarmlessToUse)
{
    Layer3DPtr city = layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    ASSERT_TRUE(city->GetNode());
    // RemoveAt gives false for a name that is not listed, including one just removed.
    EXPECT_FALSE(layers->RemoveAt(NameKey("town")));
    EXPECT_TRUE(layers->RemoveAt(NameKey("city")));
    EXPECT_FALSE(layers->RemoveAt(NameKey("city")));
    EXPECT_EQ(layers->GetCount(), 0);
    // The caller's handle outlives the removal, but it turns invalid and holds no node.
    EXPECT_FALSE(city->IsValid());
    EXPECT_EQ(city->GetNode(), nullptr);
    // What the panels may still call on a handle they hold.
    city->SetIsVisible(false);
    city->SetCullMode(2);
    city->GetStyle3D()->SetFill3DMode(2);
    city->Refresh();
    std::vector<int> ids{1};
    EXPECT_FALSE(city->SetObjectVisible(ids, true));
    EXPECT_TRUE(city->GetBounds());
}

TEST_F(Layer3DsTest, TheSameFileTwiceIsTwoLayers)
{
    layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    EXPECT_EQ(layers->GetCount(), 2);
    // The second copy is listed as "city (2)", so removing "city" removes the first copy and
    // leaves one layer.
    EXPECT_TRUE(layers->RemoveAt(NameKey("city")));
    EXPECT_EQ(layers->GetCount(), 1);
    layers->RemoveAll();
    EXPECT_EQ(layers->GetCount(), 0);
}

// Layers are found by their names, so one that joins the list under a name already listed is
// named "<name> (n)" with the first free n from 2; each is then found, and removed, by its own.
TEST_F(Layer3DsTest, ALayerUnderATakenNameGetsANameOfItsOwn)
{
    // The suffix is appended to the whole requested name, never incremented. Adding "city (2)"
    // when "city (2)" is taken gives "city (2) (2)". Names are compared case-sensitively, so
    // "City" does not make "city" take a suffix.
    const struct
    {
        const char* what;
        std::vector<std::string> listed;
        std::string added;
        std::string named;
    } rows[] = {
        {"a free name", {"park"}, "city", "city"},
        {"a listed name", {"city"}, "city", "city (2)"},
        {"a name listed twice", {"city", "city"}, "city", "city (3)"},
        {"a cache named like the first copy", {"city (2)", "city"}, "city", "city (3)"},
        {"a copy's name added again", {"city", "city"}, "city (2)", "city (2) (2)"},
        {"a name in other case", {"City"}, "city", "city"},
        {"a Chinese name", {"影像"}, "影像", "影像 (2)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Layer3Ds& list = *layers;
        // Emptying the list at the start of each row keeps the names from the previous row from
        // counting.
        list.RemoveAll();
        std::vector<Layer3DPtr> handles;
        // Every layer reads the same file; only the names differ.
        for (const std::string& name : row.listed)
            handles.push_back(list.Add_LocalLayer(Path("city.scp"), name, name));
        handles.push_back(list.Add_LocalLayer(Path("city.scp"), row.added, row.added));
        EXPECT_EQ(handles.back()->GetNameUtf8(), row.named);
        // Every handle, renamed or not, is found by its own final name and resolves to the same
        // object, so no two listed layers share a name.
        for (const Layer3DPtr& layer : handles)
            EXPECT_EQ(list.GetItem(NameKey(layer->GetNameUtf8()), false), layer) << layer->GetNameUtf8();
    }
}

// Removing one of two layers of one name by its own name takes its drawing out of the scene
// and leaves the other's; the freed name goes to the next layer that asks for it.
TEST_F(Layer3DsTest, RemovingOneOfTwoLayersOfANameLeavesTheOtherDrawn)
{
    // The scene's group of layer drawings, where containsNode shows whether a layer is still
    // drawn.
    const osg::Group& drawn = *scene.GetContext()->layers;
    // Two passes: the first removes the original "city", the second removes the copy "city (2)".
    for (const char* first : {"city", "city (2)"}) {
        SCOPED_TRACE(first);
        Layer3DPtr one = layers->Add_LocalLayer(Path("city.scp"), "city", "city");
        Layer3DPtr two = layers->Add_LocalLayer(Path("city.scp"), "city", "city");
        ASSERT_EQ(two->GetNameUtf8(), "city (2)");
        // The nodes are held in ref_ptr so they stay alive after removal and can still be looked
        // for.
        osg::ref_ptr<osg::Node> nodes[] = {one->GetNode(), two->GetNode()};
        const int gone = std::string(first) == "city" ? 0 : 1;
        ASSERT_TRUE(layers->RemoveAt(NameKey(first)));
        EXPECT_FALSE(drawn.containsNode(nodes[gone].get()));
        EXPECT_TRUE(drawn.containsNode(nodes[1 - gone].get()));
        // Whichever layer is removed, the one left moves to index 0.
        EXPECT_EQ(layers->GetItem(NerqVariant(0), false), gone == 0 ? two : one);

        // The freed name is reused exactly: re-adding "city" gets "city" on the first pass and
        // "city (2)" on the second.
        EXPECT_EQ(layers->Add_LocalLayer(Path("city.scp"), "city", "city")->GetNameUtf8(), first);
        layers->RemoveAll();
    }
}

// A layer made apart and inserted joins under a name of its own as well.
TEST_F(Layer3DsTest, AnInsertedLayerUnderATakenNameGetsANameOfItsOwn)
{
    Layer3DURLParamPtr param = WmtsParam();
    Layer3DPtr first = layers->CreateLayer3D(param);
    Layer3DPtr second = layers->CreateLayer3D(param);
    // A created layer is not yet listed, so the two identical names only clash when the second one
    // is inserted; the suffix is given then.
    ASSERT_TRUE(layers->Insert(first, 0));
    ASSERT_TRUE(layers->Insert(second, 0));
    EXPECT_EQ(first->GetNameUtf8(), "img.example.test_WMTS");
    EXPECT_EQ(second->GetNameUtf8(), "img.example.test_WMTS (2)");
    // Inserting at 0 put the second layer ahead of the first, so removing it leaves the first at
    // index 0.
    EXPECT_TRUE(layers->RemoveAt(NameKey("img.example.test_WMTS (2)")));
    EXPECT_EQ(layers->GetItem(NerqVariant(0), false), first);
}

TEST_F(Layer3DsTest, OnlineMapsAndServiceEndpoints)
{
    Layer3DPtr bing = layers->AddOnlineMap("BingMaps", 22, "", "", true);
    Layer3DPtr osm = layers->AddOnlineMap("OpenStreetMaps", 24, "", "", true);
    EXPECT_TRUE(bing->IsValid());
    EXPECT_EQ(osm->GetType(), 24);
    // An online map spans the full 360° of longitude.
    EXPECT_DOUBLE_EQ(osm->GetBounds()->GetWidth(), 360.0);
    // An unknown map name gives a layer that is not valid.
    EXPECT_FALSE(layers->AddOnlineMap("Other", 5, "", "", true)->IsValid());

    Layer3DURLParamPtr param = WmtsParam();
    Layer3DPtr wmts = layers->CreateLayer3D(param);
    ASSERT_TRUE(wmts->IsValid());
    EXPECT_EQ(wmts->GetNameUtf8(), "img.example.test_WMTS");
    // The count covers only the two online maps.
    EXPECT_EQ(layers->GetCount(), 2) << "a created layer joins the list only when inserted";
    EXPECT_TRUE(layers->Insert(wmts, 0));
    EXPECT_FALSE(layers->Insert(wmts, 0)) << "a layer is listed once";
    EXPECT_EQ(layers->GetItem(NerqVariant(0), false), wmts);
    EXPECT_TRUE(layers->RemoveAt(NameKey("img.example.test_WMTS")));

    // A null param and a default-constructed param both give a layer that is not valid.
    EXPECT_FALSE(layers->CreateLayer3D(Layer3DURLParamPtr())->IsValid());
    EXPECT_FALSE(layers->CreateLayer3D(boost::make_shared<Layer3DURLParam>())->IsValid());
    // Insert refuses a null handle and a default-constructed Layer3D.
    EXPECT_FALSE(layers->Insert(Layer3DPtr(), 0));
    EXPECT_FALSE(layers->Insert(boost::make_shared<Layer3D>(), 0));
}

TEST_F(Layer3DsTest, DisplayPropertiesAndSharedStyle)
{
    Layer3DPtr city = layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    // Opacity is clamped to 0–100: 150 reads back as 100 and −3 as 0.
    city->SetOpaqueRate(150);
    EXPECT_EQ(city->GetOpaqueRate(), 100);
    city->SetOpaqueRate(-3);
    EXPECT_EQ(city->GetOpaqueRate(), 0);
    city->SetLoadTextureLOD(true, false, false);
    bool coarse, finer, finest;
    city->GetLoadTextureLOD(coarse, finer, finest);
    EXPECT_TRUE(coarse && !finer && !finest);
    city->SetMinVisibleAltitude(12.5);
    // After a maximum of 0 is set below it, the minimum still reads back as 12.5.
    city->SetMaxVisibleAltitude(0.0);
    EXPECT_DOUBLE_EQ(city->GetMinVisibleAltitude(), 12.5);
    city->SetIsVisible(false);
    // Hiding the layer zeroes its node mask; showing it again sets a non-zero mask.
    EXPECT_EQ(city->GetNode()->getNodeMask(), 0u);
    city->SetIsVisible(true);
    EXPECT_NE(city->GetNode()->getNodeMask(), 0u);

    city->GetStyle3D()->SetFill3DMode(3);
    city->GetStyle3D()->SetFillForeColor(0x11223344);
    // Fill mode 3 reads back as FILL_FACE_AND_LINE, and the colour is stored as given.
    EXPECT_EQ(city->GetStyle3D()->GetFill3DMode(), FILL_FACE_AND_LINE);
    EXPECT_EQ(city->GetStyle3D()->GetFillForeColor(), 0x11223344);
    city->GetSelection3D()->Add(7);
    city->GetSelection3D()->Add(9);
    EXPECT_EQ(city->GetSelection3D()->GetCount(), 2);
    EXPECT_EQ(city->GetSelection3D()->GetItem(0), 7);
    // An index past the selection gives −1.
    EXPECT_EQ(city->GetSelection3D()->GetItem(5), -1);

    std::vector<int> ids{7};
    EXPECT_TRUE(city->SetObjectVisible(ids, true));
    EXPECT_EQ(city->GetObjectVisibleIds(), ids);
    EXPECT_TRUE(city->GetObjectVisibleFlag());
    city->Refresh();
    // Each Refresh call is counted.
    EXPECT_EQ(city->GetRefreshCount(), 1);
}

// The modes of face culling that the nodes of a layer set on what they draw.
struct CullFaceStates : osg::NodeVisitor
{
    // Visits the node and all of its children. culled counts state sets that carry a CULLFACE
    // attribute; off counts state sets that turn GL_CULL_FACE off.
    CullFaceStates() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        if (const osg::StateSet* state = node.getStateSet()) {
            culled += state->getAttribute(osg::StateAttribute::CULLFACE) != nullptr;
            off += state->getMode(GL_CULL_FACE) == osg::StateAttribute::OFF;
        }
        traverse(node);
    }
    int culled = 0;
    int off = 0;
};

TEST_F(Layer3DsTest, CullModesReachTheDrawing)
{
    Layer3DPtr city = layers->Add_LocalLayer(Path("city.scp"), "city", "city");
    // A fresh visitor is used for each mode because its counts only grow. Mode 3 leaves a CULLFACE
    // attribute in the drawing; mode 1 leaves none and switches culling off.
    city->SetCullMode(3);
    CullFaceStates culling;
    city->GetNode()->accept(culling);
    EXPECT_GT(culling.culled, 0);
    city->SetCullMode(1);
    CullFaceStates both;
    city->GetNode()->accept(both);
    EXPECT_EQ(both.culled, 0);
    EXPECT_GT(both.off, 0);
}
