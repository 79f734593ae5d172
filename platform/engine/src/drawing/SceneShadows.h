// Shadows cast by the layers that ask for them (Layer3D::SetIsShadowEnable), lit by the sun, onto
// everything else near the eye. While no visible layer asks, the scene is drawn without them.
#pragma once

#include <osg/Group>
#include <osgShadow/ShadowedScene>

struct SceneContext;

// Node mask bits: receivers take shadows, casters throw them.
const unsigned kReceivesShadowMask = 0x1;
const unsigned kCastsShadowMask = 0x2;

class SceneShadows
{
public:
    SceneShadows();
    // The node to draw for the scene: the scene itself, or the scene below a shadowed scene when
    // a layer casts shadows and the sun shines.
    osg::Node* Scene(SceneContext& context);

private:
    osg::ref_ptr<osgShadow::ShadowedScene> mShadowed;
};
