/*
 * Holds a tile set's description (ordered extension pairs, coordinate system, tile names with
 * boxes) and moves it to and from JSON files. The setters fill the fields, and ToJsonText and
 * FromJsonText do the conversion. Saving builds the whole text before it opens the file, so a
 * failed conversion leaves any existing file untouched.
 */
#include <cache/KxS3MBSCP.h>

#include <projection/KxPrjCoordSys.h>

#include <algorithm>
#include <fstream>
#include <iterator>

void KxS3MBSCP::AddExtension(const NerqUnicodeString& key, const NerqUnicodeString& value)
{
    // The linear search keeps keys unique and in first-insertion order; adding an existing key
    // replaces its value where it stands.
    const auto same = [&key](const auto& entry) { return entry.first == key; };
    const auto found = std::find_if(m_Extensions.begin(), m_Extensions.end(), same);
    if (found != m_Extensions.end())
        found->second = value;
    else
        m_Extensions.emplace_back(key, value);
}

std::optional<NerqUnicodeString> KxS3MBSCP::GetExtension(const NerqUnicodeString& key) const
{
    // Returns the first match, which is the only one because AddExtension never stores a key
    // twice.
    for (const auto& entry : m_Extensions) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

void KxS3MBSCP::SetCoordSys(const KxPrjCoordSys* pCoordSys)
{
    // A null or invalid system stores EPSG -1 and an empty WKT, and ToJsonText then writes no
    // coordinateSystem object at all.
    const bool valid = pCoordSys && pCoordSys->IsValid();
    m_nCoordSysEPSG = valid ? pCoordSys->GetEPSGCode() : -1;
    m_strCoordSysWKT = valid ? pCoordSys->ToWKT() : NerqUnicodeString();
}

void KxS3MBSCP::SetTiles(const std::vector<NerqUnicodeString>& names, const std::vector<KxBoundingBox>& boxes)
{
    m_Tiles.clear();
    // Names set the count: with 3 names and 2 boxes the third tile gets a default box, and extra
    // boxes are ignored.
    for (std::size_t i = 0; i < names.size(); ++i)
        m_Tiles.push_back(Tile{names[i], i < boxes.size() ? boxes[i] : KxBoundingBox()});
}

void KxS3MBSCP::SetTiles(const NERQ::NerqArray<NerqUnicodeString>& names, const std::vector<KxBoundingBox>& boxes)
{
    std::vector<NerqUnicodeString> list;
    for (std::uint64_t i = 0; i < names.GetSize(); ++i)
        list.push_back(names[i]);
    SetTiles(list, boxes);
}

bool KxS3MBSCP::SaveToJsonFile(const NerqUnicodeString& path) const
{
    std::string text;
    if (!ToJsonText(text))
        return false;
    // Truncating drops any longer old content, so the file holds exactly the new text.
    std::ofstream out(path.ToStd(), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream state is checked after close so that a failed write or flush reports false.
    return static_cast<bool>(out);
}

bool KxS3MBSCP::SaveToFile(const NerqUnicodeString& path) const
{
    return SaveToJsonFile(path);
}

bool KxS3MBSCP::LoadFromJsonFile(const NerqUnicodeString& path)
{
    std::ifstream in(path.ToStd(), std::ios::binary);
    if (!in)
        return false;
    // The whole file is read as raw bytes, and FromJsonText alone decides whether they form a
    // valid description.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromJsonText(text);
}
