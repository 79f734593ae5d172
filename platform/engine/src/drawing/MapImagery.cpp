/*
 * Draws one online map as textured patches of a tiled surface. BeginFrame reads the layer's
 * transparency and opacity, turns tiles fetched meanwhile into patches and clears the wanted list;
 * Patch and MayRefine add missing tiles to that list; EndFrame hands it to the fetcher, coarsest
 * level first. Built patches sit in a cache bounded by kImageryBudget. Failed tiles are kept with
 * the time they failed and are not asked for again until kRetryAfterMs has passed.
 */
#include "drawing/MapImagery.h"

#include "drawing/SurfacePatch.h"

#include <engine/Layer3D.h>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/Texture2D>

#include <algorithm>
#include <cstring>

namespace {

// Decoded tiles a map keeps in memory.
const std::size_t kImageryBudget = 96u << 20;
// A tile that failed is asked for again after this long.
const qint64 kRetryAfterMs = 60000;

// Copies width × 4 bytes for each row, so the picture must hold four bytes per pixel in the order
// GL_RGBA expects.
osg::Image* ToOsgImage(const QImage& picture)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(picture.width(), picture.height(), 1, GL_RGBA, GL_UNSIGNED_BYTE);
    // A texture's first row is its south edge, a picture's its north edge.
    for (int row = 0; row < picture.height(); ++row)
        std::memcpy(image->data(0, picture.height() - 1 - row), picture.constScanLine(row),
                    std::size_t(picture.width()) * 4);
    return image.release();
}

} // namespace

MapImagery::MapImagery(const TileSource& source, const std::string& name, const FetchLimits& limits,
                       const boost::weak_ptr<Layer3D>& layer)
    : TiledSurface(Tiling(source.tiling), kImageryBudget), mSource(source), mLayer(layer),
      mFetcher(new TileFetcher(name, limits)), mColour(new osg::Vec4Array(1))
{
    (*mColour)[0] = osg::Vec4(1, 1, 1, 1);
    mClock.start();
}

MapImagery::~MapImagery() = default;

void MapImagery::BeginFrame()
{
    bool transparent = false;
    float opacity = 1.0f;
    // When the layer no longer exists, the map is drawn opaque at full opacity.
    if (boost::shared_ptr<Layer3D> layer = mLayer.lock()) {
        transparent = layer->GetIsBackgroundTransparent();
        opacity = layer->GetOpaqueRate() / 100.0f;
    }
    osg::StateSet* state = getOrCreateStateSet();
    if (transparent != mTransparent) {
        // Tiles keep their alpha only on a transparent background: built afresh.
        mTransparent = transparent;
        // Replacing the cache drops every built patch, whose textures were made with the other
        // internal format.
        mPatches = PatchCache(kImageryBudget);
    }
    if (transparent) {
        // The tile's alpha times the layer's opacity.
        state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    } else {
        // Opacity alone, as the layer's own state sets it.
        state->removeAttribute(osg::StateAttribute::BLENDFUNC);
    }
    // One colour array is shared by every patch, so changing its alpha fades all tiles at once; it
    // is dirtied only when the value changes.
    if ((*mColour)[0].a() != opacity) {
        (*mColour)[0].a() = opacity;
        mColour->dirty();
    }
    for (const FetchedTile& tile : mFetcher->Take())
        Arrived(tile);
    mWanted.clear();
}

void MapImagery::EndFrame()
{
    // The stable sort puts coarser levels first and keeps the walk's order within each level:
    // levels 3, 5, 3 become 3, 3, 5.
    std::stable_sort(mWanted.begin(), mWanted.end(),
                     [](const TileRequest& a, const TileRequest& b) { return a.key.level < b.key.level; });
    mFetcher->Want(mWanted);
}

void MapImagery::Arrived(const FetchedTile& tile)
{
    if (tile.image.isNull()) {
        // A null image marks a failed tile, and the time of the failure is what Failed compares
        // against.
        mFailed[tile.key] = mClock.elapsed();
        return;
    }
    mFailed.erase(tile.key);
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(ToOsgImage(tile.image));
    // With an opaque background the texture is RGB and the tile's alpha is dropped.
    texture->setInternalFormat(mTransparent ? GL_RGBA : GL_RGB);
    texture->setResizeNonPowerOfTwoHint(false);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    // Texture data stays on the graphics side once uploaded.
    texture->setUnRefImageDataAfterApply(true);
    osg::ref_ptr<osg::Node> patch = BuildSurfacePatch(GetTiling(), tile.key, PatchTexture::Tile);
    // Depends on BuildSurfacePatch returning a group whose first child is a geode with a geometry
    // as its first drawable.
    osg::Geode* geode = patch->asGroup()->getChild(0)->asGeode();
    geode->getDrawable(0)->asGeometry()->setColorArray(mColour.get(), osg::Array::BIND_OVERALL);
    geode->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    // The cache counts 4 bytes per pixel plus 16 KiB, so a 256×256 tile costs 262144 + 16384 =
    // 278528 bytes.
    std::size_t bytes = std::size_t(tile.image.width()) * tile.image.height() * 4 + 16 * 1024;
    mPatches.Put(tile.key, patch.get(), bytes, Frame());
}

bool MapImagery::Failed(const TileKey& key) const
{
    auto it = mFailed.find(key);
    // A key that never failed, or failed 60 s or more ago, may be requested again.
    return it != mFailed.end() && mClock.elapsed() - it->second < kRetryAfterMs;
}

void MapImagery::Need(const TileKey& key)
{
    if (Failed(key))
        return;
    // The linear scan keeps each key at most once in the list for a frame.
    for (const TileRequest& wanted : mWanted)
        if (wanted.key == key)
            return;
    mWanted.push_back({key, TileUrl(mSource, key)});
}

osg::Node* MapImagery::Patch(const TileKey& key)
{
    if (osg::Node* patch = mPatches.Use(key, Frame()))
        return patch;
    Need(key);
    return nullptr;
}

bool MapImagery::MayRefine(const TileKey& key)
{
    // A tile that is not shown yet cannot give way to its children.
    if (!mPatches.Contains(key))
        return false;
    bool ready = true;
    // Every missing child is requested in the same frame, not only the first one found.
    for (const TileKey& child : Tiling::Children(key)) {
        if (mPatches.Contains(child))
            continue;
        ready = false;
        Need(child);
    }
    return ready;
}
