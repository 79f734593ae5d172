/*
 * Builds tile sources for online base maps and the URL of each tile. Bing and OpenStreetMap
 * sources hold a URL template that TileUrl fills in by placeholder replacement; WMTS sources keep
 * the endpoint, whose own query is kept while GetTile parameters are appended. QuadKey gives
 * Bing's per-level tile name.
 */
#include "network/TileAddress.h"

#include <QUrl>
#include <QUrlQuery>

TileSource BingMapsSource(const QString& address, const QString& key)
{
    TileSource source;
    source.address = address;
    source.key = key;
    return source;
}

TileSource OpenStreetMapSource(const QString& address)
{
    TileSource source;
    source.address = address;
    return source;
}

TileSource WmtsSource(const QString& endpoint, const QString& layer)
{
    TileSource source;
    source.address = endpoint;
    source.wmts = true;
    source.wmtsLayer = layer;
    QStringList segments = QUrl(endpoint).path().split('/', Qt::SkipEmptyParts);
    // The matrix set is read from the second-to-last path segment: "/img_w/wmts" gives ["img_w",
    // "wmts"], and "img_w" ends in "_w", so Web Mercator and set "w"; a path with fewer than two
    // segments falls to the geographic set "c".
    bool mercator = segments.size() >= 2 && segments[segments.size() - 2].endsWith("_w");
    source.tiling = mercator ? TilingKind::WebMercator : TilingKind::Geographic;
    source.wmtsMatrixSet = mercator ? "w" : "c";
    return source;
}

// Walks from the top bit down, adding 1 for an x bit and 2 for a y bit: level 3, x 3 (011), y 5
// (101) gives 2, 1, 3, so "213"; level 0 gives an empty string.
QString QuadKey(const TileKey& key)
{
    QString digits;
    for (int level = key.level; level > 0; --level) {
        int bit = 1 << (level - 1);
        digits += QChar('0' + ((key.x & bit) ? 1 : 0) + ((key.y & bit) ? 2 : 0));
    }
    return digits;
}

QString TileUrl(const TileSource& source, const TileKey& key)
{
    if (source.wmts) {
        QUrl url(source.address);
        // Built from the endpoint's own query, so an access token already in it is kept and the
        // GetTile items follow it.
        QUrlQuery query(url);
        query.addQueryItem("SERVICE", "WMTS");
        query.addQueryItem("REQUEST", "GetTile");
        query.addQueryItem("VERSION", "1.0.0");
        query.addQueryItem("LAYER", source.wmtsLayer);
        query.addQueryItem("STYLE", "default");
        query.addQueryItem("TILEMATRIXSET", source.wmtsMatrixSet);
        query.addQueryItem("FORMAT", "tiles");
        query.addQueryItem("TILEMATRIX", QString::number(key.level));
        query.addQueryItem("TILEROW", QString::number(key.y));
        query.addQueryItem("TILECOL", QString::number(key.x));
        url.setQuery(query);
        return url.toString(QUrl::FullyEncoded);
    }
    QString url = source.address;
    url.replace("{z}", QString::number(key.level));
    url.replace("{x}", QString::number(key.x));
    url.replace("{y}", QString::number(key.y));
    url.replace("{quadkey}", QuadKey(key));
    // Spreads tiles over four subdomains by (x + y) % 4: x 3, y 5 gives "0".
    url.replace("{subdomain}", QString::number((key.x + key.y) % 4));
    // A {key} placeholder takes the percent-encoded key; otherwise a non-empty key is appended as
    // a "key" query item, keeping any query already in the template.
    if (url.contains("{key}")) {
        url.replace("{key}", QString::fromLatin1(QUrl::toPercentEncoding(source.key)));
    } else if (!source.key.isEmpty()) {
        QUrl withKey(url);
        QUrlQuery query(withKey);
        query.addQueryItem("key", source.key);
        withKey.setQuery(query);
        url = withKey.toString(QUrl::FullyEncoded);
    }
    return url;
}
