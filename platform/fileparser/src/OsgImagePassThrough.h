// Embedded PNG and JPEG files of .osgb tiles kept as they are. The binary
// scene-graph reader stores an image in "include file" mode as the image
// file's bytes; while a thread reads a tile for a converter, the texture
// classes' image records are read here instead, and the file's bytes are read
// once, straight into the texture, instead of being copied twice and decoded.
#pragma once

#include <model/KxTextureData.h>

#include <osg/Image>

// The image a tile holds, still encoded. Its size is the file header's; it has
// no pixels for the scene graph to draw.
class KxEncodedOsgImage : public osg::Image {
public:
    explicit KxEncodedOsgImage(KxTextureData texture);
    const KxTextureData& Texture() const { return m_Texture; }

private:
    KxTextureData m_Texture;
};

// Puts the keeping image records in place of the texture classes' own. Call
// once, before any thread reads; readers on threads that asked for nothing
// read and decode as before.
void InstallOsgImagePassThrough();

// While one lives, images read on this thread come back as KxEncodedOsgImage
// when they are PNG or JPEG files that can pass unchanged; with `keepBytes`
// false (a reader that needs no texture) every embedded image file comes back
// as an empty image, its bytes skipped, neither kept nor decoded.
class KxScopedImagePassThrough {
public:
    explicit KxScopedImagePassThrough(bool keepBytes = true);
    ~KxScopedImagePassThrough();
    KxScopedImagePassThrough(const KxScopedImagePassThrough&) = delete;
    KxScopedImagePassThrough& operator=(const KxScopedImagePassThrough&) = delete;

private:
    int m_nWas;
};
