/*
 * Wraps a layer's content in a fixed chain of nodes and sets their state from a LayerLook. The
 * layer group carries visibility, the shadow mask and the cull callback; a transform below it
 * carries the lift; below that, two groups hold the same content, once drawn as faces and once as
 * lines. The helpers find these nodes by child index, so they depend on the exact shape that
 * WrapLayerContent builds. ApplyLayerLook can be called again with a new look, because every call
 * resets or removes what the previous call set.
 */
#include "drawing/LayerDrawing.h"

#include "drawing/SceneShadows.h"

#include <engine/EngineTypes.h>

#include <base/KxColorValue3D.h>

#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PolygonMode>
#include <osg/PolygonOffset>
#include <osgUtil/CullVisitor>

namespace {

// Layer node [cull: altitudes, detail] → raise [bottom altitude] → faces, lines → content.
enum Part { kFaces = 0, kLines = 1 };

// Joins the visible-altitude check with a scaling of the cull visitor's LOD scale, applied to this
// layer's subtree only.
class LayerCull : public osg::NodeCallback
{
public:
    LayerCull(double lowest, double highest, float lodScale) : mLowest(lowest), mHighest(highest), mLodScale(lodScale) {}

    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override
    {
        // Only culling is affected; every other visitor traverses as usual.
        osgUtil::CullVisitor* cull = dynamic_cast<osgUtil::CullVisitor*>(visitor);
        if (!cull) {
            traverse(node, visitor);
            return;
        }
        // The camera's view is the world's, whatever placement lies above this node.
        osg::Vec3d eye = osg::Matrixd::inverse(cull->getCurrentCamera()->getViewMatrix()).getTrans();
        double altitude = eye.length() - kGlobeRadius;
        if (altitude < mLowest || (mHighest > 0.0 && altitude > mHighest))
            return;
        // The layer's factor multiplies the visitor's scale, so 1.0 times 2 gives 2 for this
        // subtree. The old value is then restored, so the rest of the scene culls at the camera's
        // own scale.
        float scale = cull->getLODScale();
        cull->setLODScale(scale * mLodScale);
        traverse(node, visitor);
        cull->setLODScale(scale);
    }

private:
    double mLowest;
    double mHighest;
    float mLodScale;
};

osg::MatrixTransform* Raise(osg::Group& layer)
{
    // Child 0 of a layer group is the transform that WrapLayerContent added, and the static_cast
    // depends on that.
    return static_cast<osg::MatrixTransform*>(layer.getChild(0));
}

osg::Group* PartOf(osg::Group& layer, Part part)
{
    // Part is used as the child index: 0 is the faces group and 1 the lines group.
    return Raise(layer)->getChild(part)->asGroup();
}

// Opacity and fore colour in one blend: the drawn colour times the fore colour, mixed with what
// lies behind by the opacity. Lit, unlit and textured content are tinted alike.
void ApplyBlend(osg::StateSet& state, const LayerLook& look)
{
    // For example, an opaqueRate of 50 and a fore-colour alpha of 0.8 give an alpha of 0.4.
    float alpha = look.opaqueRate / 100.0f * look.foreColour.a();
    osg::Vec4 tint(look.foreColour.r(), look.foreColour.g(), look.foreColour.b(), 1.0f);
    // Fully opaque white would change nothing, so the blend is dropped and the state goes back to
    // its defaults.
    if (alpha >= 1.0f && tint == osg::Vec4(1, 1, 1, 1)) {
        state.removeAttribute(osg::StateAttribute::BLENDCOLOR);
        state.removeAttribute(osg::StateAttribute::BLENDFUNC);
        state.setMode(GL_BLEND, osg::StateAttribute::INHERIT);
        state.setRenderingHint(osg::StateSet::DEFAULT_BIN);
        return;
    }
    // With GL_CONSTANT_COLOR as the source factor, each drawn channel is scaled by tint times
    // alpha and the background by one minus alpha. A red tint at alpha 0.5 gives a constant of
    // (0.5, 0, 0, 0.5), which draws half of the red channel over half of the background.
    state.setAttributeAndModes(new osg::BlendColor(osg::Vec4(tint.r() * alpha, tint.g() * alpha, tint.b() * alpha, alpha)),
                               osg::StateAttribute::ON);
    state.setAttributeAndModes(new osg::BlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA), osg::StateAttribute::ON);
    // Content that is opaque but tinted stays in the default bin, because nothing shows through
    // it.
    state.setRenderingHint(alpha < 1.0f ? osg::StateSet::TRANSPARENT_BIN : osg::StateSet::DEFAULT_BIN);
}

void ApplyCullFace(osg::StateSet& state, unsigned mode)
{
    // Front faces are the counter-clockwise ones.
    if (mode == 2 || mode == 3) {
        // With counter-clockwise front faces, mode 2 culls the clockwise back faces and mode 3 the
        // front faces; any other value, 1 included, draws both sides.
        osg::CullFace::Mode face = mode == 2 ? osg::CullFace::BACK : osg::CullFace::FRONT;
        state.setAttributeAndModes(new osg::CullFace(face), osg::StateAttribute::ON);
    } else {
        state.removeAttribute(osg::StateAttribute::CULLFACE);
        state.setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    }
}

