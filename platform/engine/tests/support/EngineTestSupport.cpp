#include "EngineTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <osg/Geode>
#include <osg/Material>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <chrono>
#include <thread>

NerqVariant NameKey(const std::string& name)
{
    NerqUnicodeString text;
    text.FromStd(name, 250);
    return NerqVariant(text);
}

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "platform_engine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

LocalHttpServer::LocalHttpServer(const QString& folder, bool silent) : mFolder(folder), mSilent(silent)
{
    start();
    while (mPort == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

LocalHttpServer::~LocalHttpServer()
{
    quit();
    wait();
}

QString LocalHttpServer::Url() const
{
    return QString("http://127.0.0.1:%1").arg(int(mPort));
}

void LocalHttpServer::run()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket]() {
                QByteArray request = socket->peek(8192);
                if (!request.contains("\r\n\r\n") || mSilent)
                    return;
                socket->readAll();
                ++mRequests;
                QByteArray target = request.split(' ').value(1);
                QString path = QUrl(QString::fromLatin1(target)).path(QUrl::FullyDecoded);
                QFile file(mFolder + path);
                QByteArray answer;
                if (!path.contains("..") && QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
                    QByteArray body = file.readAll();
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
                } else {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                }
                socket->write(answer);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    mPort = server.serverPort();
    exec();
}

int ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    int port = probe.serverPort();
    probe.close();
    return port;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

namespace {

QByteArray BoundsJson(double left, double top, double right, double bottom)
{
    return QString("\"bounds\": {\"left\": %1, \"top\": %2, \"right\": %3, \"bottom\": %4}")
        .arg(left, 0, 'g', 17).arg(top, 0, 'g', 17).arg(right, 0, 'g', 17).arg(bottom, 0, 'g', 17)
        .toUtf8();
}

} // namespace

bool WriteImageCache(const QString& folder, const QString& name, double left, double top, double right,
                     double bottom, unsigned rgb)
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(QColor::fromRgb(rgb));
    QDir().mkpath(folder);
    if (!image.save(folder + "/" + name + ".png"))
        return false;
    QByteArray json = "{" + BoundsJson(left, top, right, bottom) + ", \"image\": \"" + name.toUtf8() + ".png\"}";
    return WriteFile(folder + "/" + name + ".sci3d", json);
}

bool WriteTerrainCache(const QString& folder, const QString& name, double left, double top, double right,
                       double bottom)
{
    QByteArray json = "{" + BoundsJson(left, top, right, bottom) +
                      ", \"columns\": 3, \"rows\": 2, \"heights\": [0, 100, 200, 300, 400, 500]}";
    return WriteFile(folder + "/" + name + ".sct", json);
}

bool WriteJsonModelProfile(const QString& path, double lon, double lat, double height, const QString& tile,
                           double half)
{
    QString json = QString("{\"asset\": \"Dravelin\", \"position\": {\"x\": %1, \"y\": %2, \"z\": %3}, "
                           "\"tiles\": [{\"url\": \"%4\", \"boundingbox\": {\"min\": {\"x\": %5, \"y\": %5, "
                           "\"z\": 0}, \"max\": {\"x\": %6, \"y\": %6, \"z\": %6}}}]}")
                       .arg(lon, 0, 'g', 17).arg(lat, 0, 'g', 17).arg(height, 0, 'g', 17).arg(tile)
                       .arg(-half, 0, 'g', 17).arg(half, 0, 'g', 17);
    return WriteFile(path, json.toUtf8());
}

bool WriteOsgbModelCache(const QString& folder, const QString& name, double lon, double lat, double half,
                         unsigned rgb)
{
    osg::ref_ptr<osg::ShapeDrawable> box =
        new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, half), float(2 * half)));
    box->setColor(osg::Vec4(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(box);
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    QString tile = "Data/Tile_+000_+000/Tile_+000_+000.osgb";
    QDir().mkpath(folder + "/Data/Tile_+000_+000");
    if (!osgDB::writeNodeFile(*geode, (folder + "/" + tile).toStdString()))
        return false;
    QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<DravelinCache xmlns:qrl=\"http://www.dravelin.example/DravelinCache/vectorltile\">\n"
                          " <qrl:Position><qrl:X>%1</qrl:X><qrl:Y>%2</qrl:Y><qrl:Z>0</qrl:Z></qrl:Position>\n"
                          " <qrl:OSGFiles><qrl:Files><qrl:FileName>Data\\Tile_+000_+000\\Tile_+000_+000.osgb"
                          "</qrl:FileName><qrl:BoundingSphere><qrl:CenterX>0</qrl:CenterX><qrl:CenterY>0"
                          "</qrl:CenterY><qrl:CenterZ>%3</qrl:CenterZ><qrl:Radius>%4</qrl:Radius>"
                          "</qrl:BoundingSphere></qrl:Files></qrl:OSGFiles>\n"
                          "</DravelinCache>\n")
                      .arg(lon, 0, 'f', 15).arg(lat, 0, 'f', 15).arg(half, 0, 'f', 6).arg(half * 1.8, 0, 'f', 6);
    return WriteFile(folder + "/" + name + ".scp", xml.toUtf8());
}
