// The XML and JSON cache profiles of a converted 3D Tiles tileset.
#include <s3m/TilesetProfiles.h>

#include <s3m/PointCloudProfileCopy.h>
#include <s3m/ProfileText.h>
#include <s3m/S3MBTool.h>

#include <cache/KxS3MBSCP.h>
#include <common/LocalBoxBounds.h>
#include <stream/KxFile.h>
#include <toolkit/KxLogFile.h>
#include <toolkit/KxMarkup.h>

#include <cmath>
#include <initializer_list>

// Namespace URI that StartProfile sets as the xmlns:qrl attribute on the root element of every XML
// profile.
const char* const kProfileNamespace = "http://www.dravelin.example/DravelinCache/vectorltile";
// The file name under the output folder that WriteTilesetS3MProfile writes. WritePointCloudProfile
// writes it too when toS3M is true.
const char* const kTilesetS3MProfileName = "tilesetS3M.scp";
// The file name for the JSON profile of WriteTilesetS3MBProfile, and of WritePointCloudProfile
// when toS3M is false.
const char* const kTilesetS3MBProfileName = "tilesetS3MB.scp";

namespace {

// Stops at the first NaN or infinity and returns false; an empty list counts as finite.
bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Checks the centre and radius as stored, whether or not the sphere IsValid.
bool SphereFinite(const KxBoundingSphere& s)
{
    return AllFinite({s.GetCenter().x, s.GetCenter().y, s.GetCenter().z, s.GetRadius()});
}

// Whether every number an XML profile is about to hold is finite, its files' spheres included.
bool ProfileNumbersFinite(std::initializer_list<double> values, const FileSphereList& fileSpheres)
{
    if (!AllFinite(values))
        return false;
    for (const auto& file : fileSpheres)
        if (!SphereFinite(file.second))
            return false;
    return true;
}

// The cube around a sphere; a sphere that was never set has no extent.
void CubeOf(const KxBoundingSphere& sphere, KxVector3d& min, KxVector3d& max)
{
    // An invalid sphere yields a cube with no extent: both corners equal the default-constructed
    // vector.
    const double r = sphere.IsValid() ? sphere.GetRadius() : 0.0;
    const KxVector3d c = sphere.IsValid() ? sphere.GetCenter() : KxVector3d();
    // Example: centre (10, 20, 5) and radius 3 give min (7, 17, 2) and max (13, 23, 8).
    min = KxVector3d(c.x - r, c.y - r, c.z - r);
    max = KxVector3d(c.x + r, c.y + r, c.z + r);
}

// Adds element name under the current element, then each item as its child in the order given.
// IntoElem and OutOfElem return the position to where it was, so groups can be added one after
// another at the same level.
void AddGroup(KxMarkup& xml, const char* name, std::initializer_list<std::pair<const char*, NerqUnicodeString>> items)
{
    xml.AddChildElem(name);
    xml.IntoElem();
    for (const auto& item : items)
        xml.AddChildElem(item.first, item.second);
    xml.OutOfElem();
}

// Must run first on a fresh KxMarkup, because it creates the root element that every later
// AddChildElem in the writers attaches to.
void StartProfile(KxMarkup& xml)
{
    xml.SetEncoding(KxMarkup::CharsetUtf8);
    xml.AddElem("DravelinCache");
    xml.SetAttrib("xmlns:qrl", kProfileNamespace);
    xml.AddChildElem("qrl:Version", "1.00000");
}

// MaxHeight is written before MinHeight.
void AddHeightRange(KxMarkup& xml, double minHeight, double maxHeight)
{
    AddGroup(xml, "qrl:HeightRange",
             {{"qrl:MaxHeight", ProfileShortNumber(maxHeight)}, {"qrl:MinHeight", ProfileShortNumber(minHeight)}});
}

void AddPosition(KxMarkup& xml, const NerqPoint3D& position)
{
    AddGroup(xml, "qrl:Position",
             {{"qrl:X", ProfileLongNumber(position.x)},
              {"qrl:Y", ProfileLongNumber(position.y)},
              {"qrl:Z", ProfileLongNumber(position.z)}});
}

// Writes one qrl:Files entry per list element, in list order. An invalid sphere still writes its
// stored centre, but radius 0.
void AddFiles(KxMarkup& xml, const FileSphereList& fileSpheres)
{
    xml.AddChildElem("qrl:OSGFiles");
    xml.IntoElem();
    for (const auto& file : fileSpheres) {
        const KxBoundingSphere& s = file.second;
        xml.AddChildElem("qrl:Files");
        xml.IntoElem();
        xml.AddChildElem("qrl:FileName", file.first);
        AddGroup(xml, "qrl:BoundingSphere",
                 {{"qrl:CenterX", ProfileShortNumber(s.GetCenter().x)},
                  {"qrl:CenterY", ProfileShortNumber(s.GetCenter().y)},
                  {"qrl:CenterZ", ProfileShortNumber(s.GetCenter().z)},
                  {"qrl:Radius", ProfileShortNumber(s.IsValid() ? s.GetRadius() : 0.0)}});
        xml.OutOfElem();
    }
    xml.OutOfElem();
}

} // namespace

