// Profile and description readers of the 3D Tiles export.
#include <tiles3d/ProfileReaders.h>

#include <tiles3d/ExportGlobals.h>
#include <tiles3d/TilesetFrame.h>

#include <common/ProfileEntries.h>
#include <projection/KxPrjCoordSys.h>
#include <stream/KxFile.h>
#include <toolkit/KxMarkup.h>

#include <rapidjson/istreamwrapper.h>

#include <fstream>
#include <vector>

namespace {

// The box around every valid sphere; a folder without a sphere adds nothing
// until its root tile has been read.
KxBoundingBox SpheresBox(const NerqArray<KxBoundingSphere>& spheres)
{
    KxBoundingBox box;
    for (uint64_t i = 0; i < spheres.GetSize(); ++i)
        box.Merge(spheres[i].GetBoundingBox());
    return box;
}

double JsonNumber(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return 0.0;
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsNumber() ? member->value.GetDouble() : 0.0;
}

KxVector3d JsonPoint(const rapidjson::Value& object)
{
    return KxVector3d(JsonNumber(object, "x"), JsonNumber(object, "y"), JsonNumber(object, "z"));
}

} // namespace

bool ReadOSGBProfile(KxMarkup& profile, CacheProfileInfo& info, std::string* error)
{
    NerqPoint3D position;
    ReadProfilePosition(profile, position);
    // The folder spheres pair with the root files the export converts, the
    // OSGB ones; the others are never converted, and the drivers name them.
    for (const ProfileEntry& entry : ReadProfileEntries(profile)) {
        const bool osgb = KxFile::GetExt(KxFile::GetName(entry.name)).CompareNoCase(u".OSGB") == 0;
        (osgb ? info.osgbRootFiles : info.otherRootFiles).Add(entry.name);
        if (osgb)
            info.folderSpheres.Add(entry.sphere);
    }
    const KxBoundingBox box = SpheresBox(info.folderSpheres);
    if (FindProfileChild(profile, u"qrl:CoordinateReferenceSystem")) {
        profile.IntoElem();
        const NerqUnicodeString system = profile.GetSubDoc();
        const NerqUnicodeString text = profile.GetData();
        // An element with neither text nor children names no system.
        const bool named = !text.IsEmpty() || profile.FindChildElem();
        delete ProfileCoordSys;
        ProfileCoordSys = new KxPrjCoordSys;
        const bool read = ProfileCoordSys->FromXML(system, 0);
        if (!read) {
            delete ProfileCoordSys;
            ProfileCoordSys = nullptr;
        }
        profile.OutOfElem();
        // Without its system a projected position would be taken for degrees and the tile set
        // placed somewhere meaningless: a system that is named but cannot be read ends the
        // conversion.
        if (!read && named) {
            if (error)
                *error = "the profile's coordinate system cannot be read: " + system.ToStd();
            return false;
        }
    }
    SetUpTilesetFrame(info, ProjectedPositionOffset, position, box, ProfileCoordSys, TilesetFrameMatrix,
                      UseWGS84Ellipsoid);
    return true;
}

bool ReadS3MProfile(NerqUnicodeString path, CacheProfileInfo& info, bool& isXml)
{
    NerqPoint3D position;
    const bool read = ReadS3MDescriptionFile(path, position, info, isXml);
    KxBoundingBox box;
    for (const KxBoundingBox& tileBox : info.tileBoxes) {
        box.Merge(tileBox);
        // A folder listed without a box starts without a volume: it takes the
        // volume of its root tile's content once that has been read.
        if (!isXml)
            info.folderSpheres.Add(tileBox.IsEmpty() ? KxBoundingSphere() : KxBoundingSphere(tileBox));
    }
    SetUpTilesetFrame(info, ProjectedPositionOffset, position, box, ProfileCoordSys, TilesetFrameMatrix,
                      UseWGS84Ellipsoid);
    return read;
}

bool ReadS3MDescriptionFile(const NerqUnicodeString& path, NerqPoint3D& position, CacheProfileInfo& info,
                            bool& isXml)
{
    std::ifstream in(path.ToStd());
    rapidjson::IStreamWrapper stream(in);
    rapidjson::Document document;
    document.ParseStream(stream);
    isXml = document.HasParseError();
    if (isXml)
        return ReadS3MXmlProfile(path, position, info.tileFiles, info.tileBoxes, info.folderSpheres);
    ReadS3MBJsonProfile(position, info.tileFiles, info.tileBoxes, document);
    return true;
}

void ReadS3MBJsonProfile(NerqPoint3D& position, NerqArray<NerqUnicodeString>& tileFiles,
                         std::vector<KxBoundingBox>& tileBoxes, const rapidjson::Document& document)
{
    if (!document.IsObject())
        return;
    const auto tiles = document.FindMember("tiles");
    if (tiles != document.MemberEnd() && tiles->value.IsArray()) {
        for (const rapidjson::Value& tile : tiles->value.GetArray()) {
            if (!tile.IsObject())
                continue;
            // Name and box are taken together, so that an entry missing one
            // never hands its neighbour's box to another folder: an entry
            // without a url names no folder, one without a box gets an empty box.
            const auto url = tile.FindMember("url");
            if (url == tile.MemberEnd() || !url->value.IsString())
                continue;
            tileFiles.Add(NerqUnicodeString().FromStd(std::string(url->value.GetString(), url->value.GetStringLength())));
            const auto box = tile.FindMember("boundingbox");
            if (box == tile.MemberEnd() || !box->value.IsObject()) {
                tileBoxes.push_back(KxBoundingBox());
                continue;
            }
            const auto mn = box->value.FindMember("min");
            const auto mx = box->value.FindMember("max");
            const rapidjson::Value empty;
            tileBoxes.push_back(KxBoundingBox(JsonPoint(mn != box->value.MemberEnd() ? mn->value : empty),
                                              JsonPoint(mx != box->value.MemberEnd() ? mx->value : empty)));
        }
    }
    const auto where = document.FindMember("position");
    if (where != document.MemberEnd()) {
        const KxVector3d p = JsonPoint(where->value);
        position = NerqPoint3D(p.x, p.y, p.z);
    }
}

bool ReadS3MXmlProfile(const NerqUnicodeString& path, NerqPoint3D& position, NerqArray<NerqUnicodeString>& tileFiles,
                       std::vector<KxBoundingBox>& tileBoxes, NerqArray<KxBoundingSphere>& spheres)
{
    KxMarkup markup;
    if (!markup.Load(path))
        return false;
    ReadS3MXmlProfile(markup, position, tileFiles, tileBoxes, spheres);
    return true;
}

void ReadS3MXmlProfile(KxMarkup& markup, NerqPoint3D& position, NerqArray<NerqUnicodeString>& tileFiles,
                       std::vector<KxBoundingBox>& tileBoxes, NerqArray<KxBoundingSphere>& spheres)
{
    ReadProfilePosition(markup, position);
    // Every entry is a tile folder; one without a sphere gets an empty box and
    // takes its root tile's volume once read.
    for (const ProfileEntry& entry : ReadProfileEntries(markup)) {
        tileFiles.Add(entry.name);
        tileBoxes.push_back(entry.sphere.GetBoundingBox());
        spheres.Add(entry.sphere);
    }
}
