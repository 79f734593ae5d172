// Image caches (".sci3d") and terrain caches (".sct"): a grid over geographic bounds, draped on
// the globe or raised by a height grid, optionally covered by one image. See docs/engine-caches.md.
#include "caches/LayerLoader.h"

#include "caches/CacheProfile.h"

#include "drawing/SurfaceLayer.h"
#include "network/HttpClient.h"
#include "state/GeoFrame.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>
#include <osgUtil/SmoothingVisitor>

#include <rapidjson/document.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// The largest height grid side accepted, so a grid holds at most 4096 × 4096 heights.
const int kMaxGridSide = 4096;
// This many segments per degree of extent let a flat image follow the curve of the globe.
const int kDrapeSegmentsPerDegree = 4;
// The mesh never exceeds this many segments a side, so it has at most 513 × 513 vertices.
const int kMaxMeshSide = 512;
// Heights (metres) a terrain can sensibly hold: far beyond any mountain or trench, yet small enough
// that the mesh's single-precision vertices and the smoothing step stay well-behaved.
const double kMaxAbsHeight = 1.0e6;

// An image cache keeps the default 2 × 2 grid with no heights: one cell, flat at height.
struct SurfaceProfile
{
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    // This base height is added to every vertex, on top of any sampled grid height.
    double height = 0.0;
    int columns = 2, rows = 2;
    std::vector<double> heights;   // rows × columns, north row first, west to east
    std::string image;
};

// Parses exactly bytes.size() bytes; anything but a JSON object at the top is refused.
bool ParseDocument(const std::string& bytes, rapidjson::Document& document, std::string& error)
{
    document.Parse(bytes.data(), bytes.size());
    if (document.HasParseError() || !document.IsObject()) {
        error = "the cache profile is not a JSON object";
        return false;
    }
    return true;
}

// False when the key is missing or not a number, leaving value as it was; a non-finite number is
// written before false is returned.
bool Number(const rapidjson::Value& object, const char* key, double& value)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsNumber())
        return false;
    value = it->value.GetDouble();
    return std::isfinite(value);
}

bool ReadSurfaceProfile(const std::string& bytes, bool terrain, SurfaceProfile& profile, std::string& error)
{
    rapidjson::Document document;
    if (!ParseDocument(bytes, document, error))
        return false;
    // The four edges are required, and each must be a finite number.
    auto bounds = document.FindMember("bounds");
    if (bounds == document.MemberEnd() || !bounds->value.IsObject() ||
        !Number(bounds->value, "left", profile.left) || !Number(bounds->value, "top", profile.top) ||
        !Number(bounds->value, "right", profile.right) || !Number(bounds->value, "bottom", profile.bottom)) {
        error = "the cache has no bounds";
        return false;
    }
    // Needs left < right and bottom < top, so a rectangle written across the antimeridian (left
    // 170, right -170) is refused.
    if (!engine::IsGeographic(profile.left, profile.top) || !engine::IsGeographic(profile.right, profile.bottom) ||
        profile.left >= profile.right || profile.bottom >= profile.top) {
        error = "the cache bounds are not a geographic rectangle";
        return false;
    }
    // Optional: when absent the height stays 0. A NaN or infinity is still stored, and the negated
    // comparison below rejects it as out of range.
    Number(document, "height", profile.height);
    if (!(std::fabs(profile.height) <= kMaxAbsHeight)) {
        error = "the cache height is out of range";
        return false;
    }
    auto image = document.FindMember("image");
    if (image != document.MemberEnd() && image->value.IsString())
        profile.image = image->value.GetString();
    // The image lies in the profile's folder: a name that leaves it would read (or, for a served
    // cache, fetch) a file the cache does not own.
    if (!profile.image.empty() && !engine::IsConfinedPath(profile.image)) {
        error = "the cache names a file outside its folder";
        return false;
    }
    // The image's extension picks the reader plugin that is loaded: only the two image kinds a
    // cache holds, so that a profile cannot make the program load any other plugin.
    const std::string imageKind = osgDB::getLowerCaseFileExtension(profile.image);
    if (!profile.image.empty() && imageKind != "png" && imageKind != "jpg" && imageKind != "jpeg") {
        error = "the cache image is not a PNG or JPEG file";
        return false;
    }
    if (!terrain)
        return true;

    // Only terrain caches read a grid; image caches return before this point.
    double columns = 0, rows = 0;
    auto heights = document.FindMember("heights");
    if (!Number(document, "columns", columns) || !Number(document, "rows", rows) ||
        heights == document.MemberEnd() || !heights->value.IsArray()) {
        error = "the terrain cache has no height grid";
        return false;
    }
    // Sides must be whole numbers from 2 to 4096, so 2.5 or 1 is refused.
    if (columns < 2 || rows < 2 || columns > kMaxGridSide || rows > kMaxGridSide ||
        columns != std::floor(columns) || rows != std::floor(rows)) {
        error = "the terrain grid size is out of range";
        return false;
    }
    profile.columns = int(columns);
    profile.rows = int(rows);
    // The product cannot overflow an int, since it is at most 16,777,216.
    if (heights->value.Size() != rapidjson::SizeType(profile.columns * profile.rows)) {
        error = "the terrain grid does not hold columns × rows heights";
        return false;
    }
    // Heights are kept in file order, north row first. Each must be finite and within
    // kMaxAbsHeight.
    for (const rapidjson::Value& h : heights->value.GetArray()) {
        if (!h.IsNumber() || !std::isfinite(h.GetDouble())) {
            error = "the terrain grid holds a height that is not a number";
            return false;
        }
        if (std::fabs(h.GetDouble()) > kMaxAbsHeight) {
            error = "the terrain grid holds a height out of range";
            return false;
        }
        profile.heights.push_back(h.GetDouble());
    }
    return true;
}

