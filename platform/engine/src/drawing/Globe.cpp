#include "drawing/Globe.h"

#include "drawing/SurfaceLayer.h"
#include "drawing/SurfacePatch.h"
#include "drawing/TiledSurface.h"
#include "state/GeoFrame.h"
#include "state/SceneContext.h"

#include <engine/SceneOption.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/Material>
#include <osg/PolygonOffset>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

namespace {

const double kGridStep = 15.0;
const double kGridSegment = 1.0;
// The globe's patches are small; this many bytes hold a few thousand of them.
const std::size_t kGlobePatchBudget = 32u << 20;

osg::Vec4 Rgba(const float rgb[3], float alpha = 1.0f)
{
    return osg::Vec4(rgb[0], rgb[1], rgb[2], alpha);
}

// A sphere of patches of the geographic tiling, height metres above the globe's radius, all
// textured by one picture of the Earth.
class GlobeSurface : public TiledSurface
{
public:
    explicit GlobeSurface(double height) : TiledSurface(Tiling(TilingKind::Geographic, 22), kGlobePatchBudget), mHeight(height) {}

protected:
    osg::Node* Patch(const TileKey& key) override
    {
        if (osg::Node* patch = mPatches.Use(key, Frame()))
            return patch;
        osg::Node* patch = BuildSurfacePatch(GetTiling(), key, PatchTexture::World, mHeight);
        const std::size_t vertexBytes = (3 + 3 + 2) * sizeof(float) + 6 * sizeof(unsigned short);
        mPatches.Put(key, patch, (kPatchSegments + 1) * (kPatchSegments + 1) * vertexBytes, Frame());
        return patch;
    }
    bool MayRefine(const TileKey&) override { return true; }

private:
    double mHeight;
};

} // namespace

osg::Node* CreateSphereSurface(double height)
{
    return new GlobeSurface(height);
}

osg::Node* CreateGlobeSurface(const std::string& earthImage)
{
    osg::ref_ptr<osg::Node> globe = CreateSphereSurface(0.0);
    globe->setName("globe");
    osg::StateSet* state = globe->getOrCreateStateSet();
    state->setRenderBinDetails(kGlobeBin, "RenderBin");
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(earthImage);
    osg::ref_ptr<osg::Material> material = new osg::Material;
    // The picture shows as it is under the head light; without it the sphere is the ocean.
    osg::Vec4 colour = image ? osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f) : Rgba(kOceanColor);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour * 0.4f);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.1f, 0.1f, 0.1f, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, 16.0f);
    state->setAttributeAndModes(material, osg::StateAttribute::ON);
    if (image) {
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
        texture->setResizeNonPowerOfTwoHint(false);
        texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
        texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
        texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
        texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
        state->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    }
    // Push the sphere back a little so that lines and models standing on it stay in front.
    state->setAttributeAndModes(new osg::PolygonOffset(2.0f, 2.0f), osg::StateAttribute::ON);
    return globe.release();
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
    // The picture of the Earth shows its own oceans; the colours are for the plain sphere.
    if (state->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
        return;
    osg::Material* material = dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
    if (material) {
        const float* rgb = context.option->GetIsOceanVisible() ? kOceanColor : kLandColor;
        material->setDiffuse(osg::Material::FRONT_AND_BACK, Rgba(rgb));
        material->setAmbient(osg::Material::FRONT_AND_BACK, Rgba(rgb) * 0.4f);
    }
}
