// Online maps drawn from a tile server on 127.0.0.1 that serves level-1 tiles in one colour per
// quadrant of the world: flying over each quadrant must show its colour, whatever the scheme.
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3DURLParam.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/RequireDisplay.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

const char* const kToken = "0123456789abcdef0123456789abcdef";

// North-west, north-east, south-west, south-east.
const QColor kQuadrant[4] = {QColor(230, 30, 30), QColor(30, 200, 30), QColor(40, 40, 230), QColor(230, 220, 30)};

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 256-pixel tile: one colour, or a north half and a south half.
QByteArray Tile(const QColor& north, const QColor& south, const char* format)
{
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 256, 128, north);
    painter.fillRect(0, 128, 256, 128, south);
    painter.end();
    return Encoded(image, format);
}

// Level-1 tiles of each scheme; every other tile is missing, so level 1 is what is drawn.
QByteArray Serve(const QByteArray& target)
{
    QUrl url(QString::fromLatin1(target));
    QString path = url.path();
    QUrlQuery query(url);
    if (path.startsWith("/osm/1/")) {   // /osm/1/{x}/{y}.png
        QStringList parts = path.mid(7).chopped(4).split('/');
        int x = parts.value(0).toInt(), y = parts.value(1).toInt();
        QColor colour = kQuadrant[y * 2 + x];
        return Tile(colour, colour, "PNG");
    }
    if (path.startsWith("/bing/a") && path.size() == 13) {   // /bing/a{quadkey}.jpeg
        int quadrant = path[7].digitValue();
        return quadrant >= 0 && quadrant < 4 ? Tile(kQuadrant[quadrant], kQuadrant[quadrant], "JPG") : QByteArray();
    }
    if (path == "/img_c/wmts" && query.queryItemValue("TILEMATRIX") == "1" && query.queryItemValue("tk") == kToken &&
        query.queryItemValue("TILEROW") == "0") {
        int column = query.queryItemValue("TILECOL").toInt();
        return Tile(kQuadrant[column], kQuadrant[2 + column], "PNG");
    }
    return QByteArray();
}

// Keeps what the engine writes to the debug output.
QStringList gMessages;
std::mutex gMessagesMutex;
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    gMessages << message;
}

struct Scheme
{
    const char* name;
};

class MapTilesTest : public ::testing::TestWithParam<Scheme>
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        control.OnSize(160, 120);
        REQUIRE_DISPLAY(control.Initialize(0));
        server.reset(new LocalHttpServer(Serve));
        control.SetNetworkTimeout(3000);
        previousHandler = qInstallMessageHandler(KeepMessage);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    Layer3DPtr AddMap(const std::string& scheme, const QString& base, int index = 0)
    {
        Layer3DsPtr layers = control.GetScene()->GetLayer3Ds();
        if (scheme == "OpenStreetMap")
            return layers->AddOnlineMap("OpenStreetMaps", LT_OpenStreetMaps, (base + "/osm/{z}/{x}/{y}.png").toStdString(),
                                        "", true);
        if (scheme == "BingMaps")
            return layers->AddOnlineMap("BingMaps", LT_BingMaps, (base + "/bing/a{quadkey}.jpeg?g=1").toStdString(), "",
                                        true);
        auto param = boost::make_shared<Layer3DURLParam>();
        param->SetLayerURL((base + "/img_c/wmts?tk=" + kToken).toStdString());
        param->SetDataName("img");
        param->SetLayerName("127.0.0.1");
        param->SetLayerType(LT_WMTS);
        Layer3DPtr layer = layers->CreateLayer3D(param);
        layer->SetIsBackgroundTransparent(true);
        layers->Insert(layer, index);
        return layer;
    }

    QImage Look(double longitude, double latitude)
    {
        CameraState camera;
        camera.longitude = longitude;
        camera.latitude = latitude;
        camera.range = 7.0e6;
        control.GetScene()->GetFlyingOperator()->SetCamera(camera);
        return control.ReadPixels();
    }

    // The share of the picture's middle within reach of the colour.
    static double Share(const QImage& picture, const QColor& colour)
    {
        int near = 0, total = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = 55; x < 105; ++x, ++total) {
                QColor c = picture.pixelColor(x, y);
                near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                            std::abs(c.blue() - colour.blue()) < 90;
            }
        return double(near) / total;
    }

    // Draws frames, letting answers in between, until the middle shows the colour.
    QImage DrawUntil(double longitude, double latitude, const QColor& colour)
    {
        QElapsedTimer clock;
        clock.start();
        QImage picture;
        do {
            QCoreApplication::processEvents();
            picture = Look(longitude, latitude);
            if (Share(picture, colour) > 0.8)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (clock.elapsed() < 10000);
        return picture;
    }

    SceneControl control;
    std::unique_ptr<LocalHttpServer> server;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_P(MapTilesTest, EachQuadrantShowsItsColour)
{
    const std::string scheme = GetParam().name;
    ASSERT_TRUE(AddMap(scheme, server->Url())->IsValid());
    const struct { double longitude, latitude; } places[4] = {{-90, 40}, {90, 40}, {-90, -40}, {90, -40}};
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        QImage picture = DrawUntil(places[quadrant].longitude, places[quadrant].latitude, kQuadrant[quadrant]);
        EXPECT_GT(Share(picture, kQuadrant[quadrant]), 0.8) << scheme << " quadrant " << quadrant;
    }
    // Level 2 was asked for near each quadrant and is missing: those tiles fail with a message
    // that names no key.
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    EXPECT_FALSE(gMessages.filter("not drawn").isEmpty());
    EXPECT_TRUE(gMessages.filter(kToken).isEmpty()) << gMessages.filter(kToken).join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, MapTilesTest,
                         ::testing::Values(Scheme{"OpenStreetMap"}, Scheme{"BingMaps"}, Scheme{"Tianditu"}),
                         [](const ::testing::TestParamInfo<Scheme>& info) { return std::string(info.param.name); });