// Height at a grid position (u west to east, v south to north, both 0 to 1), bilinear.
double SampleHeight(const SurfaceProfile& profile, double u, double v)
{
    // An image cache has no grid, so it lies flat at the profile height.
    if (profile.heights.empty())
        return profile.height;
    // v is flipped because the rows run north first: v = 1 (north) gives y = 0, the first row.
    double x = u * (profile.columns - 1);
    double y = (1.0 - v) * (profile.rows - 1);
    // Clamping lets the far edge use the last cell with a weight of 1. With 3 columns and u = 1: x
    // = 2, x0 = 1, fx = 1, so column 2 alone is used.
    int x0 = std::min(int(x), profile.columns - 2);
    int y0 = std::min(int(y), profile.rows - 2);
    double fx = x - x0, fy = y - y0;
    auto at = [&](int c, int r) { return profile.heights[r * profile.columns + c]; };
    double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return profile.height + top * (1 - fy) + bottom * fy;
}

osg::Node* BuildSurface(const SurfaceProfile& profile, const std::string& folder, bool lit)
{
    // Enough segments to follow the sphere and the height grid, but no more than a frame can bear:
    // a finer grid is sampled.
    auto segments = [](int cells, double degrees) {
        // Example: a 10° wide image cache gives curve = ceil(40) + 1 = 41, so 41 segments. A
        // 1000-column grid instead gives 999 cells, which is capped at 512 and sampled.
        int curve = std::min(kMaxMeshSide, int(std::ceil(degrees * kDrapeSegmentsPerDegree)) + 1);
        return std::min(kMaxMeshSide, std::max(cells, curve));
    };
    int across = segments(profile.columns - 1, profile.right - profile.left);
    int down = segments(profile.rows - 1, profile.top - profile.bottom);
    // Vertices are kept relative to the centre so that single-precision arrays stay exact.
    double centreLon = (profile.left + profile.right) / 2, centreLat = (profile.top + profile.bottom) / 2;
    // The origin sits on the surface at the centre of the bounds. The transform made at the end
    // adds it back to every vertex.
    osg::Vec3d origin = engine::GeoToWorld(centreLon, centreLat, 0.0);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> texcoords = new osg::Vec2Array;
    // j = 0 is the southern row, and rows run north from it, matching v in SampleHeight.
    for (int j = 0; j <= down; ++j) {
        double v = double(j) / down;
        for (int i = 0; i <= across; ++i) {
            double u = double(i) / across;
            double lon = profile.left + (profile.right - profile.left) * u;
            double lat = profile.bottom + (profile.top - profile.bottom) * v;
            vertices->push_back(engine::GeoToWorld(lon, lat, SampleHeight(profile, u, v)) - origin);
            texcoords->push_back(osg::Vec2(u, v));
        }
    }
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            // a is a vertex in row j and b the vertex above it in row j + 1; each cell becomes two
            // triangles, (a, a+1, b) and (b, a+1, b+1).
            unsigned a = j * (across + 1) + i, b = a + across + 1;
            for (unsigned index : {a, a + 1, b, b, a + 1, b + 1})
                triangles->push_back(index);
        }
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setTexCoordArray(0, texcoords);
    geometry->addPrimitiveSet(triangles);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    osg::StateSet* state = geode->getOrCreateStateSet();

    osg::ref_ptr<osg::Image> image;
    // The image name is resolved against the profile's folder. If it cannot be read, the image
    // stays null and the surface is drawn untextured.
    if (!profile.image.empty())
        image = osgDB::readImageFile(folder + profile.image);
    if (image) {
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
        // Texture coordinates run exactly from 0 to 1; clamping stops the edges from blending in
        // texels from the opposite side.
        texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
        texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
        state->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    }
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
    // White leaves the texture's colours unchanged. Without an image, the fixed green is the only
    // colour.
    colors->push_back(image ? osg::Vec4(1, 1, 1, 1) : osg::Vec4(0.42f, 0.55f, 0.30f, 1.0f));
    geometry->setColorArray(colors, osg::Array::BIND_OVERALL);
    // Only terrain is lit. Smoothing computes the normals, and the material takes its ambient and
    // diffuse from the colour array.
    if (lit) {
        osgUtil::SmoothingVisitor::smooth(*geometry);
        osg::ref_ptr<osg::Material> material = new osg::Material;
        material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
        state->setAttributeAndModes(material, osg::StateAttribute::ON);
    } else {
        state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    }
    osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform(osg::Matrixd::translate(origin));
    placed->addChild(geode);
    // The returned node has no owner yet; LoadSurface takes it into a ref_ptr.
    return placed.release();
}

