// Helpers of the engine tests: an application object for Qt's network classes, a small HTTP
// server on 127.0.0.1 serving a folder, and writers of small cache files.
#pragma once

#include <base/NerqVariant.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include <osg/Geode>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The key by which the engine's lists find a layer of this (UTF-8) name.
NerqVariant NameKey(const std::string& name);

// Makes sure a QCoreApplication exists (network requests need its event loop).
void EnsureApplication();

class SceneControl;
// Puts the camera over a place, looking down from range metres.
void LookAt(SceneControl& control, double lon, double lat, double range);

// Serves the files of a folder over HTTP on its own thread. A silent server accepts connections
// and never answers, like a host that hangs.
class LocalHttpServer : public QThread
{
public:
    // Answers a request target (path and query) with a body; an empty body is a 404.
    using Responder = std::function<QByteArray(const QByteArray& target)>;

    explicit LocalHttpServer(const QString& folder, bool silent = false);
    explicit LocalHttpServer(const Responder& responder);
    ~LocalHttpServer() override;
    // The base address, "http://127.0.0.1:<port>".
    QString Url() const;
    // The whole requests received so far, answered or not.
    int RequestCount() const { return mRequests; }
    // The targets requested so far.
    QList<QByteArray> Targets() const;

protected:
    void run() override;

private:
    QString mFolder;
    bool mSilent;
    Responder mResponder;
    mutable std::mutex mMutex;
    QList<QByteArray> mTargets;
    std::atomic<int> mPort{0};
    std::atomic<int> mRequests{0};
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

bool WriteFile(const QString& path, const QByteArray& bytes);
// An image cache over the bounds, covered by a plain image of one colour.
bool WriteImageCache(const QString& folder, const QString& name, double left, double top, double right,
                     double bottom, unsigned rgb);
// A terrain cache over the bounds with a rising height grid.
bool WriteTerrainCache(const QString& folder, const QString& name, double left, double top, double right,
                       double bottom);
// A JSON model cache profile at a position with one tile box of half-size half around the origin.
bool WriteJsonModelProfile(const QString& path, double lon, double lat, double height, const QString& tile,
                           double half);
// An OSGB tile (a coloured box of half-size half metres, standing on the ground) and an XML
// profile naming it, placed at the position.
bool WriteOsgbModelCache(const QString& folder, const QString& name, double lon, double lat, double half,
                         unsigned rgb);
// One OSGB tile holding the node (images embedded) and an XML profile naming it with a sphere of
// the radius around (0, 0, centreZ), placed at the position.
bool WriteOsgbTileCache(const QString& folder, const QString& name, double lon, double lat, osg::Node& tile,
                        double centreZ, double radius);
// A flat square of half-size half metres, one metre above the ground, in one colour and lit from
// above, made of four quadrants with feature ids 1 (south-west), 2 (south-east), 3 (north-west)
// and 4 (north-east) carried per vertex as OSGB tiles carry them.
osg::Geode* FeatureSquare(double half, unsigned rgb);
// A flat square covered by a texture of one colour, without normals, as photogrammetry comes.
osg::Geode* TexturedSquareWithoutNormals(double half, unsigned rgb);

// Rewrites OSGB tiles as S3MB tiles through the model library, keeping their paths below the
// source folder (with ".s3mb") and renaming the finer files they link to. False on a failure.
bool ConvertOsgbTilesToS3mb(const std::vector<std::string>& files, const QString& sourceFolder,
                            const QString& targetFolder, std::string& error);
// An S3MB tile made from the OSGB box of WriteOsgbModelCache, with a JSON profile naming it.
bool WriteS3mbModelCache(const QString& folder, const QString& name, double lon, double lat, double half,
                         unsigned rgb);
