#include "caches/CacheSource.h"

#include "network/HttpClient.h"
#include "state/SceneContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const char* Suffix(CacheKind kind)
{
    switch (kind) {
    case CacheKind::Image: return "sci3d";
    case CacheKind::Terrain: return "sct";
    default: return "scp";
    }
}

bool SaveFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool CacheKindOfFile(const std::string& path, CacheKind& kind)
{
    QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (suffix == "scp")
        kind = CacheKind::Model;
    else if (suffix == "sci3d")
        kind = CacheKind::Image;
    else if (suffix == "sct")
        kind = CacheKind::Terrain;
    else
        return false;
    return true;
}

CacheKind CacheKindOfType(int type)
{
    if (type == 1)
        return CacheKind::Image;
    if (type == 8)
        return CacheKind::Terrain;
    return CacheKind::Model;
}

bool OpenLocalCache(const std::string& path, CacheKind kind, LoadedLayer& layer, std::string& error)
{
    switch (kind) {
    case CacheKind::Image: return LoadImageCache(path, layer, error);
    case CacheKind::Terrain: return LoadTerrainCache(path, layer, error);
    default: return LoadModelCache(path, nullptr, layer, error);
    }
}

bool OpenServiceCache(SceneContext& context, const std::string& url, const std::string& dataName, CacheKind kind,
                      LoadedLayer& layer, std::string& error)
{
    if (dataName.empty() || !engine::IsConfinedPath(dataName) || dataName.find('/') != std::string::npos) {
        error = "not a data name of the service";
        return false;
    }
    QString dataFolder = "datas/" + QString::fromStdString(engine::EncodeUrlPath(dataName)) + "/";
    QString profileName = QString::fromStdString(dataName) + "." + Suffix(kind);
    QByteArray profile;
    if (!context.loading.Get(engine::ServicePath(url, dataFolder + QString::fromStdString(engine::EncodeUrlPath(
                                                                         profileName.toStdString()))),
                             context.networkTimeoutMs, profile, error))
        return false;
    QString folder = context.NewDownloadFolder();
    if (folder.isEmpty()) {
        error = "no folder for the files of the layer";
        return false;
    }
    QString profilePath = folder + profileName;
    if (!SaveFile(profilePath, profile)) {
        error = "cannot keep the layer's profile";
        return false;
    }
    // Tiles are paged by address below the data folder; the query (the access key) goes with each
    // request but never into a file name, where messages could show it.
    if (kind == CacheKind::Model) {
        ServedTiles served;
        QString folderUrl = engine::ServicePath(url, dataFolder);
        served.folder = engine::LoggableUrl(folderUrl).toStdString();
        served.query = QUrl(folderUrl).query(QUrl::FullyEncoded).toStdString();
        served.timeoutMs = context.networkTimeoutMs;
        return LoadModelCache(profilePath.toStdString(), &served, layer, error);
    }

    // A draped or terrain cache is small: fetch the profile's image next to it, then open it.
    if (!OpenLocalCache(profilePath.toStdString(), kind, layer, error))
        return false;
    if (layer.files.empty())
        return true;
    for (const std::string& file : layer.files) {
        QByteArray bytes;
        if (!engine::IsConfinedPath(file)) {
            error = "the cache names a file outside its folder";
            return false;
        }
        if (!context.loading.Get(engine::ServicePath(url, dataFolder + QString::fromStdString(engine::EncodeUrlPath(file))),
                                 context.networkTimeoutMs, bytes, error))
            return false;
        if (!SaveFile(folder + QString::fromStdString(file), bytes)) {
            error = "cannot keep a file of the layer";
            return false;
        }
    }
    return OpenLocalCache(profilePath.toStdString(), kind, layer, error);
}
