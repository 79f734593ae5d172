// XML point-cloud profile keys into the JSON profile writer.
#include <s3m/PointCloudProfileCopy.h>

#include <cache/KxS3MBSCP.h>
#include <math/KxBoundingSphere.h>
#include <projection/KxPrjCoordSys.h>
#include <toolkit/KxMarkup.h>

#include <cstdlib>
#include <vector>

namespace {

// The key an extension is stored under: the element name after "s3m:", so "NetCachePath" becomes
// "s3m:NetCachePath".
NerqUnicodeString Key(const char* element)
{
    return NerqUnicodeString("s3m:") += NerqUnicodeString(element);
}

// With prefixed false the bare name is looked up, as for the fields of the MongoDB connection,
// which carry no "qrl:" prefix.
NerqUnicodeString Qualified(const char* name, bool prefixed = true)
{
    return prefixed ? NerqUnicodeString("qrl:") += NerqUnicodeString(name) : NerqUnicodeString(name);
}

// The text of the next child element named "qrl:" + name, when there is one.
bool NextChildText(KxMarkup& xml, const char* name, NerqUnicodeString& text, bool prefixed = true)
{
    // The search goes on from the current child position, so repeated calls visit successive
    // siblings of that name; Texts depends on this.
    if (!xml.FindChildElem(Qualified(name, prefixed)))
        return false;
    text = xml.GetChildData();
    return true;
}

// Elements that occur once are looked up from the first child, so a profile
// that orders its elements differently still has every one of them copied.
bool ChildText(KxMarkup& xml, const char* name, NerqUnicodeString& text, bool prefixed = true)
{
    xml.ResetChildPos();
    return NextChildText(xml, name, text, prefixed);
}

void CopyExtension(KxMarkup& xml, KxS3MBSCP& scp, const char* name, bool prefixed = true)
{
    NerqUnicodeString text;
    if (ChildText(xml, name, text, prefixed))
        scp.AddExtension(Key(name), text);
}

// The element is entered only when it is found, so a caller calls OutOfElem only inside its own
// successful branch; an unmatched OutOfElem would leave the wrong parent.
bool IntoNext(KxMarkup& xml, const char* name)
{
    return xml.FindChildElem(Qualified(name)) && xml.IntoElem();
}

bool Into(KxMarkup& xml, const char* name)
{
    xml.ResetChildPos();
    return IntoNext(xml, name);
}

// Every text of the repeated child element name of the current element.
std::vector<NerqUnicodeString> Texts(KxMarkup& xml, const char* name)
{
    // When no child of that name exists the result is empty, not an error.
    std::vector<NerqUnicodeString> texts;
    NerqUnicodeString text;
    xml.ResetChildPos();
    while (NextChildText(xml, name, text))
        texts.push_back(text);
    return texts;
}

// A missing element leaves value as it was, so the caller's default (0 in CopyTiles, the
// zero-initialised X, Y and Z of a position) stands.
void ReadNumber(KxMarkup& xml, const char* name, double& value)
{
    NerqUnicodeString text;
    if (ChildText(xml, name, text))
        value = text.ToDouble();
}

// Volume attachments are walked so that the lookups after them start where
// the profile's writer expects; nothing of them is copied.
void WalkVolumeRange(KxMarkup& xml)
{
    // Nothing was entered, so there is nothing to leave.
    if (!Into(xml, "VolumeValueRange"))
        return;
    NerqUnicodeString ignored;
    ChildText(xml, "MaxValue", ignored);
    ChildText(xml, "MinValue", ignored);
    xml.OutOfElem();
}

void WalkVolumes(KxMarkup& xml)
{
    NerqUnicodeString ignored;
    xml.ResetChildPos();
    // Each Vol is entered, its fields looked up and then left; after the loop the current
    // element's own AttachFileExt and value range are looked up too.
    while (IntoNext(xml, "Vol")) {
        ChildText(xml, "Name", ignored);
        ChildText(xml, "AttachFileExt", ignored);
        WalkVolumeRange(xml);
        xml.OutOfElem();
    }
    ChildText(xml, "AttachFileExt", ignored);
    WalkVolumeRange(xml);
}

// A Files entry without FileName adds neither a name nor a box, and one with a FileName but no
// BoundingSphere adds a name only, so names and boxes may differ in count.
void CopyTiles(KxMarkup& xml, KxS3MBSCP& scp)
{
    if (!Into(xml, "OSGFiles"))
        return;
    std::vector<NerqUnicodeString> names;
    std::vector<KxBoundingBox> boxes;
    xml.ResetChildPos();
    while (IntoNext(xml, "Files")) {
        NerqUnicodeString name;
        if (ChildText(xml, "FileName", name)) {
            names.push_back(name);
            if (Into(xml, "BoundingSphere")) {
                // A missing centre coordinate or radius stays 0.
                double x = 0, y = 0, z = 0, r = 0;
                ReadNumber(xml, "CenterX", x);
                ReadNumber(xml, "CenterY", y);
                ReadNumber(xml, "CenterZ", z);
                ReadNumber(xml, "Radius", r);
                xml.OutOfElem();
                boxes.push_back(KxBoundingSphere(KxVector3d(x, y, z), r).GetBoundingBox());
            }
        }
        xml.OutOfElem();
    }
    // FileName elements lying directly under OSGFiles, outside any Files, follow the nested names
    // and add no box.
    for (const NerqUnicodeString& bare : Texts(xml, "FileName"))
        names.push_back(bare);
    xml.OutOfElem();
    scp.SetTiles(names, boxes);
}

} // namespace