// Lines in one plain colour: lighting with only an emitted colour ignores normals, vertex colours
// and textures of the content.
void ApplyLineState(osg::StateSet& state, const osg::Vec4& colour)
{
    // OVERRIDE makes these settings win over state set inside the content, so the line colour also
    // replaces the content's own materials.
    const osg::StateAttribute::GLModeValue forced = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setColorMode(osg::Material::OFF);
    // In fixed-function lighting the lit alpha comes from the diffuse term, so each term carries
    // the colour's alpha to keep a translucent line colour translucent.
    material->setAmbient(osg::Material::FRONT_AND_BACK, osg::Vec4(0, 0, 0, colour.a()));
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0, 0, 0, colour.a()));
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0, 0, 0, colour.a()));
    material->setEmission(osg::Material::FRONT_AND_BACK, colour);
    state.setAttributeAndModes(material, forced);
    state.setMode(GL_LIGHTING, forced);
    state.setAttributeAndModes(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE), forced);
    // Turns 2D texturing off on texture units 0 to 7.
    for (unsigned unit = 0; unit < 8; ++unit)
        state.setTextureMode(unit, GL_TEXTURE_2D, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
}

} // namespace

osg::Group* WrapLayerContent(osg::Node* content)
{
    osg::ref_ptr<osg::Group> layer = new osg::Group;
    layer->setName(content->getName());
    osg::ref_ptr<osg::MatrixTransform> raise = new osg::MatrixTransform;
    osg::ref_ptr<osg::Group> faces = new osg::Group;
    osg::ref_ptr<osg::Group> lines = new osg::Group;
    // Both groups share one content node, so with both shown it is drawn twice, each time under
    // its own group's state.
    faces->addChild(content);
    lines->addChild(content);
    // Lines start hidden; ApplyLayerLook shows them for fill modes 2 and 3.
    lines->setNodeMask(0u);
    raise->addChild(faces);
    raise->addChild(lines);
    layer->addChild(raise);
    return layer.release();
}

osg::Node* LayerContent(osg::Group& layer)
{
    return PartOf(layer, kFaces)->getChild(0);
}

void ApplyLayerLook(osg::Group& layer, const LayerLook& look)
{
    // A hidden layer gets a mask of 0; otherwise every bit is set except the shadow-caster bit
    // when the layer casts no shadow.
    unsigned mask = look.visible ? ~0u : 0u;
    if (!look.castsShadow)
        mask &= ~kCastsShadowMask;
    layer.setNodeMask(mask);
    // The callback is installed only when an altitude limit is set or the LOD scale differs from
    // 1; otherwise it is removed.
    bool limited = look.lowestAltitude > 0.0 || look.highestAltitude > 0.0 || look.lodScale != 1.0f;
    layer.setCullCallback(limited ? new LayerCull(look.lowestAltitude, look.highestAltitude, look.lodScale) : nullptr);

    // The bottom altitude moves the layer along the up direction at its centre.
    osg::Vec3d up = LayerContent(layer)->getBound().center();
    // The matrix stays the identity unless the content has a nonzero centre and a bottom altitude.
    // Content centred at (R, 0, 0) with a bottomAltitude of 50 moves by (50, 0, 0).
    osg::Matrixd lift;
    if (up.length2() > 0.0 && look.bottomAltitude != 0.0) {
        up.normalize();
        lift.makeTranslate(up * look.bottomAltitude);
    }
    // The matrix is set on every call, so when the bottom altitude returns to 0 the transform goes
    // back to the identity.
    Raise(layer)->setMatrix(lift);

    osg::Group* faces = PartOf(layer, kFaces);
    osg::Group* lines = PartOf(layer, kLines);
    // Every fill mode except 2 draws faces, so an unknown value falls back to faces alone.
    bool drawFaces = look.fillMode != 2;
    bool drawLines = look.fillMode == 2 || look.fillMode == 3;
    faces->setNodeMask(drawFaces ? ~0u : 0u);
    lines->setNodeMask(drawLines ? ~0u : 0u);
    osg::StateSet* faceState = faces->getOrCreateStateSet();
    ApplyBlend(*faceState, look);
    ApplyCullFace(*faceState, look.cullMode);
    // Faces under lines step back a little so that the lines stay in front.
    if (drawLines)
        faceState->setAttributeAndModes(new osg::PolygonOffset(1.0f, 1.0f), osg::StateAttribute::ON);
    else
        faceState->removeAttribute(osg::StateAttribute::POLYGONOFFSET);
    // Line state is applied even while the lines are hidden, so it is ready when the fill mode
    // switches to lines.
    osg::StateSet* lineState = lines->getOrCreateStateSet();
    ApplyLineState(*lineState, look.lineColour);
    ApplyCullFace(*lineState, look.cullMode);
}

osg::Vec4 UnpackColour(int packed)
{
    // The colour starts as opaque white, and SetValue then fills it from the packed integer. The
    // cast to unsigned keeps the bits of a negative int.
    KxColorValue3D colour(1.0, 1.0, 1.0, 1.0);
    colour.SetValue(static_cast<unsigned int>(packed));
    return osg::Vec4(float(colour.r), float(colour.g), float(colour.b), float(colour.a));
}
