// Layers from a scene service, served over HTTP from 127.0.0.1 by the test: a whole scene, one
// named layer, a name the service does not list, a host that does not answer, and a loading
// cancelled from the add-layer panel.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>
#include <panels/AddLayers.h>
#include <panels/PixmapLabel.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/TerrainLayers.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>

using namespace viewertest;

namespace {

// Same helper as in the panel tests: expected Chinese texts are built from UTF-8 literals
// explicitly.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Answers GET requests from a table of paths, never answers the silent paths; anything else
// gets 404.
class TinyHttpServer : public QObject
{
public:
    // listen with no port lets the system pick a free localhost port, so callers must go through
    // Url to learn it.
    explicit TinyHttpServer(const QMap<QByteArray, QByteArray>& files, const QList<QByteArray>& silent = {})
        : mFiles(files), mSilent(silent)
    {
        mServer.listen(QHostAddress::LocalHost);
        // Every pending connection is drained in the loop. Each socket deletes itself once either
        // side disconnects.
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                // The socket is the context object, so this handler is dropped when the socket is
                // destroyed.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The path is appended directly after the port, so it must start with a slash or be empty.
    // Url("") gives the bare host stored as the demo host.
    QString Url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path); }
    const QList<QByteArray>& Requests() const { return mRequests; }

private:
    // A request may arrive in several chunks, so bytes are gathered per socket until the blank
    // line that ends the headers. Any request body is ignored.
    void Answer(QTcpSocket* socket)
    {
        QByteArray& pending = mPending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        // The request line "GET /demo/scenes/CBD.json HTTP/1.1" splits on spaces, and its second
        // word is the path. It must match a table key byte for byte, so a doubled slash or a query
        // string gets a 404.
        const QList<QByteArray> words = pending.left(pending.indexOf("\r\n")).split(' ');
        const QByteArray path = words.size() > 1 ? words[1] : QByteArray();
        // Every completed request is logged, silent ones included, so tests can tell that a
        // request went out even when it is never answered.
        mRequests << path;
        mPending.remove(socket);
        // A silent path leaves the connection open with no reply, so the client waits until its
        // timeout or a cancel.
        if (mSilent.contains(path))
            return;
        const bool found = mFiles.contains(path);
        const QByteArray body = found ? mFiles.value(path) : QByteArray("not here");
        // Content-Length together with Connection: close marks where the body ends, and the socket
        // is closed straight after the write.
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    QMap<QByteArray, QByteArray> mFiles;
    QList<QByteArray> mSilent;
    QMap<QTcpSocket*, QByteArray> mPending;
    QList<QByteArray> mRequests;
};

class SceneServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // Data files live at /demo/datas/<dataName>/<dataName>.<ext>. SlowModel and SlowTerrain list
    // one layer each whose data path is silent, Silent.json itself never answers, and the last
    // silent path is the list of the panel's first demo scene.
    SceneServiceTest()
        : mServer({
              {"/demo/scenes/CBD.json", R"({"layers": [
                   {"name": "Building", "dataName": "Building", "type": 15},
                   {"name": "Photo", "dataName": "Photo", "type": 1},
                   {"name": "Ground", "dataName": "Ground", "type": 8},
                   {"name": "Pipes", "dataName": "Pipes", "type": 3}]})"},
              {"/demo/datas/Building/Building.scp", ModelProfile(121.5, 31.2)},
              {"/demo/datas/Photo/Photo.sci3d", ImageProfile(121.0, 31.5, 122.0, 31.0)},
              {"/demo/datas/Ground/Ground.sct", TerrainProfile(121.0, 31.5, 122.0, 31.0)},
              {"/demo/datas/Pipes/Pipes.scp", ModelProfile(121.6, 31.3)},
              {"/demo/scenes/SlowModel.json", R"({"layers": [{"name": "Late", "dataName": "Late", "type": 15}]})"},
              {"/demo/scenes/SlowTerrain.json", R"({"layers": [{"name": "Hill", "dataName": "Hill", "type": 8}]})"},
          },
          {"/demo/scenes/Silent.json", "/demo/datas/Late/Late.scp", "/demo/datas/Hill/Hill.sct",
           "/panoverse/services/3D-SciencePark/rest/panoverse/scenes/SciencePark.json"})
    {
    }

    // The check state decides whether the layer name counts: the tests below show Checked loading
    // only the named layer and Unchecked loading the whole scene.
    void AddCustom(const QString& url, const char* layer, const char* scene, Qt::CheckState state)
    {
        mCatcher.Run([&] {
            QMetaObject::invokeMethod(&mWindow, "AddCustomLayer", Q_ARG(QString, url), Q_ARG(QString, U(layer)),
                                      Q_ARG(QString, U(scene)), Q_ARG(Qt::CheckState, state));
        });
    }
    Scene* TheScene() { return SceneOf(mWindow); }
    // Empty until the first request arrives, so the cancel test's comparison fails until the
    // loading has reached the server.
    QByteArray LastRequest() const { return mServer.Requests().isEmpty() ? QByteArray() : mServer.Requests().back(); }

    TinyHttpServer mServer;
    Velmor_Qt mWindow;
    ModalCatcher mCatcher;
};