// Reads from the current element of xml, moving its child position; with no writer nothing is
// read.
void CopyPointCloudProfileToS3MBSCP(KxMarkup& xml, KxS3MBSCP* scp)
{
    if (scp == nullptr)
        return;
    NerqUnicodeString text;
    if (ChildText(xml, "Version", text))
        scp->SetVersion(static_cast<float>(text.ToDouble()));
    CopyExtension(xml, *scp, "NetCachePath");

    // The store type and the connection are copied only for MongoDB, compared without regard to
    // letter case; any other store type is dropped.
    if (ChildText(xml, "StoreType", text) && text.CompareNoCase("MongoDB") == 0) {
        scp->AddExtension("s3m:StoreType", text);
        xml.ResetChildPos();
        if (xml.FindChildElem("TileStorageConnection") && xml.IntoElem()) {
            for (const char* name : {"Server", "Database", "Name", "User", "Password"})
                CopyExtension(xml, *scp, name, false);
            xml.OutOfElem();
        }
    }

    for (const char* name : {"FileType", "RenderMode", "TileSplitType", "TextureSharing"})
        CopyExtension(xml, *scp, name);
    // Only the element's presence counts: its text is not used and the split type is always set to
    // 0.
    if (ChildText(xml, "PyramidSplitType", text))
        scp->SetPyramidSplitType(0);

    // The element names are matched exactly as written here, spelling included, and the keys keep
    // those names.
    if (Into(xml, "InstensityRange")) {
        CopyExtension(xml, *scp, "MaxInstensity");
        CopyExtension(xml, *scp, "MinInstensity");
        xml.OutOfElem();
    }
    // Height and category bounds are parsed into numbers for the writer rather than kept as
    // extension text.
    if (Into(xml, "HeightRange")) {
        if (ChildText(xml, "MaxHeight", text))
            scp->SetHeightMax(text.ToDouble());
        if (ChildText(xml, "MinHeight", text))
            scp->SetHeightMin(text.ToDouble());
        xml.OutOfElem();
    }
    if (Into(xml, "CategoryRange")) {
        if (ChildText(xml, "MaxCategory", text))
            scp->SetWCategoryMax(text.ToDouble());
        if (ChildText(xml, "MinCategory", text))
            scp->SetWCategoryMin(text.ToDouble());
        xml.OutOfElem();
    }
    CopyExtension(xml, *scp, "ProcessType");
    CopyExtension(xml, *scp, "NEU");

    if (Into(xml, "Position")) {
        NerqPoint3D position;
        ReadNumber(xml, "X", position.x);
        ReadNumber(xml, "Y", position.y);
        ReadNumber(xml, "Z", position.z);
        xml.OutOfElem();
        scp->SetPosition(position);
    }

    if (Into(xml, "BoundingBox")) {
        // A box in the tiles' own frame says nothing about degrees: read, not copied.
        double ignored = 0;
        for (const char* name : {"MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ"})
            ReadNumber(xml, name, ignored);
        xml.OutOfElem();
    } else if (Into(xml, "Bounds")) {
        NerqRect2D bounds;
        ReadNumber(xml, "Left", bounds.left);
        ReadNumber(xml, "Top", bounds.top);
        ReadNumber(xml, "Right", bounds.right);
        ReadNumber(xml, "Bottom", bounds.bottom);
        xml.OutOfElem();
        scp->SetGeoBounds(bounds);
    }

    if (Into(xml, "PointCloudLayers")) {
        scp->SetPointCloudLayers(Texts(xml, "Layer"));
        xml.OutOfElem();
    }
    CopyTiles(xml, *scp);
    WalkVolumes(xml);

    if (Into(xml, "CoordinateReferenceSystem")) {
        KxPrjCoordSys coordSys;
        // The writer receives the system only when FromXML accepts the sub-document.
        if (coordSys.FromXML(xml.GetSubDoc(), 0))
            scp->SetCoordSys(&coordSys);
        xml.OutOfElem();
    }
    // The destination system is entered and left but nothing of it is copied.
    if (Into(xml, "DesCoordinateReferenceSystem")) {
        if (Into(xml, "CoordinateReferenceSystem"))
            xml.OutOfElem();
        xml.OutOfElem();
    }
    // Read into text and then overwritten, so neither value reaches the writer.
    ChildText(xml, "CoordSysTransMethod", text);
    ChildText(xml, "Parameters", text);

    if (Into(xml, "AttachFiles")) {
        std::vector<NerqUnicodeString> files = Texts(xml, "AttachFile");
        xml.OutOfElem();
        scp->SetAttachFile(files);
    }
    ChildText(xml, "TextureSharing", text);

    if (Into(xml, "Levels")) {
        std::vector<int> levels;
        for (const NerqUnicodeString& level : Texts(xml, "Level"))
            levels.push_back(static_cast<int>(std::strtol(level.ToStd().c_str(), nullptr, 10)));
        xml.OutOfElem();
        scp->SetGlobalLevels(levels);
    }
}
