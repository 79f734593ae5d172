// Where map tiles are asked for, and how their answers are taken: addresses per scheme, and the
// fetcher's limits (size, time, requests at a time) against a server on 127.0.0.1.
#include "EngineTestSupport.h"

#include "network/TileAddress.h"
#include "network/TileFetcher.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A tile key (level, x, y) and the quadkey expected for it, one digit per level.
struct QuadKeyCase
{
    TileKey key;
    const char* quadkey;
};

class QuadKeyTest : public ::testing::TestWithParam<QuadKeyCase>
{
};

} // namespace

// Each digit is the x bit plus twice the y bit, from the top level down. Worked: at level 3, x = 3
// is 011 and y = 5 is 101, giving 0+2, 1+0, 1+2, which reads "213".
TEST_P(QuadKeyTest, NamesTheTileByItsQuadrants)
{
    EXPECT_EQ(QuadKey(GetParam().key).toStdString(), GetParam().quadkey);
}

// Bing Maps' own worked example is tile (3, 5) at level 3: "213".
INSTANTIATE_TEST_SUITE_P(Tiles, QuadKeyTest,
                         ::testing::Values(QuadKeyCase{{1, 0, 0}, "0"}, QuadKeyCase{{1, 1, 0}, "1"},
                                           QuadKeyCase{{1, 0, 1}, "2"}, QuadKeyCase{{1, 1, 1}, "3"},
                                           QuadKeyCase{{3, 3, 5}, "213"}, QuadKeyCase{{4, 15, 15}, "3333"}));

TEST(TileAddressTest, TemplatesAreFilledPerTile)
{
    TileKey key{5, 17, 9};
    // {z}, {x} and {y} are replaced by the key's level, column and row.
    EXPECT_EQ(TileUrl(OpenStreetMapSource("https://tile.example/{z}/{x}/{y}.png"), key).toStdString(),
              "https://tile.example/5/17/9.png");
    // For this key the source fills {subdomain} with 2, and the key "a b" is percent-encoded as
    // a%20b.
    EXPECT_EQ(TileUrl(BingMapsSource("http://t{subdomain}.example/a{quadkey}.jpeg?g=1&k={key}", "a b"), key)
                  .toStdString(),
              "http://t2.example/a" + QuadKey(key).toStdString() + ".jpeg?g=1&k=a%20b");
    // When the template has no {key} placeholder, the key is added as a "key" query item and the
    // template's own items are kept.
    QUrl withKey(TileUrl(BingMapsSource("http://t.example/a{quadkey}.jpeg?g=1", "K1"), key));
    EXPECT_EQ(QUrlQuery(withKey).queryItemValue("key").toStdString(), "K1") << "a key the template has no place for";
    EXPECT_EQ(QUrlQuery(withKey).queryItemValue("g").toStdString(), "1");
}

TEST(TileAddressTest, WmtsAsksForTheTileOfItsMatrixSetAndKeepsTheToken)
{
    // The two endpoints differ only in their path. The "_c" path must give geographic tiling with
    // matrix set "c", and the "_w" path Web Mercator with matrix set "w".
    struct Case
    {
        const char* endpoint;
        const char* matrixSet;
        TilingKind tiling;
    } cases[] = {
        {"http://t0.example.cn/img_c/wmts?tk=0123", "c", TilingKind::Geographic},
        {"http://t0.example.cn/img_w/wmts?tk=0123", "w", TilingKind::WebMercator},
    };
    for (const Case& c : cases) {
        TileSource source = WmtsSource(c.endpoint, "img");
        EXPECT_EQ(source.tiling, c.tiling) << c.endpoint;
        // Key {4, 11, 3} must become TILEMATRIX 4, TILECOL 11 and TILEROW 3: x is the column and y
        // is the row.
        QUrl url(TileUrl(source, {4, 11, 3}));
        QUrlQuery query(url);
        // The endpoint's path is kept, and its own tk item stays beside the WMTS items.
        EXPECT_EQ(url.path().toStdString(), QUrl(c.endpoint).path().toStdString());
        EXPECT_EQ(query.queryItemValue("tk").toStdString(), "0123") << c.endpoint;
        EXPECT_EQ(query.queryItemValue("REQUEST").toStdString(), "GetTile");
        EXPECT_EQ(query.queryItemValue("LAYER").toStdString(), "img");
        EXPECT_EQ(query.queryItemValue("TILEMATRIXSET").toStdString(), c.matrixSet);
        EXPECT_EQ(query.queryItemValue("TILEMATRIX").toStdString(), "4");
        EXPECT_EQ(query.queryItemValue("TILEROW").toStdString(), "3");
        EXPECT_EQ(query.queryItemValue("TILECOL").toStdString(), "11");
    }
}

