/*
 * Helpers for engine tests: a Qt application made once per process, camera placement, a local HTTP
 * server on its own thread, and writers of small caches on disk (image and terrain JSON, a JSON
 * model profile, OSGB tiles with an XML profile, and S3MB tiles converted from OSGB). The server's
 * constructors block until run() has published its port, so Url() can be used right after
 * construction, and every request target it sees is recorded under a mutex for Targets(). The S3MB
 * writer chains the OSGB writer, the converter and the JSON profile writer in that order, each
 * step reading what the one before wrote.
 */
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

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
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osgDB/WriteFile>

#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>

#include <chrono>
#include <memory>
#include <thread>

// Wraps the name as a NerqUnicodeString inside a NerqVariant.
NerqVariant NameKey(const std::string& name)
{
    NerqUnicodeString text;
    text.FromStd(name, 250);
    return NerqVariant(text);
}

// Creates a QCoreApplication only when none exists yet; it is never deleted and lives until the
// process ends.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // argc and argv are static because Qt requires them to stay valid for the whole lifetime of
    // the application object.
    static int argc = 1;
    static char name[] = "platform_engine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// Starts from a default CameraState, so heading, tilt and the other fields keep their defaults;
// only the position and range are set.
void LookAt(SceneControl& control, double lon, double lat, double range)
{
    CameraState camera;
    camera.longitude = lon;
    camera.latitude = lat;
    camera.range = range;
    control.GetScene()->GetFlyingOperator()->SetCamera(camera);
}

