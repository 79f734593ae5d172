// The parts of an XML cache profile that every road takes from it: the
// tile set's position and its tile-folder entries. Producers write the
// profile's elements in whatever order they like, so every element is looked
// up by its name among all children of its parent.
#pragma once

#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingSphere.h>

#include <vector>

class KxMarkup;

// Looks the named child of the current element up from its first child on,
// wherever an earlier lookup left the markup's cursor.
bool FindProfileChild(KxMarkup& markup, const NerqUnicodeString& name);

// "qrl:Position" below the current element: each of "qrl:X", "qrl:Y" and
// "qrl:Z" that it holds replaces that coordinate; false without the element.
bool ReadProfilePosition(KxMarkup& markup, NerqPoint3D& position);

// One tile folder named by the profile: the root file's name as written,
// blanks around it dropped and '\' turned into '/', and its sphere (invalid
// when the entry has none). Both are taken together, so that an entry
// without a sphere never hands its neighbour's sphere to its folder.
struct ProfileEntry
{
    NerqUnicodeString name;
    KxBoundingSphere sphere;
};

// Every entry of "qrl:OSGFiles" below the current element, in the profile's
// order: the "qrl:Files" entries that name a file, then the bare
// "qrl:FileName" entries, which carry no sphere.
std::vector<ProfileEntry> ReadProfileEntries(KxMarkup& markup);
