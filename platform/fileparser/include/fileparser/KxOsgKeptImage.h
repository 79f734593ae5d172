// The image files KxReadOsgScene keeps undecoded (see KxOsgSceneReader.h),
// for a reader that draws the scene it read and so needs their pixels.
#pragma once

#include <model/KxTextureData.h>

#include <osg/Image>

// The PNG or JPEG file that an image of a scene read by KxReadOsgScene keeps
// as it is; null for an image that holds its own pixels.
const KxTextureData* KxKeptImageFile(const osg::Image& image);
