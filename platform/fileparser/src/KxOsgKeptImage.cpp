/*
 * Returns the texture kept by a KxEncodedOsgImage, or null for any other image.
 */
#include <fileparser/KxOsgKeptImage.h>

#include "OsgImagePassThrough.h"

const KxTextureData* KxKeptImageFile(const osg::Image& image)
{
    const KxEncodedOsgImage* kept = dynamic_cast<const KxEncodedOsgImage*>(&image);
    return kept ? &kept->Texture() : nullptr;
}
