// Shadows cast by the layers that ask for them, lit by the sun, onto everything else.
#pragma once

#include <osg/Group>

struct SceneContext;

// Node mask bits: receivers take shadows, casters throw them.
const unsigned kReceivesShadowMask = 0x1;
const unsigned kCastsShadowMask = 0x2;
