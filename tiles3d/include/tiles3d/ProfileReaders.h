// Readers of the source descriptions of the 3D Tiles export: the XML cache
// profile of an OSGB tile set, and the JSON or XML description of an S3M/S3MB
// tile set. Each ends by setting up the tile set's frame.
#pragma once

#include <tiles3d/CacheProfileInfo.h>

#include <base/NerqPoint.h>

#include <rapidjson/document.h>

#include <string>

class KxMarkup;

// False with the reason when the profile names a coordinate system that cannot be read (the
// frame is then left as it was).
bool ReadOSGBProfile(KxMarkup& profile, CacheProfileInfo& info, std::string* error = nullptr);

// The S3M/S3MB readers return false when the description could be read
// neither as JSON nor as XML.
bool ReadS3MProfile(NerqUnicodeString path, CacheProfileInfo& info, bool& isXml);
bool ReadS3MDescriptionFile(const NerqUnicodeString& path, NerqPoint3D& position, CacheProfileInfo& info,
                            bool& isXml);
// One name and one box per entry with a url, in the entry's order; an entry
// without a box gets an empty box.
void ReadS3MBJsonProfile(NerqPoint3D& position, NerqArray<NerqUnicodeString>& tileFiles,
                         std::vector<KxBoundingBox>& tileBoxes, const rapidjson::Document& document);
bool ReadS3MXmlProfile(const NerqUnicodeString& path, NerqPoint3D& position, NerqArray<NerqUnicodeString>& tileFiles,
                       std::vector<KxBoundingBox>& tileBoxes, NerqArray<KxBoundingSphere>& spheres);
// The same for a profile already loaded into markup; reads the children of
// its current element, whatever their order.
void ReadS3MXmlProfile(KxMarkup& markup, NerqPoint3D& position, NerqArray<NerqUnicodeString>& tileFiles,
                       std::vector<KxBoundingBox>& tileBoxes, NerqArray<KxBoundingSphere>& spheres);
