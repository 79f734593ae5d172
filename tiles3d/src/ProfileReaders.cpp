// Profile and description readers of the 3D Tiles export.
#include <tiles3d/ProfileReaders.h>

#include <tiles3d/ExportGlobals.h>
#include <tiles3d/TilesetFrame.h>

#include <projection/KxPrjCoordSys.h>
#include <stream/KxFile.h>
#include <toolkit/KxMarkup.h>

#include <rapidjson/istreamwrapper.h>

#include <fstream>

namespace {

double ChildNumber(KxMarkup& markup, const char16_t* name, double fallback)
{
    return markup.FindChildElem(name) ? markup.GetChildData().ToDouble() : fallback;
}

void ReadPosition(KxMarkup& markup, NerqPoint3D& position)
{
    if (!markup.FindChildElem(u"qrl:Position"))
        return;
    markup.IntoElem();
    position.x = ChildNumber(markup, u"qrl:X", position.x);
    position.y = ChildNumber(markup, u"qrl:Y", position.y);
    position.z = ChildNumber(markup, u"qrl:Z", position.z);
    markup.OutOfElem();
}

// Walks "qrl:OSGFiles": every "qrl:Files" gives its name (with '/' as the
// separator) to `onName` and its sphere to `spheres`, each when present.
template <class OnName>
void ReadFileEntries(KxMarkup& markup, NerqArray<KxBoundingSphere>& spheres, OnName onName)
{
    if (!markup.FindChildElem(u"qrl:OSGFiles"))
        return;
    markup.IntoElem();
    while (markup.FindChildElem(u"qrl:Files")) {
        markup.IntoElem();
        if (markup.FindChildElem(u"qrl:FileName")) {
            NerqUnicodeString name = markup.GetChildData();
            name.Replace(u'\\', u'/');
            onName(name);
        }
        if (markup.FindChildElem(u"qrl:BoundingSphere")) {
            markup.IntoElem();
            KxVector3d centre;
            centre.x = ChildNumber(markup, u"qrl:CenterX", 0.0);
            centre.y = ChildNumber(markup, u"qrl:CenterY", 0.0);
            centre.z = ChildNumber(markup, u"qrl:CenterZ", 0.0);
            const double radius = ChildNumber(markup, u"qrl:Radius", -1.0);
            spheres.Add(KxBoundingSphere(centre, radius));
            markup.OutOfElem();
        }
        markup.OutOfElem();
    }
    markup.OutOfElem();
}

KxBoundingBox SpheresBox(const NerqArray<KxBoundingSphere>& spheres)
{
    KxBoundingBox box;
    for (uint64_t i = 0; i < spheres.GetSize(); ++i) {
        const KxVector3d& c = spheres[i].GetCenter();
        const double r = spheres[i].GetRadius();
        box.Merge(KxBoundingBox(KxVector3d(c.x - r, c.y - r, c.z - r), KxVector3d(c.x + r, c.y + r, c.z + r)));
    }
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
    ReadPosition(profile, position);
    ReadFileEntries(profile, info.folderSpheres, [&](const NerqUnicodeString& name) {
        if (KxFile::GetExt(KxFile::GetName(name)).CompareNoCase(u".OSGB") == 0)
            info.osgbRootFiles.Add(name);
        else
            info.otherRootFiles.Add(name);
    });
    const KxBoundingBox box = SpheresBox(info.folderSpheres);
    if (profile.FindChildElem(u"qrl:CoordinateReferenceSystem")) {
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
    ReadPosition(markup, position);
    const uint64_t firstSphere = spheres.GetSize();
    ReadFileEntries(markup, spheres, [&](const NerqUnicodeString& name) { tileFiles.Add(name); });
    for (uint64_t i = firstSphere; i < spheres.GetSize(); ++i)
        tileBoxes.push_back(spheres[i].GetBoundingBox());
}