// start() runs run() on the server thread; this loop polls in 2 ms steps until run() has stored
// the port it listens on.
LocalHttpServer::LocalHttpServer(const QString& folder, bool silent) : mFolder(folder), mSilent(silent)
{
    start();
    while (mPort == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// With a responder, mFolder stays empty and no file is read; an empty answer from the responder
// becomes a 404.
LocalHttpServer::LocalHttpServer(const Responder& responder) : mSilent(false), mResponder(responder)
{
    start();
    while (mPort == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

QList<QByteArray> LocalHttpServer::Targets() const
{
    // Copies under the mutex, because the socket handlers append to mTargets on the server thread.
    std::lock_guard<std::mutex> lock(mMutex);
    return mTargets;
}

LocalHttpServer::~LocalHttpServer()
{
    // quit() ends the exec() loop in run(), and wait() joins the thread, so the QTcpServer and its
    // sockets are destroyed on their own thread before the members go.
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
    // Port 0 asks the system for any free port; the server, the sockets and their handlers all
    // live on this thread and are served by exec().
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket]() {
                // peek leaves the bytes in the socket, so when the blank line ending the header
                // has not arrived yet, a later readyRead sees everything received so far.
                QByteArray request = socket->peek(8192);
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->readAll();
                // For a request line such as "GET /a/b.png HTTP/1.1", index 1 is "/a/b.png";
                // value() gives an empty array when there is no second part.
                QByteArray target = request.split(' ').value(1);
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    mTargets << target;
                }
                ++mRequests;
                // A silent server holds every request it was sent and never answers.
                if (mSilent)
                    return;
                // The path is decoded, so "/a%20b.png" becomes "/a b.png" and is appended to the
                // folder as it stands.
                QString path = QUrl(QString::fromLatin1(target)).path(QUrl::FullyDecoded);
                QFile file(mFolder + path);
                QByteArray answer;
                // A non-empty answer from the responder wins; without a responder, a file is
                // served only if the path has no "..", names a regular file and opens; everything
                // else gets a 404.
                QByteArray made = mResponder ? mResponder(target) : QByteArray();
                if (!made.isEmpty()) {
                    // Content-Length together with Connection: close tells the client where the
                    // body ends.
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(made.size()) +
                             "\r\nConnection: close\r\n\r\n" + made;
                } else if (!mResponder && !path.contains("..") && QFileInfo(file).isFile() &&
                           file.open(QIODevice::ReadOnly)) {
                    QByteArray body = file.readAll();
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
                } else {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                }
                socket->write(answer);
                // Qt closes the socket only after the pending write has gone out; the disconnected
                // signal then deletes the socket.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Stored only after listen() and the connection hookup, so once the constructor sees the port,
    // new connections are handled.
    mPort = server.serverPort();
    exec();
}

// Returns a port that was free and had no listener at the moment the probe closed.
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
    // Creates the parent folders first; WriteOnly truncates any existing file, and a failed open
    // or a short write gives false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

namespace {

QByteArray BoundsJson(double left, double top, double right, double bottom)
{
    // Precision 17 with 'g' keeps every double exact when it is read back; the fragment has no
    // braces, and callers wrap it.
    return QString("\"bounds\": {\"left\": %1, \"top\": %2, \"right\": %3, \"bottom\": %4}")
        .arg(left, 0, 'g', 17).arg(top, 0, 'g', 17).arg(right, 0, 'g', 17).arg(bottom, 0, 'g', 17)
        .toUtf8();
}

} // namespace

bool WriteImageCache(const QString& folder, const QString& name, double left, double top, double right,
                     double bottom, unsigned rgb)
{
    // A 16×16 PNG filled with one colour, for example 0xff0000 for red; the JSON beside it names
    // the image relative to its own folder.
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(QColor::fromRgb(rgb));
    QDir().mkpath(folder);
    // When the PNG cannot be saved, no .sci3d file is written.
    if (!image.save(folder + "/" + name + ".png"))
        return false;
    QByteArray json = "{" + BoundsJson(left, top, right, bottom) + ", \"image\": \"" + name.toUtf8() + ".png\"}";
    return WriteFile(folder + "/" + name + ".sci3d", json);
}

bool WriteTerrainCache(const QString& folder, const QString& name, double left, double top, double right,
                       double bottom)
{
    // A grid of 3 columns by 2 rows needs 6 heights, here rising from 0 to 500 in steps of 100.
    QByteArray json = "{" + BoundsJson(left, top, right, bottom) +
                      ", \"columns\": 3, \"rows\": 2, \"heights\": [0, 100, 200, 300, 400, 500]}";
    return WriteFile(folder + "/" + name + ".sct", json);
}

bool WriteJsonModelProfile(const QString& path, double lon, double lat, double height, const QString& tile,
                           double half)
{
    // %5 fills both min x and min y, and %6 fills all three max values, while min z is 0; half =
    // 10 gives a box from -10 to 10 in x and y, and from 0 to 10 in z.
    QString json = QString("{\"asset\": \"Dravelin\", \"position\": {\"x\": %1, \"y\": %2, \"z\": %3}, "
                           "\"tiles\": [{\"url\": \"%4\", \"boundingbox\": {\"min\": {\"x\": %5, \"y\": %5, "
                           "\"z\": 0}, \"max\": {\"x\": %6, \"y\": %6, \"z\": %6}}}]}")
                       .arg(lon, 0, 'g', 17).arg(lat, 0, 'g', 17).arg(height, 0, 'g', 17).arg(tile)
                       .arg(-half, 0, 'g', 17).arg(half, 0, 'g', 17);
    return WriteFile(path, json.toUtf8());
}

namespace {

// A box standing on the ground, one colour per vertex (the form every tile reader keeps).
osg::Geode* ColouredBox(double half, unsigned rgb)
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    const osg::Vec3 axes[3] = {osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0), osg::Vec3(0, 0, 1)};
    // Two faces per axis; for the negative side u and v are swapped, so that u×v points along n
    // and the corners -u-v, u-v, u+v, -u+v wind counter-clockwise seen from outside.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            osg::Vec3 n = axes[axis] * side;
            osg::Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            if (side < 0)
                std::swap(u, v);
            // The box is centred at height half, so its bottom face lies at z = 0; half = 5 spans
            // z from 0 to 10.
            osg::Vec3 centre = osg::Vec3(0, 0, float(half)) + n * float(half);
            for (auto corner : {-u - v, u - v, u + v, -u + v}) {
                vertices->push_back(centre + corner * float(half));
                normals->push_back(n);
            }
        }
    }
    // Unpacks 0xRRGGBB into components from 0 to 1 with full alpha.
    osg::Vec4 colour(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->resize(vertices->size(), colour);
    osg::ref_ptr<osg::Geometry> box = new osg::Geometry;
    box->setVertexArray(vertices);
    box->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    box->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    box->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, GLsizei(vertices->size())));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(box);
    // release() hands over the geode without deleting it, so the caller must hold it at once in a
    // ref_ptr, as WriteOsgbModelCache does.
    return geode.release();
}

} // namespace

