// Embedded PNG and JPEG files of .osgb tiles kept as they are. The binary
// scene-graph reader hands an image stored in "include file" mode to the image
// reader registered for its extension; while a thread reads a tile for a
// converter, that reader keeps the file's bytes instead of decoding them.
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

// Puts the keeping readers in front of the PNG and JPEG readers of the
// scene-graph registry. Call once, after those readers are loaded; readers on
// threads that asked for nothing decode as before.
void InstallOsgImagePassThrough();

// While one lives, images read on this thread come back as KxEncodedOsgImage
// when they are PNG or JPEG files that can pass unchanged; with `keepBytes`
// false (a reader that needs no texture) PNG and JPEG files come back as
// empty images, their bytes neither kept nor decoded.
class KxScopedImagePassThrough {
public:
    explicit KxScopedImagePassThrough(bool keepBytes = true);
    ~KxScopedImagePassThrough();
    KxScopedImagePassThrough(const KxScopedImagePassThrough&) = delete;
    KxScopedImagePassThrough& operator=(const KxScopedImagePassThrough&) = delete;

private:
    int m_nWas;
};
