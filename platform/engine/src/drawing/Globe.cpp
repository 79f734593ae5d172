#include "drawing/Globe.h"

#include "state/GeoFrame.h"
#include "state/SceneContext.h"

#include <engine/SceneOption.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/Material>
#include <osg/PolygonOffset>

namespace {

const int kSlices = 256;   // along longitude
const int kStacks = 128;   // along latitude
const double kGridStep = 15.0;
const double kGridSegment = 1.0;

osg::Vec4 Rgba(const float rgb[3], float alpha = 1.0f)
{
    return osg::Vec4(rgb[0], rgb[1], rgb[2], alpha);
}

} // namespace

osg::Node* CreateGlobeSurface()
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    for (int i = 0; i <= kStacks; ++i) {
        double lat = -90.0 + 180.0 * i / kStacks;
        for (int j = 0; j <= kSlices; ++j) {
            double lon = -180.0 + 360.0 * j / kSlices;
            osg::Vec3d p = engine::GeoToWorld(lon, lat, 0.0);
            vertices->push_back(p);
            osg::Vec3d n = p;
            n.normalize();
            normals->push_back(n);
        }
    }
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int i = 0; i < kStacks; ++i) {
        for (int j = 0; j < kSlices; ++j) {
            unsigned a = i * (kSlices + 1) + j;
            unsigned b = a + kSlices + 1;
            // Counter-clockwise seen from outside the sphere.
            for (unsigned index : {a, a + 1, b, b, a + 1, b + 1})
                triangles->push_back(index);
        }
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(triangles);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("globe");
    geode->addDrawable(geometry);
    osg::StateSet* state = geode->getOrCreateStateSet();
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setDiffuse(osg::Material::FRONT_AND_BACK, Rgba(kOceanColor));
    material->setAmbient(osg::Material::FRONT_AND_BACK, Rgba(kOceanColor) * 0.4f);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.1f, 0.1f, 0.1f, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, 16.0f);
    state->setAttributeAndModes(material, osg::StateAttribute::ON);
    // Push the sphere back a little so that lines and draped layers on it stay in front.
    state->setAttributeAndModes(new osg::PolygonOffset(2.0f, 2.0f), osg::StateAttribute::ON);
    return geode.release();
}

osg::Node* CreateLatLonGrid()
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    auto addLine = [&](double lon0, double lat0, double lon1, double lat1, int segments) {
        unsigned first = vertices->size();
        for (int k = 0; k <= segments; ++k) {
            double t = double(k) / segments;
            vertices->push_back(engine::GeoToWorld(lon0 + (lon1 - lon0) * t, lat0 + (lat1 - lat0) * t, 0.0));
        }
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, first, segments + 1));
    };
    for (double lon = -180.0; lon < 180.0; lon += kGridStep)
        addLine(lon, -90.0, lon, 90.0, int(180.0 / kGridSegment));
    for (double lat = -90.0 + kGridStep; lat < 90.0; lat += kGridStep)
        addLine(-180.0, lat, 180.0, lat, int(360.0 / kGridSegment));
    geometry->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
    colors->push_back(osg::Vec4(0.85f, 0.88f, 0.92f, 1.0f));
    geometry->setColorArray(colors, osg::Array::BIND_OVERALL);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("latlon-grid");
    geode->addDrawable(geometry);
    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::LineWidth(1.0f), osg::StateAttribute::ON);
    return geode.release();
}

void ApplySceneOptions(SceneContext& context)
{
    context.grid->setNodeMask(context.option->GetIsLatLonGridVisible() ? ~0u : 0u);
    osg::StateSet* state = context.globe->getOrCreateStateSet();
    osg::Material* material = dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
    if (material) {
        const float* rgb = context.option->GetIsOceanVisible() ? kOceanColor : kLandColor;
        material->setDiffuse(osg::Material::FRONT_AND_BACK, Rgba(rgb));
        material->setAmbient(osg::Material::FRONT_AND_BACK, Rgba(rgb) * 0.4f);
    }
}