TEST_F(SceneServiceTest, WholeSceneLoadsEveryListedLayer)
{
    mCatcher.Run([&] {
        QMetaObject::invokeMethod(&mWindow, "AddOnlineLayer", Q_ARG(std::string, mServer.Url("/demo").toStdString()),
                                  Q_ARG(std::string, "demo"), Q_ARG(std::string, "CBD"));
    });
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"Building"}));
    EXPECT_EQ(Leaves(mWindow, "影像图层"), QStringList({"Photo"}));
    EXPECT_EQ(Leaves(mWindow, "地形图层"), QStringList({"Ground"}));
    // Type 3 goes to the engine and is flown to, but the tree has no group for it.
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 3);
    EXPECT_EQ(TheScene()->GetTerrainLayers()->GetCount(), 1);
    // 121.6 is the longitude of Pipes, the last listed layer, and the 0.05 tolerance rules out
    // Building at 121.5, so the view is flown to the last layer loaded.
    EXPECT_NEAR(TheScene()->GetFlyingOperator()->GetFlightTarget().longitude, 121.6, 0.05);
}

TEST_F(SceneServiceTest, CheckedNameLoadsThatLayerOnly)
{
    // The URL here ends in a slash, yet the requests must still hit the server's exact paths.
    AddCustom(mServer.Url("/demo/"), "Building", "CBD", Qt::Checked);
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"Building"}));
    EXPECT_TRUE(Leaves(mWindow, "影像图层").isEmpty());
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 1);
    // 31.2 is Building's latitude, against 31.3 for Pipes, so the flight targets the named layer.
    EXPECT_NEAR(TheScene()->GetFlyingOperator()->GetFlightTarget().latitude, 31.2, 0.05);
}

TEST_F(SceneServiceTest, UncheckedNameLoadsTheWholeScene)
{
    AddCustom(mServer.Url("/demo"), "ignored", "CBD", Qt::Unchecked);
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 3);
    EXPECT_EQ(Leaves(mWindow, "地形图层"), QStringList({"Ground"}));
}

// The same service layer loaded again is a layer of its own: listed under a name of its own,
// and removed by its entry without the first.
TEST_F(SceneServiceTest, ALayerLoadedAgainHasAnEntryOfItsOwn)
{
    AddCustom(mServer.Url("/demo"), "Building", "CBD", Qt::Checked);
    AddCustom(mServer.Url("/demo"), "Building", "CBD", Qt::Checked);
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    // The second copy gets " (2)" appended to its entry name.
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"Building", "Building (2)"}));
    ASSERT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 2);
    // The first layer object is kept, to check that removing the second entry leaves it in place
    // and valid.
    const Layer3DPtr first = TheScene()->GetLayer3Ds()->GetItem(NerqVariant(0), false);

    QTreeWidget* tree = TreeOf(mWindow);
    // child(1) is the "Building (2)" entry.
    tree->setCurrentItem(Group(mWindow, "S3M图层")->child(1));
    mCatcher.Run([&] { QMetaObject::invokeMethod(&mWindow, "RemoveLayer"); });
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"Building"}));
    ASSERT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 1);
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetItem(NerqVariant(0), false), first);
    EXPECT_TRUE(first->IsValid());
}