bool LoadSurface(const std::string& path, const std::string& bytes, bool terrain, LoadedLayer& layer,
                 std::string& error)
{
    SurfaceProfile profile;
    if (!ReadSurfaceProfile(bytes, terrain, profile, error))
        return false;
    // This is the absolute folder of the profile file, ending in "/", against which the image name
    // is resolved.
    std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/";
    osg::ref_ptr<osg::Node> surface = BuildSurface(profile, folder, terrain);
    // A draped image lies on the sphere and is drawn in the list's order with the maps.
    layer.node = terrain ? surface.get() : new SurfaceLayerGroup(surface.get());
    layer.node->setName(path);
    // The layer's bounds are the profile's rectangle as given, not the mesh's extent.
    layer.bounds = Rectangle2D(profile.left, profile.top, profile.right, profile.bottom);
    layer.files.clear();
    // The layer lists the image name relative to the folder, or no file at all.
    if (!profile.image.empty())
        layer.files.push_back(profile.image);
    return true;
}

} // namespace

// Reads the profile file, then builds a flat, unlit image cache.
bool LoadImageCache(const std::string& profilePath, LoadedLayer& layer, std::string& error)
{
    std::string bytes;
    return ReadProfileBytes(profilePath, bytes, error) && LoadSurface(profilePath, bytes, false, layer, error);
}

bool LoadTerrainCache(const std::string& profilePath, LoadedLayer& layer, std::string& error)
{
    std::string bytes;
    return ReadProfileBytes(profilePath, bytes, error) && LoadSurface(profilePath, bytes, true, layer, error);
}

// The bytes are already in hand; profilePath still gives the image folder and the node's name.
bool LoadImageCacheBytes(const std::string& profilePath, const std::string& bytes, LoadedLayer& layer,
                         std::string& error)
{
    return LoadSurface(profilePath, bytes, false, layer, error);
}

bool LoadTerrainCacheBytes(const std::string& profilePath, const std::string& bytes, LoadedLayer& layer,
                           std::string& error)
{
    return LoadSurface(profilePath, bytes, true, layer, error);
}
