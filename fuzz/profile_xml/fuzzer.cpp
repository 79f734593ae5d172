// The XML cache profiles: an OSGB tile set's profile as the 3D Tiles export reads it (position,
// files, spheres, coordinate system and the frame built from them) and an S3M tile set's.
//
// PROJ runs without its database here. Every input builds a fresh projection object, and a fresh
// PROJ context looks an EPSG code up in the database from cold: about 4 ms an input under the
// fuzzer's instrumentation, which held the harness to a few hundred inputs a second. Without the
// database a code is refused at once (the road of a system that cannot be read), while PROJ
// strings and WKT still give systems, so the projected frame stays reachable (see the seeds).
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ProfileReaders.h>
#include <toolkit/KxMarkup.h>

#include <proj.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("PROJ_DATA", "/nonexistent/velmor-fuzz-no-proj-data", 1);
    setenv("PROJ_LIB", "/nonexistent/velmor-fuzz-no-proj-data", 1);
    // The missing database is reported on contexts PROJ makes for itself, which start quiet only
    // when the default one is.
    proj_log_level(nullptr, PJ_LOG_NONE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KxMarkup markup;
    if (!markup.LoadBytes(data, size))
        return 0;
    CacheProfileInfo info;
    ReadOSGBProfile(markup, info);
    ClearExportGlobals();
    markup.ResetPos();
    NerqPoint3D position;
    NerqArray<NerqUnicodeString> tileFiles;
    std::vector<KxBoundingBox> tileBoxes;
    NerqArray<KxBoundingSphere> spheres;
    ReadS3MXmlProfile(markup, position, tileFiles, tileBoxes, spheres);
    return 0;
}