TEST_F(SceneServiceTest, FailuresShowTheirWarnings)
{
    // Listening and then closing yields a localhost port with no listener, so connections are
    // refused at once instead of waiting out a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QString("http://127.0.0.1:%1/demo").arg(closed.serverPort());
    closed.close();

    const struct { const char* what; QString url; const char* layer; const char* scene; const char* message; } cases[] = {
        {"a name the service does not list", mServer.Url("/demo"), "Nowhere", "CBD", "加载失败!请确定图层名称是否正确"},
        {"an unknown scene", mServer.Url("/demo"), "Building", "Elsewhere", "加载失败!请确定服务地址、场景名称正确"},
        {"a host that does not answer", unreachable, "Building", "CBD", "加载失败!请确定服务地址、场景名称正确"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh catcher per case, so Boxes holds only that case's messages.
        ModalCatcher catcher;
        catcher.Run([&] {
            QMetaObject::invokeMethod(&mWindow, "AddCustomLayer", Q_ARG(QString, c.url), Q_ARG(QString, U(c.layer)),
                                      Q_ARG(QString, U(c.scene)), Q_ARG(Qt::CheckState, Qt::Checked));
        });
        ASSERT_EQ(catcher.Boxes().size(), 1);
        EXPECT_EQ(catcher.Boxes()[0].title, U("图层加载"));
        // A name the service does not list gets its own message, while an unknown scene and a dead
        // host share one.
        EXPECT_EQ(catcher.Boxes()[0].text, U(c.message));
    }
    // After all three failures, nothing has reached the engine or the tree.
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
    for (const char* group : {"S3M图层", "影像图层", "地形图层"})
        EXPECT_TRUE(Leaves(mWindow, group).isEmpty()) << group;
}

TEST_F(SceneServiceTest, SecondTerrainFromTheServiceIsRefused)
{
    AddCustom(mServer.Url("/demo"), "Ground", "CBD", Qt::Checked);
    AddCustom(mServer.Url("/demo"), "Ground", "CBD", Qt::Checked);
    // The second terrain is refused with a single message, and the first entry stays.
    EXPECT_EQ(mCatcher.BoxTexts(), QStringList({U("TIN地形只允许加载一个！")}));
    EXPECT_EQ(Leaves(mWindow, "地形图层"), QStringList({"Ground"}));
}

// A demo scene gives the user nothing to correct, so a service that fails it is reported, and
// nothing is loaded.
TEST_F(SceneServiceTest, AFailedDemoSceneIsReportedAndLeavesNoTrace)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QString("http://127.0.0.1:%1/demo").arg(closed.serverPort());
    closed.close();

    const struct { const char* what; QString url; QList<QByteArray> requests; } cases[] = {
        {"a service without the scene", mServer.Url("/nothing"), {"/nothing/scenes/CBD.json"}},
        {"a host that does not answer", unreachable, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModalCatcher catcher;
        // The request count is taken before the call, so only this case's requests are compared
        // below.
        const int asked = mServer.Requests().size();
        catcher.Run([&] {
            QMetaObject::invokeMethod(&mWindow, "AddOnlineLayer", Q_ARG(std::string, c.url.toStdString()),
                                      Q_ARG(std::string, "demo"), Q_ARG(std::string, "CBD"));
        });
        ASSERT_EQ(catcher.Boxes().size(), 1);
        EXPECT_EQ(catcher.Boxes()[0].title, U("图层加载"));
        // The message names the settings key that holds the demo host.
        EXPECT_TRUE(catcher.Boxes()[0].text.contains("demos/host")) << catcher.Boxes()[0].text.toStdString();
        EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
        // The dead host leaves no log entry. The missing scene logs only its list request, so no
        // layer data was asked for after the 404.
        EXPECT_EQ(mServer.Requests().mid(asked), c.requests);
    }
}

// A service that stops answering while a scene loads (its layer list, a model layer, a terrain,
// a demo scene's list): the add-layer panel's wait offers Cancel, which ends the loading long
// before the time limit, without a failure message and without a layer.
TEST_F(SceneServiceTest, TheAddLayerPanelCancelsALoadingThatWaits)
{
    // The demo scenes' host is the test's server, in settings of the test's own.
    static QTemporaryDir settings;
    // User-scope native settings are redirected into the temporary directory before the demo host
    // is written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings("Dravelin", "Velmor").setValue("demos/host", mServer.Url(""));
    // A null scene selects the panel's first demo-scene thumbnail instead of the typed service
    // fields.
    const struct { const char* scene; QByteArray unanswered; } cases[] = {
        {"Silent", "/demo/scenes/Silent.json"},
        {"SlowModel", "/demo/datas/Late/Late.scp"},
        {"SlowTerrain", "/demo/datas/Hill/Hill.sct"},
        {nullptr, "/panoverse/services/3D-SciencePark/rest/panoverse/scenes/SciencePark.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene ? c.scene : "the first demo scene");
        // A window per case, so each loading starts from an empty scene and the final counts
        // belong to that case alone.
        Velmor_Qt window;
        // The 20-second network limit is matched by the elapsed-time check below: finishing sooner
        // shows the cancel ended the wait, not the timeout.
        ViewOf(window)->GetSceneControl()->SetNetworkTimeout(20000);
        AddLayers* panel = window.findChild<AddLayers*>();
        ModalCatcher catcher;
        catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_AddLayers_Triggered"); });
        if (c.scene) {
            // Tab index 1 holds the service fields. The children are found by object name, so
            // renaming them in the panel breaks this test.
            panel->findChild<QTabWidget*>("AddlayerTabWidgetTab")->setCurrentIndex(1);
            panel->findChild<QLineEdit*>("LayerURLlineEdit")->setText(mServer.Url("/demo"));
            panel->findChild<QLineEdit*>("SceneNamelineEdit")->setText(c.scene);
        } else {
            QTest::mouseClick(panel->findChildren<PixmapLabel*>().value(0), Qt::LeftButton);
        }

        bool cancelled = false;
        QTimer presser;
        // Polls every 5 ms inside the event loop that runs during the click. It acts only once the
        // wait dialog is visible and modal and the unanswered path is the server's latest request,
        // which shows the loading is stuck on it.
        QObject::connect(&presser, &QTimer::timeout, [&] {
            QProgressDialog* wait = panel->findChild<QProgressDialog*>("ServiceLoadingDialog");
            if (!wait || !wait->isVisible() || !wait->isModal() || LastRequest() != c.unanswered)
                return;
            // Polling stops so that cancel is clicked only once.
            presser.stop();
            // A moment after the request went out.
            QTimer::singleShot(100, wait, [&cancelled, wait] {
                cancelled = true;
                // The first QPushButton found under the dialog is taken to be its cancel button.
                QTest::mouseClick(wait->findChild<QPushButton*>(), Qt::LeftButton);
            });
        });
        presser.start(5);
        QElapsedTimer clock;
        clock.start();
        // The timer fires during this call, while the loading is waiting inside it, so the checks
        // below see its end state.
        catcher.Run([&] { QTest::mouseClick(panel->findChild<QPushButton*>("AddButton"), Qt::LeftButton); });

        EXPECT_TRUE(cancelled);
        EXPECT_LT(clock.elapsed(), 20000) << "the loading ran until its time limit";
        EXPECT_TRUE(catcher.Boxes().isEmpty()) << catcher.BoxTexts().join('|').toStdString();
        // The add-layer panel is closed after a cancel as well.
        EXPECT_TRUE(panel->isHidden());
        EXPECT_EQ(SceneOf(window)->GetLayer3Ds()->GetCount(), 0);
        EXPECT_EQ(SceneOf(window)->GetTerrainLayers()->GetCount(), 0);
    }
}

} // namespace
