// Layers from a scene service, served over HTTP from 127.0.0.1 by the test: a whole scene, one
// named layer, a name the service does not list, and a host that does not answer.
#include "ViewerTestSupport.h"

#include <app/Velmor_Qt.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/TerrainLayers.h>

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

using namespace viewertest;

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Answers GET requests from a table of paths; anything else gets 404.
class TinyHttpServer : public QObject
{
public:
    explicit TinyHttpServer(const QMap<QByteArray, QByteArray>& files) : mFiles(files)
    {
        mServer.listen(QHostAddress::LocalHost);
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path); }
    const QList<QByteArray>& Requests() const { return mRequests; }

private:
    void Answer(QTcpSocket* socket)
    {
        QByteArray& pending = mPending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = pending.left(pending.indexOf("\r\n")).split(' ');
        const QByteArray path = words.size() > 1 ? words[1] : QByteArray();
        mRequests << path;
        mPending.remove(socket);
        const bool found = mFiles.contains(path);
        const QByteArray body = found ? mFiles.value(path) : QByteArray("not here");
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    QMap<QByteArray, QByteArray> mFiles;
    QMap<QTcpSocket*, QByteArray> mPending;
    QList<QByteArray> mRequests;
};

class SceneServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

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
          })
    {
    }

    void AddCustom(const QString& url, const char* layer, const char* scene, Qt::CheckState state)
    {
        mCatcher.Run([&] {
            QMetaObject::invokeMethod(&mWindow, "AddCustomLayer", Q_ARG(QString, url), Q_ARG(QString, U(layer)),
                                      Q_ARG(QString, U(scene)), Q_ARG(Qt::CheckState, state));
        });
    }
    Scene* TheScene() { return SceneOf(mWindow); }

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
    EXPECT_NEAR(TheScene()->GetFlyingOperator()->GetFlightTarget().longitude, 121.6, 0.05);
}

TEST_F(SceneServiceTest, CheckedNameLoadsThatLayerOnly)
{
    AddCustom(mServer.Url("/demo/"), "Building", "CBD", Qt::Checked);
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"Building"}));
    EXPECT_TRUE(Leaves(mWindow, "影像图层").isEmpty());
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 1);
    EXPECT_NEAR(TheScene()->GetFlyingOperator()->GetFlightTarget().latitude, 31.2, 0.05);
}

TEST_F(SceneServiceTest, UncheckedNameLoadsTheWholeScene)
{
    AddCustom(mServer.Url("/demo"), "ignored", "CBD", Qt::Unchecked);
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 3);
    EXPECT_EQ(Leaves(mWindow, "地形图层"), QStringList({"Ground"}));
}

TEST_F(SceneServiceTest, FailuresShowTheirWarnings)
{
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
        ModalCatcher catcher;
        catcher.Run([&] {
            QMetaObject::invokeMethod(&mWindow, "AddCustomLayer", Q_ARG(QString, c.url), Q_ARG(QString, U(c.layer)),
                                      Q_ARG(QString, U(c.scene)), Q_ARG(Qt::CheckState, Qt::Checked));
        });
        ASSERT_EQ(catcher.Boxes().size(), 1);
        EXPECT_EQ(catcher.Boxes()[0].title, U("图层加载"));
        EXPECT_EQ(catcher.Boxes()[0].text, U(c.message));
    }
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
    for (const char* group : {"S3M图层", "影像图层", "地形图层"})
        EXPECT_TRUE(Leaves(mWindow, group).isEmpty()) << group;
}

TEST_F(SceneServiceTest, SecondTerrainFromTheServiceIsRefused)
{
    AddCustom(mServer.Url("/demo"), "Ground", "CBD", Qt::Checked);
    AddCustom(mServer.Url("/demo"), "Ground", "CBD", Qt::Checked);
    EXPECT_EQ(mCatcher.BoxTexts(), QStringList({U("TIN地形只允许加载一个！")}));
    EXPECT_EQ(Leaves(mWindow, "地形图层"), QStringList({"Ground"}));
}

TEST_F(SceneServiceTest, AFailedDemoSceneLeavesNoTrace)
{
    mCatcher.Run([&] {
        QMetaObject::invokeMethod(&mWindow, "AddOnlineLayer", Q_ARG(std::string, mServer.Url("/nothing").toStdString()),
                                  Q_ARG(std::string, "demo"), Q_ARG(std::string, "CBD"));
    });
    EXPECT_TRUE(mCatcher.Boxes().isEmpty());
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
    EXPECT_EQ(mServer.Requests(), QList<QByteArray>({"/nothing/scenes/CBD.json"}));
}

} // namespace
