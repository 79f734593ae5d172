// The XML cache profiles: an OSGB tile set's profile as the 3D Tiles export reads it (position,
// files, spheres, coordinate system and the frame built from them) and an S3M tile set's.
#include "InputFile.h"

#include <projection/KxPrjCoordSys.h>
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ProfileReaders.h>
#include <toolkit/KxMarkup.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::WriteInput("profile.scp", data, size);
    const NerqUnicodeString name = NerqUnicodeString().FromStd(path);
    KxMarkup markup;
    if (markup.Load(name)) {
        CacheProfileInfo info;
        ReadOSGBProfile(markup, info);
        ClearExportGlobals();
    }
    NerqPoint3D position;
    NerqArray<NerqUnicodeString> tileFiles;
    std::vector<KxBoundingBox> tileBoxes;
    NerqArray<KxBoundingSphere> spheres;
    ReadS3MXmlProfile(name, position, tileFiles, tileBoxes, spheres);
    return 0;
}
