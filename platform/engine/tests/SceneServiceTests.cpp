// Online scene services over HTTP, served from a folder on 127.0.0.1.
#include "EngineTestSupport.h"

#include "drawing/LayerDrawing.h"
#include "network/ServiceLayersJson.h"

#include <engine/Layer3D.h>
#include <engine/Layer3DServiceInfo.h>
#include <engine/Layer3DServicesList.h>
#include <engine/Layer3Ds.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/TerrainLayer.h>
#include <engine/TerrainLayers.h>

#include "network/HttpClient.h"

#include <osg/MatrixTransform>
#include <osg/PagedLOD>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Appended to the server's address to form the service URL. The fixture writes the scenes and
// datas folders below it.
const char* kServicePath = "/panoverse/services/demo/rest/panoverse";

class SceneServiceTest : public ::testing::Test
{
protected:
    // Writes one scene that lists five layers. park, photo and hills have data folders; ghost is
    // listed without data; broken has type -1 and no dataName. Then it serves root over HTTP on
    // 127.0.0.1.
    void SetUp() override
    {
        EnsureApplication();
        QString service = root.path() + kServicePath;
        ASSERT_TRUE(WriteFile(service + "/scenes/未命名场景.json",
                              "{\"scene\": \"未命名场景\", \"layers\": ["
                              "{\"name\": \"park\", \"dataName\": \"park\", \"type\": 15},"
                              "{\"name\": \"photo\", \"dataName\": \"photo\", \"type\": 1},"
                              "{\"name\": \"hills\", \"dataName\": \"hills\", \"type\": 8},"
                              "{\"name\": \"ghost\", \"dataName\": \"ghost\", \"type\": 15},"
                              "{\"name\": \"broken\", \"type\": -1}]}"));
        ASSERT_TRUE(WriteJsonModelProfile(service + "/datas/park/park.scp", 113.9, 22.5, 0, "Tile_1/Tile_1.s3mb", 80));
        ASSERT_TRUE(WriteImageCache(service + "/datas/photo", "photo", 113.0, 23.0, 114.0, 22.0, 0x00ff00));
        ASSERT_TRUE(WriteTerrainCache(service + "/datas/hills", "hills", 86.0, 28.5, 87.5, 27.5));
        server.reset(new LocalHttpServer(root.path()));
        url = (server->Url() + kServicePath).toStdString();
        control.SetNetworkTimeout(3000);
    }

    QTemporaryDir root;
    std::unique_ptr<LocalHttpServer> server;
    std::string url;
    SceneControl control;
};

} // namespace

TEST_F(SceneServiceTest, TheSceneListsItsLayers)
{
    Layer3DServicesListPtr list = control.GetLayer3DServicesList();
    ASSERT_TRUE(list->Load(url, "未命名场景")) << list->GetLastError();
    // All five listed entries count, including ghost and broken.
    ASSERT_EQ(list->GetCount(), 5);
    // GetItem takes either an index or a NameKey; index 0 is the first listed layer.
    Layer3DServiceInfoPtr park = list->GetItem(NerqVariant(0));
    EXPECT_EQ(park->GetName().ToStd(250), "park");
    EXPECT_EQ(park->GetDataName().ToStd(250), "park");
    EXPECT_EQ(park->GetType(), 15);
    EXPECT_EQ(list->GetItem(NameKey("hills"))->GetType(), 8);
    EXPECT_EQ(list->GetItem(NameKey("broken"))->GetType(), -1);
    EXPECT_EQ(list->GetItem(NameKey("broken"))->GetDataName().ToStd(250), "broken") << "data name defaults to the name";

    // An unknown name still returns an entry, carrying the asked name and a negative type. An
    // index past the five entries does the same.
    Layer3DServiceInfoPtr unknown = list->GetItem(NameKey("nowhere"));
    ASSERT_TRUE(unknown);
    EXPECT_LT(unknown->GetType(), 0);
    EXPECT_EQ(unknown->GetName().ToStd(250), "nowhere");
    EXPECT_LT(list->GetItem(NerqVariant(9))->GetType(), 0);

    // An access key in the service address travels with every request.
    EXPECT_TRUE(list->Load(url + "?key=0123", "未命名场景")) << list->GetLastError();
    EXPECT_TRUE(control.GetScene()->GetLayer3Ds()->Add(url + "?key=0123", "photo", "photo", 1)->IsValid());

    EXPECT_FALSE(list->Load(url, "no such scene"));
    // The failed load also empties the list that the earlier successful load had filled.
    EXPECT_EQ(list->GetCount(), 0) << "a failed load leaves no stale list";
    // An empty service URL or an empty scene name fails as well.
    EXPECT_FALSE(list->Load("", "未命名场景"));
    EXPECT_FALSE(list->Load(url, ""));
}

