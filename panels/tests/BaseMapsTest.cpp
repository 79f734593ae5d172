// The base-map strip: which base-map layers the engine holds after each choice, which caption
// is marked, where the camera goes, and what a refused map leaves alone.
#include "PanelTestSupport.h"
#include "ViewerTestSupport.h"

#include <panels/BaseMaps.h>
#include <panels/PixmapLabel.h>

#include <app/EarthController.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3DURLParam.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <QLabel>

#include <boost/make_shared.hpp>

using namespace paneltest;

namespace {

// The exact style sheet of the chosen caption; Marked compares it as a whole string.
const char* const kBlue = "color:rgb(72, 118, 255)";
// Stored as the Tianditu token before each test; the expected Tianditu source ends with ?tk=
// followed by this value.
const char* const kToken = "0123456789abcdef0123456789abcdef";

class BaseMapsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override
    {
        SetUserSetting("basemaps/tianditu/token", kToken);
        // Binds the panel to this view before each test, so tile clicks act on this view's scene.
        panel.GetEarthController(&view);
    }
    // Cleared so the token and any URL set by a test do not stay in the user's settings.
    void TearDown() override { ClearUserSettings(); }

    Layer3Ds& Layers() { return *view.GetScene()->GetLayer3Ds(); }

    // Layer names joined by commas from index 0 up, so one string checks both which layers are
    // held and their order.
    QString Names()
    {
        QStringList names;
        for (int i = 0; i < Layers().GetCount(); ++i)
            names << QString::fromStdString(Layers().GetItem(NerqVariant(i))->GetNameUtf8());
        return names.join(",");
    }

    // Clicks the first tile whose scene name matches the key and stops there.
    void Choose(const char* key)
    {
        for (PixmapLabel* tile : panel.findChildren<PixmapLabel*>())
            if (tile->GetSceneName() == key) {
                LeftClick(tile);
                return;
            }
        ADD_FAILURE() << "no tile " << key;
    }

    // The caption in the accent colour; empty when none or several are.
    QString Marked()
    {
        // Tiles are skipped so only text captions count.
        QStringList marked;
        for (QLabel* label : panel.findChildren<QLabel*>())
            if (!qobject_cast<PixmapLabel*>(label) && label->styleSheet() == kBlue)
                marked << label->text();
        // No marked caption and several marked captions both give an empty string, so a step
        // expecting one name fails in either case.
        return marked.size() == 1 ? marked.front() : QString();
    }

    // A layer that was in the scene before any base map.
    void AddEarlierLayer()
    {
        // Inserted at index 0 as a WMTS layer named Roads; the expected lists show it as
        // Roads_WMTS.
        auto param = boost::make_shared<Layer3DURLParam>();
        param->SetLayerURL("http://maps.example/wmts");
        param->SetLayerName("Roads");
        param->SetLayerType(LT_WMTS);
        Layers().Insert(Layers().CreateLayer3D(param), 0);
    }

    // The view is declared before the panel, so it is built first and destroyed after it; the
    // panel receives its address in SetUp.
    EarthController view;
    BaseMaps panel;
};

TEST_F(BaseMapsTest, EachChoiceLeavesOneBaseMap)
{
    struct Step
    {
        const char* choose;
        const char* layers;   // names in list order
        const char* marked;
        bool flies;
    };
    // Choosing a map that is already held keeps a single layer of it. Bing Maps and OpenStreetMaps
    // go after Roads, the Tianditu layer goes to index 0, and Image removes the base map without
    // moving the camera or refreshing.
    const Step steps[] = {
        {"BingMaps", "Roads_WMTS,BingMaps", "BingMaps", true},
        {"BingMaps", "Roads_WMTS,BingMaps", "BingMaps", true},   // no second Bing Maps layer
        {"OpenStreetMaps", "Roads_WMTS,OpenStreetMaps", "OpenStreetMaps", true},
        {"Tianditu", "t0.tianditu.gov.cn_WMTS,Roads_WMTS", "天地图", true},
        {"Tianditu", "t0.tianditu.gov.cn_WMTS,Roads_WMTS", "天地图", true},
        {"BingMaps", "Roads_WMTS,BingMaps", "BingMaps", true},   // the Tianditu layer goes
        {"Tianditu", "t0.tianditu.gov.cn_WMTS,Roads_WMTS", "天地图", true},
        {"Image", "Roads_WMTS", "Image", false},
        {"OpenStreetMaps", "Roads_WMTS,OpenStreetMaps", "OpenStreetMaps", true},
        {"Image", "Roads_WMTS", "Image", false},
    };
    AddEarlierLayer();
    // Before any click the Image caption is the marked one.
    EXPECT_EQ(Marked(), "Image");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choose);
        const int refreshes = view.GetScene()->GetRefreshCount();
        // The camera starts away from the whole-globe bounds of every base map.
        view.GetScene()->GetFlyingOperator()->FlyToBounds(boost::make_shared<Rectangle2D>(116.0, 40.0, 117.0, 39.0), 0);
        const CameraState before = view.GetScene()->GetFlyingOperator()->GetFlightTarget();
        Choose(s.choose);
        EXPECT_EQ(Names(), s.layers);
        EXPECT_EQ(Marked(), QString::fromUtf8(s.marked));
        // Exactly one refresh for each choice that flies and none for Image.
        EXPECT_EQ(view.GetScene()->GetRefreshCount() - refreshes, s.flies ? 1 : 0);
        const CameraState after = view.GetScene()->GetFlyingOperator()->GetFlightTarget();
        EXPECT_EQ(after.range != before.range || after.longitude != before.longitude, s.flies);
    }
}

