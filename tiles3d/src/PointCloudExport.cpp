// Gathering the points of an OSGB tile and writing them as a pnts file.
#include <tiles3d/PointCloudExport.h>

#include <tiles3d/TileContainers.h>

#include <base/NerqColor.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Transform>
#include <osgDB/ReadFile>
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

void AppendPositions(const osg::Array* array, const osg::Matrixd& toTile, std::vector<float>& out)
{
    const auto append = [&](double x, double y, double z) {
        const osg::Vec3d p = osg::Vec3d(x, y, z) * toTile;
        out.push_back(static_cast<float>(p.x()));
        out.push_back(static_cast<float>(p.y()));
        out.push_back(static_cast<float>(p.z()));
    };
    if (!array)
        return;
    if (array->getType() == osg::Array::Vec3ArrayType) {
        for (const osg::Vec3& v : *static_cast<const osg::Vec3Array*>(array))
            append(v.x(), v.y(), v.z());
    } else if (array->getType() == osg::Array::Vec4ArrayType) {
        for (const osg::Vec4& v : *static_cast<const osg::Vec4Array*>(array))
            append(v.x(), v.y(), v.z());
    }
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

void AppendNormals(const osg::Array* array, const osg::Matrixd& toTile, std::vector<float>& out)
{
    if (!array || array->getType() != osg::Array::Vec3ArrayType)
        return;
    // Normals follow the inverse transpose of the linear part, so scaled
    // transforms keep them perpendicular to the surface.
    const osg::Matrixd inverse = osg::Matrixd::inverse(toTile);
    for (const osg::Vec3& n : *static_cast<const osg::Vec3Array*>(array)) {
        osg::Vec3d turned = osg::Matrixd::transform3x3(inverse, osg::Vec3d(n));
        const double length = turned.length();
        if (length > 0.0 && std::isfinite(length))
            turned /= length;
        out.push_back(static_cast<float>(turned.x()));
        out.push_back(static_cast<float>(turned.y()));
        out.push_back(static_cast<float>(turned.z()));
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
            if (!geometry)
                continue;
            AppendPositions(geometry->getVertexArray(), toTile, points.positions);
            AppendColours(geometry->getColorArray(), points.colours);
            AppendNormals(geometry->getNormalArray(), toTile, points.normals);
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

bool WritePntsFile(const std::string& tilePath, const std::string& pntsPath, std::string* error)
{
    const osg::ref_ptr<osg::Node> node =
        osgDB::readNodeFile(tilePath, osgDB::Registry::instance()->getOptions());
    if (!node) {
        if (error)
            *error = "cannot read tile " + tilePath;
        return false;
    }
    PointAttributes points;
    CollectPointAttributes(node.get(), points);
    if (points.positions.empty()) {
        if (error)
            *error = "no points in tile " + tilePath;
        return false;
    }
    const size_t count = points.positions.size() / 3;
    if (points.colours.size() != 4 * count)
        points.colours.clear();
    if (points.normals.size() != 3 * count)
        points.normals.clear();
    if (!WriteFileBytes(pntsPath, EncodePnts(points.positions, points.colours, points.normals))) {
        if (error)
            *error = "cannot write " + pntsPath;
        return false;
    }
    return true;
}
