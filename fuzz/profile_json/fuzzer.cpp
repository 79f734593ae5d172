// The JSON cache profile: the profile class the converters and the viewer read it with, and the
// 3D Tiles export's reader of an S3MB tile set's description.
#include <cache/KxS3MBSCP.h>
#include <tiles3d/ProfileReaders.h>

#include <rapidjson/document.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    KxS3MBSCP profile;
    profile.FromJsonText(text);

    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (!document.HasParseError()) {
        NerqPoint3D position;
        NerqArray<NerqUnicodeString> tileFiles;
        std::vector<KxBoundingBox> tileBoxes;
        ReadS3MBJsonProfile(position, tileFiles, tileBoxes, document);
    }
    return 0;
}