bool WriteOsgbModelCache(const QString& folder, const QString& name, double lon, double lat, double half,
                         unsigned rgb)
{
    osg::ref_ptr<osg::Geode> geode = ColouredBox(half, rgb);
    // The sphere is centred at the middle of the box, and its half-diagonal is half·√3 ≈
    // 1.732·half, so a radius of 1.8·half encloses it.
    return WriteOsgbTileCache(folder, name, lon, lat, *geode, half, half * 1.8);
}

bool WriteOsgbTileCache(const QString& folder, const QString& name, double lon, double lat, osg::Node& tile,
                        double centreZ, double radius)
{
    QString file = "Data/Tile_+000_+000/Tile_+000_+000.osgb";
    QDir().mkpath(folder + "/Data/Tile_+000_+000");
    // IncludeData embeds image data in the .osgb, so no separate texture files are needed beside
    // the tile.
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
    // If the tile cannot be written, no .scp profile is written either.
    if (!osgDB::writeNodeFile(tile, (folder + "/" + file).toStdString(), options.get()))
        return false;
    QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<DravelinCache xmlns:qrl=\"http://www.dravelin.example/DravelinCache/vectorltile\">\n"
                          " <qrl:Position><qrl:X>%1</qrl:X><qrl:Y>%2</qrl:Y><qrl:Z>0</qrl:Z></qrl:Position>\n"
                          " <qrl:OSGFiles><qrl:Files><qrl:FileName>Data\\Tile_+000_+000\\Tile_+000_+000.osgb"
                          "</qrl:FileName><qrl:BoundingSphere><qrl:CenterX>0</qrl:CenterX><qrl:CenterY>0"
                          "</qrl:CenterY><qrl:CenterZ>%3</qrl:CenterZ><qrl:Radius>%4</qrl:Radius>"
                          "</qrl:BoundingSphere></qrl:Files></qrl:OSGFiles>\n"
                          "</DravelinCache>\n")
                      .arg(lon, 0, 'f', 15).arg(lat, 0, 'f', 15).arg(centreZ, 0, 'f', 6).arg(radius, 0, 'f', 6);
    return WriteFile(folder + "/" + name + ".scp", xml.toUtf8());
}

// Builds four squares of side half, one per quadrant, each made of two triangles at z = 1;
// quadrant % 2 picks the x half and quadrant / 2 the y half, so quadrant 0 starts at (-half,
// -half) and quadrant 3 at (0, 0).
osg::Geode* FeatureSquare(double half, unsigned rgb)
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::UIntArray> ids = new osg::UIntArray;
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (unsigned quadrant = 0; quadrant < 4; ++quadrant) {
        float x0 = quadrant % 2 ? 0.0f : -float(half), y0 = quadrant / 2 ? 0.0f : -float(half);
        unsigned first = unsigned(vertices->size());
        for (auto corner : {osg::Vec2(0, 0), osg::Vec2(1, 0), osg::Vec2(1, 1), osg::Vec2(0, 1)}) {
            vertices->push_back(osg::Vec3(x0 + corner.x() * float(half), y0 + corner.y() * float(half), 1.0f));
            // The ids 1 to 4 ride per vertex in the secondary colour array, while one overall
            // colour covers the whole square.
            ids->push_back(quadrant + 1);
        }
        for (unsigned k : {0u, 1u, 2u, 0u, 2u, 3u})
            triangles->push_back(first + k);
    }
    osg::ref_ptr<osg::Geometry> square = new osg::Geometry;
    square->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->resize(vertices->size(), osg::Vec3(0, 0, 1));
    square->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    osg::Vec4 colour(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f);
    square->setColorArray(new osg::Vec4Array(1, &colour), osg::Array::BIND_OVERALL);
    square->setSecondaryColorArray(ids, osg::Array::BIND_PER_VERTEX);
    square->addPrimitiveSet(triangles);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(square);
    return geode.release();
}

