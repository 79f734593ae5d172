/*
 * Holds a 3D layer's settings and pushes them onto its scene node. Each setter stores its value
 * and calls ApplyDisplayState, which builds a LayerLook from every setting and the style, applies
 * it to the node, and then lays the selection and object visibility on again. Without a group node
 * the values are only kept, and Attach applies them once content arrives.
 */
#include <engine/Layer3D.h>

#include "state/EngineText.h"
#include "drawing/FeatureDisplay.h"
#include "drawing/LayerDrawing.h"

#include <engine/GeoStyle3D.h>
#include <engine/Selection3D.h>

#include <osg/Node>

#include <boost/make_shared.hpp>

#include <algorithm>

// Layer3Ds hands out this empty layer for failed loads and unknown keys.
Layer3D::Layer3D() : mStyle(boost::make_shared<GeoStyle3D>()), mSelection(boost::make_shared<Selection3D>()) {}

Layer3D::Layer3D(const std::string& name, const std::string& dataName, const std::string& source, int type)
    : mName(name), mDataName(dataName), mSource(source), mType(type),
      mStyle(boost::make_shared<GeoStyle3D>()), mSelection(boost::make_shared<Selection3D>())
{
}

Layer3D::~Layer3D() = default;

NerqUnicodeString Layer3D::GetName() const
{
    return engine::ToUnicode(mName);
}

void Layer3D::SetIsVisible(bool visible)
{
    mVisible = visible;
    ApplyDisplayState();
}

void Layer3D::SetOpaqueRate(int rate)
{
    // Clamped to 0..100: 150 becomes 100 and -5 becomes 0.
    mOpaqueRate = std::max(0, std::min(100, rate));
    ApplyDisplayState();
}

void Layer3D::SetMinVisibleAltitude(double altitude)
{
    mMinVisibleAltitude = altitude;
    ApplyDisplayState();
}

void Layer3D::SetMaxVisibleAltitude(double altitude)
{
    mMaxVisibleAltitude = altitude;
    ApplyDisplayState();
}

void Layer3D::SetLoadTextureLOD(bool coarse, bool finer, bool finest)
{
    mTextureLOD[0] = coarse;
    mTextureLOD[1] = finer;
    mTextureLOD[2] = finest;
    ApplyDisplayState();
}

void Layer3D::GetLoadTextureLOD(bool& coarse, bool& finer, bool& finest) const
{
    coarse = mTextureLOD[0];
    finer = mTextureLOD[1];
    finest = mTextureLOD[2];
}

void Layer3D::SetCullMode(unsigned int mode)
{
    mCullMode = mode;
    ApplyDisplayState();
}

bool Layer3D::SetObjectVisible(const std::vector<int>& ids, bool visible)
{
    // Object visibility needs a valid layer; the ids replace the previous list rather than being
    // added to it.
    if (!IsValid())
        return false;
    mObjectIds = ids;
    mObjectsVisible = visible;
    ApplyDisplayState();
    return true;
}

void Layer3D::Refresh()
{
    // Only a counter changes; its new value makes FrameSignature differ, so the scene sees a
    // change.
    ++mRefreshCount;
    ApplyDisplayState();
}

void Layer3D::Attach(osg::Node* node, const Rectangle2D& bounds)
{
    // The node is wrapped before attaching; a null node is passed on as null.
    mBody.Attach(node ? WrapLayerContent(node) : nullptr, bounds);
    ApplyDisplayState();
}

void Layer3D::Detach()
{
    // Detaching reapplies nothing.
    mBody.Detach();
}

void Layer3D::SetIsShadowEnable(bool enable)
{
    mShadowEnable = enable;
    ApplyDisplayState();
}

void Layer3D::SyncSelection()
{
    // Only a group node gets the feature display; any other kind of node is left as it is.
    if (osg::Group* layer = GetNode() ? GetNode()->asGroup() : nullptr)
        UpdateFeatureDisplay(*layer, *mSelection, mObjectIds, mObjectsVisible);
}

void Layer3D::ApplyDisplayState()
{
    osg::Group* layer = GetNode() ? GetNode()->asGroup() : nullptr;
    if (!layer)
        return;
    // The look carries every setting at once. For lodScale, finer without finest gives 2, coarse
    // alone gives 4, and nothing asked gives 1, the same as finest.
    LayerLook look;
    look.visible = mVisible;
    look.opaqueRate = mOpaqueRate;
    look.lowestAltitude = mMinVisibleAltitude;
    look.highestAltitude = mMaxVisibleAltitude;
    // The finest level asked for decides: coarser texture levels page in from nearer only.
    look.lodScale = mTextureLOD[2] ? 1.0f : mTextureLOD[1] ? 2.0f : mTextureLOD[0] ? 4.0f : 1.0f;
    look.cullMode = mCullMode;
    look.fillMode = mStyle->GetFill3DMode();
    look.foreColour = UnpackColour(mStyle->GetFillForeColor());
    look.lineColour = UnpackColour(mStyle->GetLineColor());
    look.bottomAltitude = mStyle->GetBottomAltitude();
    look.castsShadow = mShadowEnable;
    ApplyLayerLook(*layer, look);
    // Selection and object visibility are laid on after the look, so every state change also
    // refreshes them.
    SyncSelection();
}
