#include <engine/Layer3D.h>

#include "state/EngineText.h"
#include "drawing/LayerDisplay.h"

#include <engine/GeoStyle3D.h>
#include <engine/Selection3D.h>

#include <osg/CullFace>
#include <osg/Node>

#include <boost/make_shared.hpp>

#include <algorithm>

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
    if (!IsValid())
        return false;
    mObjectIds = ids;
    mObjectsVisible = visible;
    return true;
}

void Layer3D::Refresh()
{
    ++mRefreshCount;
    ApplyDisplayState();
}

void Layer3D::Attach(osg::Node* node, const Rectangle2D& bounds)
{
    mBody.Attach(node, bounds);
    ApplyDisplayState();
}

void Layer3D::Detach()
{
    mBody.Detach();
}

void Layer3D::ApplyDisplayState()
{
    if (!GetNode())
        return;
    mBody.SetVisible(mVisible);
    osg::StateSet* state = GetNode()->getOrCreateStateSet();
    ApplyOpacity(*state, mOpaqueRate);
    ApplyVisibleAltitudes(*GetNode(), mMinVisibleAltitude, mMaxVisibleAltitude);
    if (mCullMode == 2 || mCullMode == 3) {
        osg::CullFace::Mode face = mCullMode == 2 ? osg::CullFace::FRONT : osg::CullFace::BACK;
        state->setAttributeAndModes(new osg::CullFace(face), osg::StateAttribute::ON);
    } else {
        state->removeAttribute(osg::StateAttribute::CULLFACE);
        state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    }
}
