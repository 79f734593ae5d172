// Gathering the points of an OSGB tile and writing them as a pnts file.
#include <tiles3d/PointCloudExport.h>

#include <tiles3d/B3DMThread.h>
#include <tiles3d/ExportPaths.h>
#include <tiles3d/TileContainers.h>

#include <base/NerqColor.h>
#include <fileparser/KxOsgSceneReader.h>
#include <model/KxModelNode.h>
#include <stream/KxFile.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Transform>
#include <osgDB/Registry>

#include <algorithm>
#include <cmath>

namespace {

uint8_t UnitToByte(float value)
{
    // Out-of-range and non-finite components are clamped rather than wrapped.
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// The vertices of a geometry in double precision: three- and four-component
// float or double arrays (the fourth component is not a w); other kinds give
// nothing, and so the geometry gives no point.
std::vector<osg::Vec3d> ReadPositions(const osg::Array* array)
{
    std::vector<osg::Vec3d> out;
    if (!array)
        return out;
    switch (array->getType()) {
    case osg::Array::Vec3ArrayType:
        for (const osg::Vec3& v : *static_cast<const osg::Vec3Array*>(array))
            out.emplace_back(v);
        break;
    case osg::Array::Vec4ArrayType:
        for (const osg::Vec4& v : *static_cast<const osg::Vec4Array*>(array))
            out.emplace_back(v.x(), v.y(), v.z());
        break;
    case osg::Array::Vec3dArrayType:
        for (const osg::Vec3d& v : *static_cast<const osg::Vec3dArray*>(array))
            out.push_back(v);
        break;
    case osg::Array::Vec4dArrayType:
        for (const osg::Vec4d& v : *static_cast<const osg::Vec4dArray*>(array))
            out.emplace_back(v.x(), v.y(), v.z());
        break;
    default:
        break;
    }
    return out;
}

bool IsFinite(const osg::Vec3d& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

void AppendColours(const osg::Array* array, std::vector<uint8_t>& out)
{
    if (!array)
        return;
    switch (array->getType()) {
    case osg::Array::UIntArrayType:
        for (uint32_t c : *static_cast<const osg::UIntArray*>(array))
            out.insert(out.end(), {NERQREDVAL(c), NERQGREENVAL(c), NERQBLUEVAL(c), NERQALPHAVAL(c)});
        break;
    case osg::Array::Vec4ArrayType:
        for (const osg::Vec4& c : *static_cast<const osg::Vec4Array*>(array))
            out.insert(out.end(), {UnitToByte(c.r()), UnitToByte(c.g()), UnitToByte(c.b()), UnitToByte(c.a())});
        break;
    case osg::Array::Vec4ubArrayType:
        for (const osg::Vec4ub& c : *static_cast<const osg::Vec4ubArray*>(array))
            out.insert(out.end(), {c.r(), c.g(), c.b(), c.a()});
        break;
    default:
        break;
    }
}

void AppendNormals(const osg::Array* array, std::vector<osg::Vec3d>& out)
{
    if (!array || array->getType() != osg::Array::Vec3ArrayType)
        return;
    for (const osg::Vec3& n : *static_cast<const osg::Vec3Array*>(array))
        out.emplace_back(n);
}

// The points of one geometry. A vertex whose position is not finite (after the
// transforms) is no point, and takes its colour and normal with it; colours and
// normals come only with the positions they belong to, and only when there is
// one per vertex (otherwise the whole tile is written without them). A normal that is not finite is written as 0.
void AppendGeometry(const osg::Geometry& geometry, const osg::Matrixd& toTile, PointAttributes& points)
{
    const std::vector<osg::Vec3d> positions = ReadPositions(geometry.getVertexArray());
    if (positions.empty())
        return;
    std::vector<uint8_t> colours;
    AppendColours(geometry.getColorArray(), colours);
    std::vector<osg::Vec3d> normals;
    AppendNormals(geometry.getNormalArray(), normals);
    const bool perVertexColours = colours.size() == 4 * positions.size();
    const bool perVertexNormals = normals.size() == positions.size();
    points.someWithoutColours |= !perVertexColours;
    points.someWithoutNormals |= !perVertexNormals;
    // Normals follow the inverse transpose of the linear part, so scaled
    // transforms keep them perpendicular to the surface.
    const osg::Matrixd inverse = osg::Matrixd::inverse(toTile);
    for (size_t v = 0; v < positions.size(); ++v) {
        const osg::Vec3d p = positions[v] * toTile;
        if (!IsFinite(p))
            continue;
        points.positions.insert(points.positions.end(), {float(p.x()), float(p.y()), float(p.z())});
        if (perVertexColours)
            points.colours.insert(points.colours.end(), colours.begin() + 4 * v, colours.begin() + 4 * v + 4);
        if (!perVertexNormals)
            continue;
        osg::Vec3d n = osg::Matrixd::transform3x3(inverse, normals[v]);
        const double length = n.length();
        if (length > 0.0 && std::isfinite(length))
            n /= length;
        if (!IsFinite(n) || !std::isfinite(float(n.x())) || !std::isfinite(float(n.y())) || !std::isfinite(float(n.z())))
            n = osg::Vec3d();
        points.normals.insert(points.normals.end(), {float(n.x()), float(n.y()), float(n.z())});
    }
}

} // namespace

void CollectPointAttributes(const osg::Node* node, PointAttributes& points, const osg::Matrixd& toTile)
{
    if (!node)
        return;
    if (const auto* geode = dynamic_cast<const osg::Geode*>(node)) {
        for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
            const osg::Geometry* geometry = geode->getDrawable(i) ? geode->getDrawable(i)->asGeometry() : nullptr;
            if (geometry)
                AppendGeometry(*geometry, toTile, points);
        }
        return;
    }
    const osg::Group* group = node->asGroup();
    if (!group)
        return;
    osg::Matrixd below = toTile;
    if (const osg::Transform* transform = group->asTransform()) {
        // Row vectors: the local transform applies first, then those above it.
        osg::Matrixd local;
        transform->computeLocalToWorldMatrix(local, nullptr);
        below = local * toTile;
    }
    for (unsigned i = 0; i < group->getNumChildren(); ++i)
        CollectPointAttributes(group->getChild(i), points, below);
}

namespace {

bool WritePoints(PointAttributes& points, const std::string& tilePath, const std::string& pntsPath, std::string* error)
{
    if (points.positions.empty()) {
        if (error)
            *error = "no points in tile " + tilePath;
        return false;
    }
    const size_t count = points.positions.size() / 3;
    if (points.someWithoutColours || points.colours.size() != 4 * count)
        points.colours.clear();
    if (points.someWithoutNormals || points.normals.size() != 3 * count)
        points.normals.clear();
    KxFile::MkDirEx(KxFile::GetDir(NerqUnicodeString().FromStd(pntsPath)));
    if (!WritePnts(pntsPath, points.positions, points.colours, points.normals)) {
        if (error)
            *error = "cannot write " + pntsPath;
        return false;
    }
    return true;
}

} // namespace

bool WritePntsFile(const std::string& tilePath, const std::string& pntsPath, std::string* error)
{
    std::string readError;
    const osg::ref_ptr<osg::Node> node =
        KxReadOsgScene(tilePath, osgDB::Registry::instance()->getOptions(), readError, false);
    if (!node) {
        if (error)
            *error = "cannot read tile: " + readError;
        return false;
    }
    PointAttributes points;
    CollectPointAttributes(node.get(), points);
    return WritePoints(points, tilePath, pntsPath, error);
}

bool B3DMThread::ConvertTileToPnts(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputPath)
{
    const std::string source = sourcePath.ToStd();
    std::string error;
    // Points need no texture: the tile's image files are left out of the read.
    const osg::ref_ptr<osg::Node> scene =
        KxReadOsgScene(source, osgDB::Registry::instance()->getOptions(), error, false);
    if (scene) {
        // The same reading gives the folder's tree its part of this file.
        KxModelNode model;
        std::string modelError;
        const std::filesystem::path key = KxFilePagedInfo::TileFileKey(sourcePath);
        if (KxBuildOsgbModel(*scene, source, model, modelError))
            mTileFiles[key] = KxFilePagedInfo::DescribeTileFile(model, key);
        PointAttributes points;
        CollectPointAttributes(scene.get(), points);
        // A tile that was read and holds no point loses nothing: it is no
        // point cloud, so it gets no file, and no failure is reported.
        if (points.positions.empty()) {
            ++mEmptyTiles;
            return false;
        }
        if (WritePoints(points, source, outputPath.ToStd(), &error))
            return true;
    }
    mFailures.push_back(error);
    RecordExportLog(error, __FILE__, __LINE__);
    return false;
}