TEST_F(SceneServiceTest, ListedLayersLoadLikeLocalCaches)
{
    ScenePtr scene = control.GetScene();
    Layer3DPtr park = scene->GetLayer3Ds()->Add(url, "park", "park", 15);
    ASSERT_TRUE(park->IsValid());
    EXPECT_EQ(park->GetType(), 15);
    // The middle of the bounds must equal the profile's longitude of 113.9.
    EXPECT_NEAR((park->GetBounds()->GetLeft() + park->GetBounds()->GetRight()) / 2, 113.9, 1e-6);
    // Tiles are read from the service as the camera needs them.
    osg::MatrixTransform* placed = dynamic_cast<osg::MatrixTransform*>(LayerContent(*park->GetNode()->asGroup()));
    ASSERT_TRUE(placed);
    osg::PagedLOD* tile = dynamic_cast<osg::PagedLOD*>(placed->getChild(0));
    ASSERT_TRUE(tile);
    // The tile URL is the service URL, then /datas/<dataName>/, then the tile name from the
    // profile.
    EXPECT_EQ(tile->getFileName(0), url + "/datas/park/Tile_1/Tile_1.s3mb");

    Layer3DPtr photo = scene->GetLayer3Ds()->Add(url, "photo", "photo", 1);
    ASSERT_TRUE(photo->IsValid());
    EXPECT_DOUBLE_EQ(photo->GetBounds()->GetTop(), 23.0);

    TerrainLayerPtr hills = scene->GetTerrainLayers()->CreateTerrainLayer(url, "hills", "hills");
    ASSERT_TRUE(hills->IsValid());
    EXPECT_DOUBLE_EQ(hills->GetBounds()->GetLeft(), 86.0);
    // The terrain layer is not counted among the 3D layers, so only park and photo count.
    EXPECT_EQ(scene->GetLayer3Ds()->GetCount(), 2);
}

TEST_F(SceneServiceTest, UnknownLayersAreRefused)
{
    Layer3DsPtr layers = control.GetScene()->GetLayer3Ds();
    // ghost is listed but has no data, nowhere is not listed, the third name climbs to the scenes
    // folder, and the last is empty. Each add returns a layer object that is invalid.
    for (const char* name : {"ghost", "nowhere", "../../scenes/未命名场景", ""}) {
        Layer3DPtr layer = layers->Add(url, name, name, 15);
        ASSERT_TRUE(layer) << name;
        EXPECT_FALSE(layer->IsValid()) << name;
    }
    // A served cache may not reach outside its own folder, on the service or on this machine.
    QString service = root.path() + kServicePath;
    // The image path climbs into photo's folder. That target exists on the service, yet the layer
    // is refused.
    ASSERT_TRUE(WriteFile(service + "/datas/escape/escape.sci3d",
                          "{\"bounds\": {\"left\": 1, \"top\": 2, \"right\": 2, \"bottom\": 1}, "
                          "\"image\": \"../photo/photo.png\"}"));
    EXPECT_FALSE(layers->Add(url, "escape", "escape", 1)->IsValid());
    // A type of -1 is refused even for a listed layer.
    EXPECT_FALSE(layers->Add(url, "park", "park", -1)->IsValid());
    EXPECT_FALSE(control.GetScene()->GetTerrainLayers()->CreateTerrainLayer(url, "ghost", "ghost")->IsValid());
    // None of the refused adds are kept in the scene.
    EXPECT_EQ(layers->GetCount(), 0);
}

