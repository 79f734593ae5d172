#include "caches/CacheProfile.h"

#include <cache/KxS3MBSCP.h>

#include <pugixml.hpp>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// The JSON profile is the one the converters write through KxS3MBSCP.
bool ReadJson(const std::string& bytes, CacheProfile& profile)
{
    KxS3MBSCP json;
    if (!json.FromJsonText(bytes))
        return false;
    for (const KxS3MBSCP::Tile& entry : json.GetTiles()) {
        ProfileTile tile;
        tile.file = entry.url.ToStd();
        if (!entry.box.IsEmpty()) {
            const KxVector3d& min = entry.box.GetMin();
            const KxVector3d& max = entry.box.GetMax();
            tile.box.set(osg::Vec3d(min.x, min.y, min.z), osg::Vec3d(max.x, max.y, max.z));
            tile.hasBox = true;
        }
        profile.tiles.push_back(tile);
    }
    const NerqPoint3D& position = json.GetPosition();
    profile.x = position.x;
    profile.y = position.y;
    profile.z = position.z;
    return true;
}

double XmlNumber(const pugi::xml_node& parent, const char* name)
{
    return parent.child(name).text().as_double(0.0);
}

void AddXmlTile(CacheProfile& profile, const pugi::xml_node& fileName, const pugi::xml_node& sphere)
{
    ProfileTile tile;
    tile.file = fileName.text().as_string();
    if (tile.file.empty())
        return;
    if (sphere) {
        osg::Vec3d centre(XmlNumber(sphere, "qrl:CenterX"), XmlNumber(sphere, "qrl:CenterY"),
                          XmlNumber(sphere, "qrl:CenterZ"));
        double radius = XmlNumber(sphere, "qrl:Radius");
        if (radius > 0.0) {
            tile.box.set(centre - osg::Vec3d(radius, radius, radius), centre + osg::Vec3d(radius, radius, radius));
            tile.hasBox = true;
        }
    }
    profile.tiles.push_back(tile);
}

bool ReadXml(const std::string& bytes, CacheProfile& profile)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size()))
        return false;
    pugi::xml_node root = document.document_element();
    if (!root)
        return false;
    pugi::xml_node position = root.child("qrl:Position");
    profile.x = XmlNumber(position, "qrl:X");
    profile.y = XmlNumber(position, "qrl:Y");
    profile.z = XmlNumber(position, "qrl:Z");
    pugi::xml_node system = root.child("qrl:CoordinateReferenceSystem");
    if (system) {
        std::ostringstream text;
        system.print(text, "", pugi::format_raw);
        profile.coordinateSystem = text.str();
    }
    pugi::xml_node files = root.child("qrl:OSGFiles");
    for (pugi::xml_node entry : files.children("qrl:Files"))
        AddXmlTile(profile, entry.child("qrl:FileName"), entry.child("qrl:BoundingSphere"));
    for (pugi::xml_node name : files.children("qrl:FileName"))
        AddXmlTile(profile, name, pugi::xml_node());
    profile.isXml = true;
    return true;
}

bool Finite(const CacheProfile& profile)
{
    auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(profile.x) || !finite(profile.y) || !finite(profile.z))
        return false;
    return std::all_of(profile.tiles.begin(), profile.tiles.end(), [&](const ProfileTile& tile) {
        return !tile.hasBox || (finite(tile.box.xMin()) && finite(tile.box.yMin()) && finite(tile.box.zMin()) &&
                                finite(tile.box.xMax()) && finite(tile.box.yMax()) && finite(tile.box.zMax()));
    });
}

} // namespace

bool ReadProfileBytes(const std::string& path, std::string& bytes, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open the cache profile";
        return false;
    }
    const QByteArray read = file.readAll();
    bytes.assign(read.constData(), std::size_t(read.size()));
    return true;
}

bool ParseCacheProfile(const std::string& bytes, CacheProfile& profile, std::string& error)
{
    profile = CacheProfile();
    if (!ReadJson(bytes, profile) && !ReadXml(bytes, profile)) {
        error = "the cache profile is neither JSON nor XML";
        return false;
    }
    if (!Finite(profile)) {
        error = "the cache profile holds a number that is not finite";
        return false;
    }
    return true;
}
