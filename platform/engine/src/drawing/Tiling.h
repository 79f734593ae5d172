// How the globe is cut into tiles: the geographic grid of the globe's own surface and of WMTS
// services (two 180° tiles at level 1), and the Web Mercator grid of Bing Maps and OpenStreetMap
// (four tiles at level 1, up to ±85.05°). Rows count from the north.
#pragma once

#include <vector>

struct TileKey
{
    int level = 0;
    int x = 0;   // column from the west
    int y = 0;   // row from the north

    bool operator<(const TileKey& other) const
    {
        if (level != other.level)
            return level < other.level;
        return y != other.y ? y < other.y : x < other.x;
    }
    bool operator==(const TileKey& other) const { return level == other.level && x == other.x && y == other.y; }
};

enum class TilingKind { Geographic, WebMercator };

// Degrees.
struct TileExtent
{
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
};

class Tiling
{
public:
    explicit Tiling(TilingKind kind, int maxLevel = 19) : mKind(kind), mMaxLevel(maxLevel) {}

    TilingKind Kind() const { return mKind; }
    int MaxLevel() const { return mMaxLevel; }
    // The tiles of level 1, which cover the whole tiled area.
    std::vector<TileKey> Roots() const;
    static std::vector<TileKey> Children(const TileKey& key);
    TileExtent Extent(const TileKey& key) const;
    // The latitude a fraction v of the way from the tile's south edge (0) to its north edge (1),
    // which is a fraction v up the tile's image.
    double LatitudeAt(const TileKey& key, double v) const;

private:
    TilingKind mKind;
    int mMaxLevel;
};
