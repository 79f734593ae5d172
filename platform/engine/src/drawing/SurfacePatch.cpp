/*
 * Builds one tile's mesh on the sphere and its bounding sphere. The mesh is a grid of
 * kPatchSegments cells per side, with vertices stored relative to the bound's centre and a
 * transform that moves them back into place.
 */
#include "drawing/SurfacePatch.h"

#include "state/GeoFrame.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <algorithm>

osg::BoundingSphere TileBound(const Tiling& tiling, const TileKey& key)
{
    // The centre uses the middle longitude and LatitudeAt(0.5). For Web Mercator this is not the
    // middle of the tile's latitude range.
    TileExtent extent = tiling.Extent(key);
    double midLon = (extent.west + extent.east) / 2;
    osg::Vec3d centre = engine::GeoToWorld(midLon, tiling.LatitudeAt(key, 0.5), 0.0);
    double radius = 0.0;
    // The radius is the largest distance from the centre to nine points at height 0: the corners,
    // the edge middles and the centre.
    for (double v : {0.0, 0.5, 1.0})
        for (double lon : {extent.west, midLon, extent.east})
            radius = std::max(radius, (engine::GeoToWorld(lon, tiling.LatitudeAt(key, v), 0.0) - centre).length());
    return osg::BoundingSphere(centre, radius);
}

osg::Node* BuildSurfacePatch(const Tiling& tiling, const TileKey& key, PatchTexture texture, double height)
{
    TileExtent extent = tiling.Extent(key);
    // Offsetting from a nearby origin keeps the coordinates small, so they survive conversion to
    // float.
    osg::Vec3d origin = TileBound(tiling, key).center();
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> texcoords = new osg::Vec2Array;
    // 17 × 17 = 289 vertices, which fits the unsigned short indices used below.
    for (int j = 0; j <= kPatchSegments; ++j) {
        double v = double(j) / kPatchSegments;
        double lat = tiling.LatitudeAt(key, v);
        for (int i = 0; i <= kPatchSegments; ++i) {
            double u = double(i) / kPatchSegments;
            double lon = extent.west + (extent.east - extent.west) * u;
            osg::Vec3d p = engine::GeoToWorld(lon, lat, height);
            vertices->push_back(p - origin);
            // The normal is the direction from the globe's centre through the point.
            osg::Vec3d n = p;
            n.normalize();
            normals->push_back(n);
            // Example: in World mode, 180°W, 90°S maps to (0, 0) and 180°E, 90°N maps to (1, 1).
            // In Tile mode, v grows from the south edge to the north edge.
            if (texture == PatchTexture::World)
                texcoords->push_back(osg::Vec2((lon + 180.0) / 360.0, (lat + 90.0) / 180.0));
            else
                texcoords->push_back(osg::Vec2(u, v));
        }
    }
    osg::ref_ptr<osg::DrawElementsUShort> triangles = new osg::DrawElementsUShort(GL_TRIANGLES);
    for (int j = 0; j < kPatchSegments; ++j) {
        for (int i = 0; i < kPatchSegments; ++i) {
            // a is column i of row j, and b is the same column one row further north. Example: j =
            // 0, i = 0 gives a = 0, b = 17.
            unsigned short a = j * (kPatchSegments + 1) + i, b = a + kPatchSegments + 1;
            // Counter-clockwise seen from outside the sphere.
            for (unsigned short index : {a, (unsigned short)(a + 1), b, b, (unsigned short)(a + 1),
                                         (unsigned short)(b + 1)})
                triangles->push_back(index);
        }
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    geometry->setTexCoordArray(0, texcoords);
    geometry->addPrimitiveSet(triangles);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform(osg::Matrixd::translate(origin));
    placed->addChild(geode);
    // release() hands back the node without deleting it; the caller must take a reference to it.
    return placed.release();
}
