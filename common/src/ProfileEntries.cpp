// Position and tile-folder entries of an XML cache profile, read by element name.
#include <common/ProfileEntries.h>

#include <toolkit/KxMarkup.h>

namespace {

// FindProfileChild searches from the first child every time, so the order of the children does not
// matter. A missing child gives the fallback.
double ChildNumber(KxMarkup& markup, const char16_t* name, double fallback)
{
    return FindProfileChild(markup, name) ? markup.GetChildData().ToDouble() : fallback;
}

bool IsXmlBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The blanks an XML writer leaves around a text are no part of a file name.
NerqUnicodeString FileNameText(const NerqUnicodeString& text)
{
    const std::u16string& chars = text.Utf16();
    std::size_t first = 0;
    std::size_t last = chars.size();
    while (first < last && IsXmlBlank(chars[first]))
        ++first;
    while (last > first && IsXmlBlank(chars[last - 1]))
        --last;
    NerqUnicodeString name(chars.substr(first, last - first));
    // Backslashes become slashes, so "a\b.osgb" reads as "a/b.osgb".
    name.Replace(u'\\', u'/');
    return name;
}

// Enters the sphere element. A missing radius gives -1, and missing centre coordinates give 0.
KxBoundingSphere ReadSphere(KxMarkup& markup)
{
    markup.IntoElem();
    KxVector3d centre;
    centre.x = ChildNumber(markup, u"qrl:CenterX", 0.0);
    centre.y = ChildNumber(markup, u"qrl:CenterY", 0.0);
    centre.z = ChildNumber(markup, u"qrl:CenterZ", 0.0);
    const double radius = ChildNumber(markup, u"qrl:Radius", -1.0);
    markup.OutOfElem();
    return KxBoundingSphere(centre, radius);
}

} // namespace

// Resets the child position first, so the search covers all children and not only those after the
// last find.
bool FindProfileChild(KxMarkup& markup, const NerqUnicodeString& name)
{
    markup.ResetChildPos();
    return markup.FindChildElem(name);
}

// A missing coordinate keeps the value already in position. The result is false only when there is
// no Position element, and then position is left untouched.
bool ReadProfilePosition(KxMarkup& markup, NerqPoint3D& position)
{
    if (!FindProfileChild(markup, u"qrl:Position"))
        return false;
    markup.IntoElem();
    position.x = ChildNumber(markup, u"qrl:X", position.x);
    position.y = ChildNumber(markup, u"qrl:Y", position.y);
    position.z = ChildNumber(markup, u"qrl:Z", position.z);
    markup.OutOfElem();
    return true;
}

// Entries come from two layouts: Files elements with a FileName and an optional BoundingSphere,
// then bare FileName children of OSGFiles with an empty sphere. Both layouts may appear; their
// entries are joined in that order, and duplicates are kept.
std::vector<ProfileEntry> ReadProfileEntries(KxMarkup& markup)
{
    std::vector<ProfileEntry> entries;
    if (!FindProfileChild(markup, u"qrl:OSGFiles"))
        return entries;
    // Repeated lookups of one name visit its elements one after the other.
    markup.IntoElem();
    while (markup.FindChildElem(u"qrl:Files")) {
        markup.IntoElem();
        ProfileEntry entry;
        if (FindProfileChild(markup, u"qrl:FileName"))
            entry.name = FileNameText(markup.GetChildData());
        if (FindProfileChild(markup, u"qrl:BoundingSphere"))
            entry.sphere = ReadSphere(markup);
        markup.OutOfElem();
        // An entry without a name names no folder.
        if (!entry.name.IsEmpty())
            entries.push_back(entry);
    }
    // Resets so the bare FileName children are found wherever they stand among the Files elements.
    markup.ResetChildPos();
    while (markup.FindChildElem(u"qrl:FileName")) {
        const NerqUnicodeString name = FileNameText(markup.GetChildData());
        if (!name.IsEmpty())
            entries.push_back({name, KxBoundingSphere()});
    }
    // Steps back out of OSGFiles, so the caller's markup position is where it was.
    markup.OutOfElem();
    return entries;
}