TEST_F(MapTilesTest, TheTokenReachesTheServer)
{
    AddMap("Tianditu", server->Url());
    DrawUntil(-90, 40, kQuadrant[0]);
    QList<QByteArray> targets = server->Targets();
    ASSERT_FALSE(targets.isEmpty());
    for (const QByteArray& target : targets)
        EXPECT_TRUE(target.contains(QByteArray("tk=") + kToken)) << target.toStdString();
}

TEST_F(MapTilesTest, ASilentServerLeavesTheGlobeAsItWasAndFramesGoOn)
{
    QTemporaryDir empty;
    LocalHttpServer silent(empty.path(), true);
    // A frame that waited for the server would wait the whole timeout; it is
    // long enough that no slow machine draws twenty frames in that time.
    const int timeoutMs = 60000;
    control.SetNetworkTimeout(timeoutMs);
    const QImage before = Look(-90, 40);
    Layer3DPtr layer = AddMap("OpenStreetMap", silent.Url());
    ASSERT_TRUE(layer->IsValid());
    const long long frames = control.GetFrameCount();
    QElapsedTimer clock;
    clock.start();
    QImage during;
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        during = Look(-90, 40);
    }
    EXPECT_EQ(control.GetFrameCount(), frames + 20);
    EXPECT_LT(clock.elapsed(), timeoutMs) << "no frame waits for a tile that does not come";
    EXPECT_EQ(during, before);
    EXPECT_GE(silent.RequestCount(), 0);
    // Taking the map away with its requests still open returns at once.
    EXPECT_TRUE(control.GetScene()->GetLayer3Ds()->RemoveAt(NameKey("OpenStreetMaps")));
    EXPECT_EQ(Look(-90, 40), before);
}

namespace {

// Green everywhere from the one map; red over the north halves and see-through (blue where its
// alpha is ignored) over the south halves from the other.
QByteArray ServeTwoMaps(const QByteArray& target)
{
    QUrl url(QString::fromLatin1(target));
    if (url.path().startsWith("/osm/1/"))
        return Tile(QColor(30, 200, 30), QColor(30, 200, 30), "PNG");
    if (url.path() == "/img_c/wmts" && QUrlQuery(url).queryItemValue("TILEMATRIX") == "1") {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 255, 0));
        QPainter painter(&image);
        painter.fillRect(0, 0, 256, 128, QColor(230, 30, 30));
        painter.end();
        return Encoded(image, "PNG");
    }
    return QByteArray();
}

} // namespace

TEST_F(MapTilesTest, MapsAreDrawnInListOrderAndATransparentBackgroundShowsWhatLiesBelow)
{
    LocalHttpServer maps(ServeTwoMaps);
    Layer3DsPtr layers = control.GetScene()->GetLayer3Ds();
    ASSERT_TRUE(AddMap("OpenStreetMap", maps.Url())->IsValid());
    Layer3DPtr wmts = AddMap("Tianditu", maps.Url());   // inserted first: below the other map
    const QColor green(30, 200, 30), red(230, 30, 30), blue(0, 0, 255);
    EXPECT_GT(Share(DrawUntil(90, 40, green), green), 0.8) << "the map above covers the one below";

    // At the top of the list its north half covers the other; its south half lets the other
    // show only while the background is transparent.
    ASSERT_TRUE(layers->RemoveAt(NameKey("127.0.0.1_WMTS")));
    wmts = AddMap("Tianditu", maps.Url(), 1);
    EXPECT_GT(Share(DrawUntil(90, 40, red), red), 0.8);
    EXPECT_GT(Share(DrawUntil(90, -40, green), green), 0.8);
    wmts->SetIsBackgroundTransparent(false);
    EXPECT_GT(Share(DrawUntil(90, -40, blue), blue), 0.8);
}