// Only records the path and the caller's __LINE__ in the shared log; each caller still returns
// false itself.
void LogProfileSaveFailure(const NerqUnicodeString& path, int line)
{
    KxLogFile::GetInstance().RecordLog(400, -100, NerqUnicodeString("ToConfigFile failed!!! ") += path,
                                       "s3mbtool", line);
}

bool WriteTilesetS3MProfile(const S3MBTool& tool, const NerqPoint3D& position, const KxBoundingBox& unionBox,
                            const KxBoundingSphere& unionSphere, const FileSphereList& fileSpheres,
                            const NerqUnicodeString& outputFolder)
{
    const NerqUnicodeString path = KxFile::GetAbsolutePath(outputFolder, kTilesetS3MProfileName);
    // An empty union box falls back to default-constructed corners instead of reading its extent.
    const KxVector3d boxMin = unionBox.IsEmpty() ? KxVector3d() : unionBox.GetMin();
    const KxVector3d boxMax = unionBox.IsEmpty() ? KxVector3d() : unionBox.GetMax();
    KxVector3d cubeMin, cubeMax;
    CubeOf(unionSphere, cubeMin, cubeMax);
    // Every number that will be written is checked before any XML is built. A NaN or infinity
    // therefore leaves no file, only a logged failure. The box's x and y are not checked because
    // they are never written.
    if (!ProfileNumbersFinite({position.x, position.y, position.z, boxMin.z, boxMax.z, cubeMin.x, cubeMin.y, cubeMin.z,
                               cubeMax.x, cubeMax.y, cubeMax.z},
                              fileSpheres)) {
        LogProfileSaveFailure(path, __LINE__);
        return false;
    }

    KxMarkup xml;
    StartProfile(xml);
    // mIsModel picks OSGBCacheFile over OSGBFile; mHasTextures picks Normal over Batch rendering.
    xml.AddChildElem("qrl:FileType", tool.mIsModel ? "OSGBCacheFile" : "OSGBFile");
    xml.AddChildElem("qrl:RenderMode", tool.mHasTextures ? "Normal" : "Batch");
    xml.AddChildElem("qrl:TileSplitType", "GLOBAL");
    // Heights are local box z values shifted by the position. Example: box z from -2 to 40 with
    // position z 100 gives MinHeight 98 and MaxHeight 140.
    AddHeightRange(xml, boxMin.z + position.z, boxMax.z + position.z);
    AddPosition(xml, position);
    // The box written is the cube around the union sphere, not unionBox itself.
    AddGroup(xml, "qrl:BoundingBox",
             {{"qrl:MinX", ProfileTrimmedNumber(cubeMin.x)},
              {"qrl:MinY", ProfileTrimmedNumber(cubeMin.y)},
              {"qrl:MinZ", ProfileTrimmedNumber(cubeMin.z)},
              {"qrl:MaxX", ProfileTrimmedNumber(cubeMax.x)},
              {"qrl:MaxY", ProfileTrimmedNumber(cubeMax.y)},
              {"qrl:MaxZ", ProfileTrimmedNumber(cubeMax.z)}});
    AddFiles(xml, fileSpheres);
    if (!xml.Save(path)) {
        LogProfileSaveFailure(path, __LINE__);
        return false;
    }
    return true;
}

