// Image files of .osgb tiles kept as files. The binary scene-graph reader
// stores an image in "include file" mode as the image file's bytes; while a
// thread reads a tile for a converter, the texture classes' image records are
// read here instead, and the file's bytes are read once, straight into the
// texture, instead of being copied twice and decoded. Image files a tile names
// beside it are kept the same way (OsgbExternalFiles.h).
#pragma once

#include <model/KxTextureData.h>

#include <osg/Image>
#include <osgDB/Options>

#include <cstdint>
#include <string>
#include <vector>

// The image a tile holds, still encoded. Its size is the file header's; it has
// no pixels for the scene graph to draw.
class KxEncodedOsgImage : public osg::Image {
public:
    explicit KxEncodedOsgImage(KxTextureData texture);
    const KxTextureData& Texture() const { return m_Texture; }

private:
    KxTextureData m_Texture;
};

// An image file's bytes, held in a tile or named by it, as a read that keeps
// images takes them: sized from its header first, and left out past the side
// cap, when it is too short for the pixels it claims or when its size cannot
// be read. A PNG or JPEG file that can pass unchanged is kept as it is; any
// other is decoded (PNG and JPEG by our image code, other kinds by the plugin
// of `extension`) within the budget of KxImageMemoryBudget::Conversions() and
// kept encoded again (PNG with alpha, JPEG without), so that no decoded pixels
// outlive the call. Null when it is left out: the read notes a line naming
// `label` and why.
osg::ref_ptr<osg::Image> KxKeepImageFile(std::vector<unsigned char>&& bytes, const std::string& extension,
                                         const std::string& label, const osgDB::Options* options);

// True while reads on this thread want no image (a reader that needs no
// texture): an image file a tile names is not even opened.
bool KxImageFilesLeftUnread();

// Takes `bytes` from what the image files named by the file being read on
// this thread may take together (as much as the largest tile); false when
// they would pass it.
bool KxTakeImageFileBytes(std::uint64_t bytes);

// Puts the keeping image records in place of the texture classes' own. Call
// once, before any thread reads; readers on threads that asked for nothing
// read and decode as before.
void InstallOsgImagePassThrough();

// While one lives, images read on this thread come back as KxEncodedOsgImage
// when they are PNG or JPEG files that can pass unchanged; with `keepBytes`
// false (a reader that needs no texture) every embedded image file comes back
// as an empty image, its bytes skipped, neither kept nor decoded, and no image
// file a tile names is opened.
class KxScopedImagePassThrough {
public:
    explicit KxScopedImagePassThrough(bool keepBytes = true);
    ~KxScopedImagePassThrough();
    KxScopedImagePassThrough(const KxScopedImagePassThrough&) = delete;
    KxScopedImagePassThrough& operator=(const KxScopedImagePassThrough&) = delete;

private:
    int m_nWas;
    std::uint64_t m_nBytesWere;
};