TEST_F(SceneServiceTest, UnreachableHostsFailClearlyWithinTheTimeout)
{
    // 500 ms per request. Each failing base must fail with a message in under 3000 ms, which
    // leaves room above the timeout.
    control.SetNetworkTimeout(500);
    QTemporaryDir empty;
    // The second argument makes this server take requests and never answer, the middle case below.
    LocalHttpServer hanging(empty.path(), true);
    struct Case
    {
        const char* what;
        QString base;
    } cases[] = {
        {"nothing listens", QString("http://127.0.0.1:%1").arg(ClosedPort())},
        {"the host never answers", hanging.Url()},
        {"not an HTTP address", "ftp://127.0.0.1"},
    };
    for (const Case& c : cases) {
        std::string service = (c.base + kServicePath).toStdString();
        Layer3DServicesListPtr list = control.GetLayer3DServicesList();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(list->Load(service, "未命名场景")) << c.what;
        EXPECT_FALSE(list->GetLastError().empty()) << c.what;
        EXPECT_FALSE(control.GetScene()->GetLayer3Ds()->Add(service, "park", "park", 15)->IsValid()) << c.what;
        EXPECT_LT(clock.elapsed(), 3000) << c.what;
    }
}

TEST_F(SceneServiceTest, AnswersLargerThanTheLimitAreRefused)
{
    QString scene = server->Url() + kServicePath + "/scenes/" + QString::fromStdString(engine::EncodeUrlPath("未命名场景.json"));
    QByteArray body;
    std::string error;
    // The last argument is a byte limit. The scene JSON is longer than 64 bytes, so the get fails,
    // leaves the body empty, and names the limit in the error.
    EXPECT_FALSE(engine::HttpGet(scene, 3000, body, error, 64));
    EXPECT_NE(error.find("larger than 64 bytes"), std::string::npos) << error;
    EXPECT_TRUE(body.isEmpty());
    // Without the limit the same file is read in full.
    EXPECT_TRUE(engine::HttpGet(scene, 3000, body, error)) << error;
    EXPECT_GT(body.size(), 64);
}

TEST_F(SceneServiceTest, AccessKeysStayOutOfMessages)
{
    control.SetNetworkTimeout(500);
    Layer3DServicesListPtr list = control.GetLayer3DServicesList();
    // The tk value in the query is an access key. The connection fails, and the resulting error
    // must not contain it.
    std::string service = QString("http://127.0.0.1:%1/panoverse/services/demo/rest/panoverse?tk=0123456789abcdef")
                              .arg(ClosedPort())
                              .toStdString();
    EXPECT_FALSE(list->Load(service, "未命名场景"));
    EXPECT_EQ(list->GetLastError().find("0123456789abcdef"), std::string::npos) << list->GetLastError();
}

TEST_F(SceneServiceTest, ASceneFromAnUnansweringServiceIsWaitedForOnce)
{
    control.SetNetworkTimeout(400);
    QTemporaryDir empty;
    LocalHttpServer hanging(empty.path(), true);
    std::string service = (hanging.Url() + kServicePath).toStdString();
    // The first request waits out the 400 ms timeout. The four adds on the same service that
    // follow must not each wait again.
    EXPECT_FALSE(control.GetLayer3DServicesList()->Load(service, "未命名场景"));
    for (const char* name : {"park", "photo", "hills", "ghost"})
        EXPECT_FALSE(control.GetScene()->GetLayer3Ds()->Add(service, name, name, 15)->IsValid()) << name;
    // One request waited for, not one per layer. The server's thread may take the request in
    // later than the client gave it up.
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 10 s, because the server thread may register the request after the client
    // has already given up.
    while (hanging.RequestCount() == 0 && clock.elapsed() < 10000)
        std::this_thread::yield();
    EXPECT_EQ(hanging.RequestCount(), 1) << "one wait, not one per layer";

    // A later request is a loading of its own and reaches the service again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The later add uses the answering service and succeeds.
    EXPECT_TRUE(control.GetScene()->GetLayer3Ds()->Add(url, "park", "park", 15)->IsValid());
}