// A single quad from -half to half at z = 1, textured by a 4×4 image of one colour, with no normal
// or colour array.
osg::Geode* TexturedSquareWithoutNormals(double half, unsigned rgb)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int i = 0; i < 16; ++i) {
        image->data()[3 * i] = (rgb >> 16) & 255;
        image->data()[3 * i + 1] = (rgb >> 8) & 255;
        image->data()[3 * i + 2] = rgb & 255;
    }
    image->setFileName("plain.png");
    float h = float(half);
    osg::ref_ptr<osg::Geometry> square = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> uvs = new osg::Vec2Array;
    for (auto corner : {osg::Vec2(-1, -1), osg::Vec2(1, -1), osg::Vec2(1, 1), osg::Vec2(-1, 1)}) {
        vertices->push_back(osg::Vec3(corner.x() * h, corner.y() * h, 1.0f));
        // Maps corners from -1..1 to texture coordinates 0..1.
        uvs->push_back((corner + osg::Vec2(1, 1)) * 0.5f);
    }
    square->setVertexArray(vertices);
    square->setTexCoordArray(0, uvs);
    square->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    square->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(square);
    return geode.release();
}

namespace {

NerqUnicodeString WithS3mbExtension(const NerqUnicodeString& name)
{
    QString text = QString::fromStdString(name.ToStd());
    int dot = text.lastIndexOf('.');
    // Strips an extension only when the last dot comes after the last slash: "dir/t.osgb" gives
    // "dir/t.s3mb", while "a.b/c" gives "a.b/c.s3mb".
    if (dot > text.lastIndexOf('/'))
        text = text.left(dot);
    return NerqUnicodeString().FromStd((text + ".s3mb").toStdString());
}

} // namespace

// Stops at the first file that fails to open or export and sets error; files converted before it
// stay written, and an empty list gives true.
bool ConvertOsgbTilesToS3mb(const std::vector<std::string>& files, const QString& sourceFolder,
                            const QString& targetFolder, std::string& error)
{
    for (const std::string& file : files) {
        KxModelImportParams params;
        params.SetFilePathName(NerqUnicodeString().FromStd(file));
        // The custom deleter calls Release() on every return path.
        std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)> reader(
            KxFileParseManager::CreateFileParser(505), [](KxFileParseModel* p) { p->Release(); });
        if (!reader->Open(params)) {
            error = reader->GetLastError().ToStd();
            return false;
        }
        KxModelNode* node = reader->GetModelNode();
        // Renames every patch in the paged levels, and the patches it links to, to .s3mb, so the
        // written tiles link to the converted files.
        for (KxModelPagedLOD* lod : node->GetPagedLODs())
            for (KxModelPagedPatch* patch : lod->GetPatches()) {
                patch->SetFileName(WithS3mbExtension(patch->GetFileName()));
                for (KxModelPagedPatch* link : patch->GetChildren())
                    link->SetFileName(WithS3mbExtension(link->GetFileName()));
            }
        // Keeps the folder layout, so source/Data/T/T.osgb becomes target/Data/T/T.s3mb.
        QString relative = QDir(sourceFolder).relativeFilePath(QString::fromStdString(file));
        QString target = QString::fromStdString(WithS3mbExtension(NerqUnicodeString().FromStd(
            (targetFolder + "/" + relative).toStdString())).ToStd());
        QDir().mkpath(QFileInfo(target).absolutePath());
        auto exportParams = KxExchangeParamsManager::MakeExportParams(515);
        exportParams->SetFilePathName(NerqUnicodeString().FromStd(target.toStdString()));
        std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)> writer(
            KxFileParseManager::CreateFileParser(515), [](KxFileParseModel* p) { p->Release(); });
        if (!writer->ExportModelNode(*exportParams, node)) {
            error = writer->GetLastError().ToStd();
            return false;
        }
        reader->Close();
    }
    return true;
}

bool WriteS3mbModelCache(const QString& folder, const QString& name, double lon, double lat, double half,
                         unsigned rgb)
{
    // The OSGB cache goes under folder/osgb and is converted into folder itself; && stops at the
    // first failed step, and the error text is dropped.
    QString source = folder + "/osgb";
    std::string error;
    return WriteOsgbModelCache(source, name, lon, lat, half, rgb) &&
           ConvertOsgbTilesToS3mb({(source + "/Data/Tile_+000_+000/Tile_+000_+000.osgb").toStdString()}, source,
                                  folder, error) &&
           WriteJsonModelProfile(folder + "/" + name + ".scp", lon, lat, 0.0, "Data/Tile_+000_+000/Tile_+000_+000.s3mb",
                                 half);
}
