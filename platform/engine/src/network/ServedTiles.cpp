/*
 * Fetches model tiles for paged drawing from a scene service over HTTP(S). SetServedTiles stores a
 * layer's folder, query and time limit as plugin strings in the read options, and ReadServedTile
 * reads them back for each tile URL. Each tile is fetched only when its path below the folder is
 * confined, then handed to the OSGB or S3MB reader with options whose database path is the tile's
 * own folder.
 */
#include "network/ServedTiles.h"

#include "drawing/ModelReaders.h"
#include "drawing/OsgbTiles.h"
#include "network/HttpClient.h"

#include <osgDB/FileNameUtils>

#include <QUrl>

#include <sstream>

namespace {

const char* const kFolderKey = "velmor.tiles.folder";
const char* const kQueryKey = "velmor.tiles.query";
const char* const kTimeoutKey = "velmor.tiles.timeout";
// Model tiles are larger than images; a real oblique tile stays well below this.
const qint64 kMaxTileBytes = 256 << 20;

} // namespace

void SetServedTiles(osgDB::Options& options, const ServedTiles& served)
{
    options.setPluginStringData(kFolderKey, served.folder);
    options.setPluginStringData(kQueryKey, served.query);
    options.setPluginStringData(kTimeoutKey, std::to_string(served.timeoutMs));
}

bool IsServedTile(const std::string& file)
{
    // std::string::compare clamps the length, so a file shorter than the prefix simply compares
    // unequal.
    return file.compare(0, 7, "http://") == 0 || file.compare(0, 8, "https://") == 0;
}

osgDB::ReaderWriter::ReadResult ReadServedTile(const std::string& url, TileKind kind, const osgDB::Options* options)
{
    using ReadResult = osgDB::ReaderWriter::ReadResult;
    // Without options the folder is empty and the tile is refused below, which is why options can
    // be used unchecked after that test.
    std::string folder = options ? options->getPluginStringData(kFolderKey) : std::string();
    // Links are checked decoded, as the server will read them: "%2e%2e" is ".." too.
    std::string below = url.compare(0, folder.size(), folder) == 0 ? url.substr(folder.size()) : std::string();
    if (folder.empty() || !engine::IsConfinedPath(QUrl::fromPercentEncoding(QByteArray::fromStdString(below)).toStdString()))
        return ReadResult("a link outside the layer's folder: " + engine::LoggableUrl(QString::fromStdString(url)).toStdString());

    QString address = QString::fromStdString(url);
    std::string query = options->getPluginStringData(kQueryKey);
    if (!query.empty())
        address += "?" + QString::fromStdString(query);
    // Falls back to 5000 ms when the stored time limit is missing or not a number, since std::stoi
    // throws on those.
    int timeout = 5000;
    try {
        timeout = std::stoi(options->getPluginStringData(kTimeoutKey));
    } catch (...) {
    }
    QByteArray body;
    std::string error;
    if (!engine::HttpGet(address, timeout, body, error, kMaxTileBytes))
        return ReadResult(error);

    // Finer tiles the tile links to lie next to it.
    osg::ref_ptr<osgDB::Options> local = options->cloneOptions();
    // Relative links inside the tile then resolve next to it, and those links come back here as
    // full URLs for the same folder check.
    local->setDatabasePath(osgDB::getFilePath(url) + "/");
    std::string bytes(body.constData(), size_t(body.size()));
    if (kind == TileKind::Osgb)
        return ReadOsgbTileBytes(bytes, url, local.get());
    std::istringstream stream(bytes);
    return S3mbTileReader().readNode(stream, local.get());
}
