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

// The picture of the Earth as it is, and with water laid over its oceans; the scene's ocean
// switch chooses.
struct GlobePictures : osg::Referenced
{
    osg::ref_ptr<osg::Texture2D> land;
    osg::ref_ptr<osg::Texture2D> sea;
};

osg::Texture2D* EarthTexture(osg::Image* image)
{
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setResizeNonPowerOfTwoHint(false);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return texture.release();
}

// Water in the picture: dark, clearly blue pixels (its oceans, seas and lakes); land, ice and
// clouds are not.
bool IsWater(int red, int green, int blue)
{
    return blue > red + 24 && blue > green + 8 && blue < 200;
}

// The picture with the ocean's colour blended into its water, brighter and bluer than the deep
// navy of the photograph.
osg::Image* SeaPicture(const osg::Image& earth)
{
    osg::ref_ptr<osg::Image> sea = new osg::Image(earth, osg::CopyOp::DEEP_COPY_ALL);
    const unsigned channels = osg::Image::computeNumComponents(sea->getPixelFormat());
    if (sea->getDataType() != GL_UNSIGNED_BYTE || (channels != 3 && channels != 4))
        return sea.release();
    const float water[3] = {kOceanColor[0] * 255, kOceanColor[1] * 255, kOceanColor[2] * 255};
    for (int row = 0; row < sea->t(); ++row) {
        unsigned char* p = sea->data(0, row);
        for (int column = 0; column < sea->s(); ++column, p += channels)
            if (IsWater(p[0], p[1], p[2]))
                for (unsigned c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(0.4f * p[c] + 0.6f * water[c]);
    }
    sea->dirty();
    return sea.release();
}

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
        osg::ref_ptr<GlobePictures> pictures = new GlobePictures;
        pictures->land = EarthTexture(image.get());
        pictures->sea = EarthTexture(SeaPicture(*image));
        globe->setUserData(pictures);
        state->setTextureAttributeAndModes(0, pictures->land, osg::StateAttribute::ON);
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
    if (GlobePictures* pictures = dynamic_cast<GlobePictures*>(context.globe->getUserData())) {
        osg::Texture2D* shown = context.option->GetIsOceanVisible() ? pictures->sea.get() : pictures->land.get();
        if (state->getTextureAttribute(0, osg::StateAttribute::TEXTURE) != shown)
            state->setTextureAttributeAndModes(0, shown, osg::StateAttribute::ON);
        return;
    }
    // The plain sphere without the picture: the ocean's colour, or the land's.
    osg::Material* material = dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
    if (material) {
        const float* rgb = context.option->GetIsOceanVisible() ? kOceanColor : kLandColor;
        material->setDiffuse(osg::Material::FRONT_AND_BACK, Rgba(rgb));
        material->setAmbient(osg::Material::FRONT_AND_BACK, Rgba(rgb) * 0.4f);
    }
}