TEST_F(BaseMapsTest, TiandituLayerComesFromTheSettings)
{
    struct Case
    {
        const char* url;   // nullptr: the default
        const char* layer;
        const char* source;
    };
    // Without a url setting the default endpoint is used; the layer is named after the URL's host
    // plus _WMTS, e.g. tiles.example.cn_WMTS, and the source is the endpoint plus ?tk= and the
    // token.
    const Case cases[] = {
        {nullptr, "t0.tianditu.gov.cn_WMTS", "http://t0.tianditu.gov.cn/img_c/wmts?tk=0123456789abcdef0123456789abcdef"},
        {"https://tiles.example.cn/img_c/wmts", "tiles.example.cn_WMTS",
         "https://tiles.example.cn/img_c/wmts?tk=0123456789abcdef0123456789abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        if (c.url)
            SetUserSetting("basemaps/tianditu/url", c.url);
        // A new panel for each case, bound to the same view, which is why the layers are removed
        // at the end of each case.
        BaseMaps fresh;
        fresh.GetEarthController(&view);
        for (PixmapLabel* tile : fresh.findChildren<PixmapLabel*>())
            if (tile->GetSceneName() == "Tianditu")
                LeftClick(tile);
        // The Tianditu layer is read at index 0, where the steps test also places it.
        const Layer3DPtr layer = Layers().GetItem(NerqVariant(0));
        EXPECT_EQ(layer->GetNameUtf8(), c.layer);
        EXPECT_EQ(layer->GetSource(), c.source);
        EXPECT_EQ(layer->GetDataName(), "img");
        EXPECT_TRUE(layer->GetIsBackgroundTransparent());
        // Leaves the list empty so the next case finds its Tianditu layer at index 0 again.
        Layers().RemoveAll();
    }
}

TEST_F(BaseMapsTest, OnlineMapAddressesComeFromTheSettings)
{
    SetUserSetting("basemaps/osm/url", "https://osm.example/{z}/{x}/{y}.png");
    Choose("OpenStreetMaps");
    EXPECT_EQ(Layers().GetItem(NerqVariant(0))->GetSource(), "https://osm.example/{z}/{x}/{y}.png");
    // No user value is set for Bing Maps here, so the expected source is the default shipped with
    // the program.
    Choose("BingMaps");
    EXPECT_EQ(Layers().GetItem(NerqVariant(0))->GetSource(),
              "https://ecn.t{subdomain}.tiles.virtualearth.net/tiles/a{quadkey}.jpeg?g=1");
}

// A Tianditu choice the settings cannot serve changes nothing, and the user is told which
// setting is missing and where it goes.
TEST_F(BaseMapsTest, RefusedTiandituChangesNothing)
{
    struct Case
    {
        const char* what;
        const char* key;
        const char* value;
        const char* named;   // in the message
    };
    // An empty user value counts as missing: ServiceSetting returns it because the user file
    // contains the key, so the shipped default is never reached.
    const Case cases[] = {
        {"no access token", "basemaps/tianditu/token", "", "tianditu\\token"},
        {"no endpoint", "basemaps/tianditu/url", "", "tianditu\\url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty list, both Tianditu settings valid and Bing Maps chosen,
        // so the refused choice has a known state to leave alone.
        Layers().RemoveAll();
        SetUserSetting("basemaps/tianditu/token", kToken);
        SetUserSetting("basemaps/tianditu/url", "http://t0.tianditu.gov.cn/img_c/wmts");
        Choose("BingMaps");
        SetUserSetting(c.key, c.value);
        const int refreshes = view.GetScene()->GetRefreshCount();
        // The click runs inside the catcher, so the box it raises is recorded and its text can be
        // checked.
        viewertest::ModalCatcher catcher;
        catcher.Run([&] { Choose("Tianditu"); });
        ASSERT_EQ(catcher.Boxes().size(), 1);
        // The message names the missing setting as group and key joined by a backslash.
        EXPECT_TRUE(catcher.Boxes()[0].text.contains(c.named)) << catcher.Boxes()[0].text.toStdString();
        // It also names the user's settings file, where the value has to be entered.
        EXPECT_TRUE(catcher.Boxes()[0].text.contains("Velmor.conf")) << catcher.Boxes()[0].text.toStdString();
        EXPECT_EQ(Names(), "BingMaps");
        EXPECT_EQ(Marked(), "BingMaps");
        // Nothing is refreshed, so the camera and scene stay as Bing Maps left them.
        EXPECT_EQ(view.GetScene()->GetRefreshCount(), refreshes);
    }
}

// With no view bound, clicking every tile changes no mark, so only the starting Image caption has
// the accent colour.
TEST_F(BaseMapsTest, WithoutViewOrSceneNothingHappens)
{
    BaseMaps alone;
    for (PixmapLabel* tile : alone.findChildren<PixmapLabel*>())
        LeftClick(tile);
    QStringList marked;
    for (QLabel* label : alone.findChildren<QLabel*>())
        if (label->styleSheet() == kBlue)
            marked << label->text();
    EXPECT_EQ(marked, QStringList{"Image"});
}

TEST_F(BaseMapsTest, TilesNeverStayLarge)
{
    Choose("OpenStreetMaps");
    for (PixmapLabel* tile : panel.findChildren<PixmapLabel*>()) {
        Enter(tile);
        Leave(tile);
        // After hovering, every tile is back to 80x80, the chosen one as well, unlike the tiles of
        // the add-layer panel.
        EXPECT_EQ(tile->size(), QSize(80, 80)) << tile->GetSceneName().toStdString();
    }
}

} // namespace