namespace {

QByteArray SmallPng()
{
    // A 2×2 picture in a single colour, so pixel (0, 0) can be compared after the fetcher decodes
    // it.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lets answers in until the fetcher hands over a tile, at most five seconds.
std::vector<FetchedTile> TakeSoon(TileFetcher& fetcher)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<FetchedTile> tiles;
    // Events are pumped 20 ms at a time before each Take. The loop ends at the first non-empty
    // result or after 5 s, and an empty vector means nothing arrived.
    while (tiles.empty() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        tiles = fetcher.Take();
    }
    return tiles;
}

struct FetchCase
{
    const char* what;
    const char* path;
    int timeoutMs;
    const char* error;   // empty: the tile arrives
};

class TileFetcherTest : public ::testing::TestWithParam<FetchCase>
{
protected:
    // Runs once before the suite; its tests move the fetcher along with
    // QCoreApplication::processEvents.
    static void SetUpTestSuite() { EnsureApplication(); }
};

} // namespace

TEST_P(TileFetcherTest, TakesATileOrSaysWhyNot)
{
    const FetchCase& c = GetParam();
    // Any other path gets an empty answer, which the "missing" case expects to surface as HTTP
    // status 404.
    LocalHttpServer server([](const QByteArray& target) -> QByteArray {
        const QString path = QUrl(QString::fromLatin1(target)).path();
        if (path == "/tile.png")
            return SmallPng();
        if (path == "/text")
            return "not a picture";
        if (path == "/large")
            return QByteArray(8000, 'x');
        return QByteArray();
    });
    QTemporaryDir empty;
    // The server the "silent" case is sent to; that case expects no answer within its timeout.
    LocalHttpServer silent(empty.path(), true);
    FetchLimits limits;
    limits.timeoutMs = c.timeoutMs;
    // A 4000-byte cap: the 8000 bytes from /large exceed it, and the small PNG fits.
    limits.maxBytes = 4000;
    TileFetcher fetcher("test", limits);
    QString base = std::string(c.what) == "silent" ? silent.Url() : server.Url();
    // The token in the query lets the test check that no error message repeats it.
    fetcher.Want({{{3, 1, 2}, base + c.path + "?tk=secret"}});
    std::vector<FetchedTile> tiles = TakeSoon(fetcher);
    ASSERT_EQ(tiles.size(), 1u) << c.what;
    EXPECT_EQ(tiles[0].key, (TileKey{3, 1, 2}));
    // An empty expected error means the decoded tile must arrive.
    if (*c.error == 0) {
        EXPECT_EQ(tiles[0].image.size(), QSize(2, 2)) << tiles[0].error;
        EXPECT_EQ(tiles[0].image.pixelColor(0, 0), QColor(10, 200, 30));
    } else {
        EXPECT_TRUE(tiles[0].image.isNull()) << c.what;
        EXPECT_NE(tiles[0].error.find(c.error), std::string::npos) << c.what << ": " << tiles[0].error;
        EXPECT_EQ(tiles[0].error.find("secret"), std::string::npos);
    }
}

// The silent case waits only 300 ms, so its error arrives well inside TakeSoon's five seconds.
INSTANTIATE_TEST_SUITE_P(Answers, TileFetcherTest,
                         ::testing::Values(FetchCase{"a PNG tile", "/tile.png", 3000, ""},
                                           FetchCase{"missing", "/none.png", 3000, "HTTP status 404"},
                                           FetchCase{"not an image", "/text", 3000, "not an image"},
                                           FetchCase{"too large", "/large", 3000, "larger than 4000 bytes"},
                                           FetchCase{"silent", "/tile.png", 300, "no answer within 300 ms"}),
                         [](const ::testing::TestParamInfo<FetchCase>& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so spaces become underscores.
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST_F(TileFetcherTest, OnlyAFewRequestsAreUnderWayAndLaterWishesReplaceWaitingOnes)
{
    QTemporaryDir empty;
    LocalHttpServer silent(empty.path(), true);
    FetchLimits limits;
    // Held in a unique_ptr so it can be destroyed at a timed moment.
    std::unique_ptr<TileFetcher> fetcher(new TileFetcher("test", limits));
    std::vector<TileRequest> many;
    // Twenty requests to a server that never answers, so none of them finishes.
    for (int x = 0; x < 20; ++x)
        many.push_back({{5, x, 0}, silent.Url() + "/" + QString::number(x)});
    fetcher->Want(many);
    // Wishing for the same list twice sends no duplicates: after events are pumped, Sent equals
    // the default concurrency limit.
    fetcher->Want(many);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(fetcher->Sent(), limits.concurrent);
    // A wish for other tiles drops the twenty still waiting; none of them is sent later.
    fetcher->Want({});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(fetcher->Sent(), limits.concurrent);
    // Dropping the fetcher with its requests open returns at once, not when they time out.
    QElapsedTimer clock;
    clock.start();
    fetcher.reset();
    // Destroying the fetcher must return before the default timeout, even with requests still
    // open.
    EXPECT_LT(clock.elapsed(), limits.timeoutMs);
}
