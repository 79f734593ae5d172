// The OSGB profile's keys into the JSON profile writer.
#include <s3m/CopyOSGBProfile.h>

#include <cache/KxS3MBSCP.h>
#include <common/LocalBoxBounds.h>
#include <common/ProfileEntries.h>
#include <projection/KxPrjCoordSys.h>
#include <toolkit/KxMarkup.h>

#include <vector>

namespace {

// A profile element that is absent adds no extension.
void CopyText(KxMarkup& markup, KxS3MBSCP& writer, const char16_t* element)
{
    if (!FindProfileChild(markup, element))
        return;
    // "qrl:FileType" becomes "s3m:FileType".
    const NerqUnicodeString name(element);
    writer.AddExtension(NerqUnicodeString(u"s3m:") + name.Mid(name.Find(u':') + 1), markup.GetChildData());
}

void CopyRange(KxMarkup& markup, KxS3MBSCP& writer, const char16_t* range, const char16_t* max, const char16_t* min)
{
    if (!FindProfileChild(markup, range))
        return;
    // The max and min elements are children of the range element. The markup steps into the range
    // and back out, so later lookups resume at the outer level.
    markup.IntoElem();
    CopyText(markup, writer, max);
    CopyText(markup, writer, min);
    markup.OutOfElem();
}

} // namespace

bool CopyOSGBProfileToS3MBSCP(KxMarkup& markup, KxS3MBSCP& writer, std::unique_ptr<KxPrjCoordSys>& coordSys,
                              NerqPoint3D& position, std::string& why)
{
    for (const char16_t* element : {u"qrl:FileType", u"qrl:RenderMode", u"qrl:TileSplitType", u"qrl:PyramidSplitType"})
        CopyText(markup, writer, element);
    CopyRange(markup, writer, u"qrl:InstensityRange", u"qrl:MaxInstensity", u"qrl:MinInstensity");
    CopyRange(markup, writer, u"qrl:HeightRange", u"qrl:MaxHeight", u"qrl:MinHeight");
    CopyRange(markup, writer, u"qrl:CategoryRange", u"qrl:MaxCategory", u"qrl:MinCategory");
    CopyText(markup, writer, u"qrl:ProcessType");
    CopyText(markup, writer, u"qrl:NEU");

    // When the profile holds no position, the caller's position is kept.
    NerqPoint3D read;
    if (ReadProfilePosition(markup, read))
        position = read;

    // coordSys is emptied first, so a profile without a coordinate system leaves it empty rather
    // than holding one from an earlier call.
    coordSys.reset();
    if (FindProfileChild(markup, u"qrl:CoordinateReferenceSystem")) {
        auto system = std::make_unique<KxPrjCoordSys>();
        // On this failure why is set and false is returned, before the attach files or the
        // position reach the writer.
        if (!system->FromXML(markup.GetChildSubDoc(), 0)) {
            why = "the profile's coordinate system is not one the projection knows: " + markup.GetChildData().ToStd();
            return false;
        }
        coordSys = std::move(system);
    }

    if (FindProfileChild(markup, u"qrl:AttachFiles")) {
        std::vector<NerqUnicodeString> files;
        markup.IntoElem();
        // Each AttachFile child is collected in document order and handed to the writer as one
        // list.
        while (markup.FindChildElem(u"qrl:AttachFile"))
            files.push_back(markup.GetChildData());
        markup.OutOfElem();
        writer.SetAttachFile(files);
    }

    // A projected position is turned into a geographic one through the coordinate system's
    // inverse. A position that is already geographic, or one that comes with no coordinate system,
    // is written as read.
    if (coordSys && !IsGeographicPosition(position) && !coordSys->Inverse(&position, 1)) {
        why = "the profile's position lies outside its coordinate system's domain";
        return false;
    }
    writer.SetPosition(position);
    return true;
}