// Unlike the XML writers, nothing is checked for finiteness here, and RenderMode is Normal
// whatever mHasTextures says.
bool WriteTilesetS3MBProfile(const S3MBTool& tool, const NerqPoint3D& position, const KxBoundingBox& unionBox,
                             const NERQ::NerqArray<NerqUnicodeString>& files, const std::vector<KxBoundingBox>& boxes,
                             const NerqUnicodeString& outputFolder)
{
    KxS3MBSCP scp;
    scp.SetAsset("Dravelin");
    scp.AddExtension("s3m:FileType", tool.mIsModel ? "OSGBCacheFile" : "OSGBFile");
    scp.AddExtension("s3m:RenderMode", "Normal");
    scp.AddExtension("s3m:TileSplitType", "GLOBAL");
    scp.SetPosition(position);
    // With an empty union box, no geo bounds are set at all.
    if (!unionBox.IsEmpty()) {
        if (IsGeographicPosition(position)) {
            scp.SetGeoBounds(GeoBoundsOfLocalBox(unionBox, position));
        } else {
            // A projected position: the bounds stay in the tileset's own units.
            const KxVector3d& a = unionBox.GetMin();
            const KxVector3d& b = unionBox.GetMax();
            // The rectangle goes left, top, right, bottom, so top takes the box's largest y and
            // bottom its smallest. Example: x from 0 to 10 and y from 0 to 20 at position (500,
            // 1000) give left 500, top 1020, right 510 and bottom 1000.
            scp.SetGeoBounds(NerqRect2D(a.x + position.x, b.y + position.y, b.x + position.x, a.y + position.y));
        }
    }
    scp.SetTiles(files, boxes);
    // The LOD type is set only for additive refinement; otherwise the scp keeps its own default.
    if (tool.mRefineAdd)
        scp.SetLODType(1);
    const NerqUnicodeString path = KxFile::GetAbsolutePath(outputFolder, kTilesetS3MBProfileName);
    if (!scp.SaveToJsonFile(path)) {
        LogProfileSaveFailure(path, __LINE__);
        return false;
    }
    return true;
}

bool WritePointCloudProfile(const S3MBTool&, const NerqPoint3D& position, const KxBoundingBox& unionBox,
                            const KxBoundingSphere& unionSphere, const FileSphereList& fileSpheres,
                            const NerqUnicodeString& outputFolder, bool toS3M)
{
    const NerqUnicodeString path =
        KxFile::GetAbsolutePath(outputFolder, toS3M ? kTilesetS3MProfileName : kTilesetS3MBProfileName);
    const KxVector3d boxMin = unionBox.IsEmpty() ? KxVector3d() : unionBox.GetMin();
    const KxVector3d boxMax = unionBox.IsEmpty() ? KxVector3d() : unionBox.GetMax();
    KxVector3d cubeMin, cubeMax;
    CubeOf(unionSphere, cubeMin, cubeMax);
    // For a projected position, bounds stays default-constructed, and those values are what gets
    // checked and written.
    NerqRect2D bounds;
    if (IsGeographicPosition(position))
        bounds = GeoBoundsOfLocalBox(KxBoundingBox(cubeMin, cubeMax), position);
    if (!ProfileNumbersFinite({position.x, position.y, position.z, boxMin.z, boxMax.z, bounds.left, bounds.top,
                               bounds.right, bounds.bottom},
                              fileSpheres)) {
        LogProfileSaveFailure(path, __LINE__);
        return false;
    }

    KxMarkup xml;
    StartProfile(xml);
    xml.AddChildElem("qrl:FileType", "PointCloudFile");
    xml.AddChildElem("qrl:RenderMode", "Normal");
    xml.AddChildElem("qrl:TileSplitType", "GLOBAL");
    AddHeightRange(xml, boxMin.z + position.z, boxMax.z + position.z);
    xml.AddChildElem("qrl:NEU", "TRUE");
    xml.AddChildElem("qrl:ProcessType", "Add");
    AddPosition(xml, position);
    AddGroup(xml, "qrl:Bounds",
             {{"qrl:Left", ProfileTrimmedNumber(bounds.left)},
              {"qrl:Top", ProfileTrimmedNumber(bounds.top)},
              {"qrl:Right", ProfileTrimmedNumber(bounds.right)},
              {"qrl:Bottom", ProfileTrimmedNumber(bounds.bottom)}});
    AddFiles(xml, fileSpheres);

    bool saved = false;
    // Both outputs start from the same XML. For JSON it is copied into an scp of data type 3
    // rather than saved directly.
    if (toS3M) {
        saved = xml.Save(path);
    } else {
        KxS3MBSCP scp;
        scp.SetDataType(3);
        CopyPointCloudProfileToS3MBSCP(xml, &scp);
        saved = scp.SaveToJsonFile(path);
    }
    if (!saved)
        LogProfileSaveFailure(path, __LINE__);
    return saved;
}