TEST_F(SceneServiceTest, ALoadingCanBeCancelledWhileItWaits)
{
    // A 10 s timeout, so finishing well under it shows the cancel ended the wait.
    control.SetNetworkTimeout(10000);
    QTemporaryDir empty;
    LocalHttpServer hanging(empty.path(), true);
    std::string service = (hanging.Url() + kServicePath).toStdString();
    // Cancel is pressed once the server holds the request, from the events the wait runs.
    QTimer presser;
    // Runs every 5 ms from the event processing that the waiting load performs. It cancels only
    // once the server has taken the request, so the cancel lands during the wait.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (hanging.RequestCount() > 0) {
            presser.stop();
            control.CancelLoading();
        }
    });
    presser.start(5);
    QElapsedTimer clock;
    clock.start();
    Layer3DServicesListPtr list = control.GetLayer3DServicesList();
    EXPECT_FALSE(list->Load(service, "未命名场景"));
    // The error names the cancel rather than a timeout.
    EXPECT_NE(list->GetLastError().find("cancelled"), std::string::npos) << list->GetLastError();
    EXPECT_FALSE(control.GetScene()->GetLayer3Ds()->Add(service, "park", "park", 15)->IsValid());
    EXPECT_LT(clock.elapsed(), 10000) << "the loading waited until its time limit";
    // Still one request, so the add after the cancel did not ask the server again.
    EXPECT_EQ(hanging.RequestCount(), 1) << "the layer after the cancel was asked for";
    // The next load on the answering service works, so the cancel does not carry over.
    EXPECT_TRUE(list->Load(url, "未命名场景")) << "the next loading starts afresh";
}

// Whatever a server answers, only an object with a list of layers is read; every other JSON value
// (and anything that is not JSON) is refused without a member look-up on it.
TEST(SceneServiceAnswer, OnlyAnObjectWithALayerListIsRead)
{
    // Each case holds a server body, whether parsing must succeed, how many layers are kept, and
    // the type of the kept layer. In the mixed list only the object whose name is a string is
    // kept. Its type given as a string reads as -1, and a dataName given as an array falls back to
    // the name.
    struct Case
    {
        const char* body;
        bool ok;
        std::size_t layers;
        int type;   // of the one layer kept
    } cases[] = {
        {"2", false, 0, 0},
        {"[]", false, 0, 0},
        {"\"x\"", false, 0, 0},
        {"null", false, 0, 0},
        {"true", false, 0, 0},
        {"<html><body>502 Bad Gateway</body></html>", false, 0, 0},
        {"", false, 0, 0},
        {"{}", false, 0, 0},
        {"{\"layers\": 3}", false, 0, 0},
        {"{\"layers\": {\"name\": \"a\"}}", false, 0, 0},
        {"{\"layers\": [1, \"a\", null, [], {\"name\": 7}, {\"name\": \"a\", \"type\": \"15\"}]}", true, 1, -1},
        {"{\"layers\": [{\"name\": \"a\", \"dataName\": [\"b\"], \"type\": 15}]}", true, 1, 15},
    };
    for (const Case& c : cases) {
        std::vector<engine::ServiceLayerEntry> layers;
        std::string error;
        // The length comes from strlen, so the empty body is parsed with length 0.
        EXPECT_EQ(engine::ParseServiceLayers(c.body, std::strlen(c.body), layers, error), c.ok) << c.body;
        // An error message is set exactly when parsing fails.
        EXPECT_EQ(error.empty(), c.ok) << c.body;
        ASSERT_EQ(layers.size(), c.layers) << c.body;
        if (!layers.empty()) {
            EXPECT_EQ(layers[0].name, "a") << c.body;
            EXPECT_EQ(layers[0].dataName, "a") << "the data name defaults to the name: " << c.body;
            EXPECT_EQ(layers[0].type, c.type) << c.body;
        }
    }
}
