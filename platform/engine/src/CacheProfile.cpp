#include "CacheProfile.h"

#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

double JsonNumber(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return 0.0;
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsNumber())
        return 0.0;
    return it->value.GetDouble();
}

osg::Vec3d JsonPoint(const rapidjson::Value& object)
{
    return osg::Vec3d(JsonNumber(object, "x"), JsonNumber(object, "y"), JsonNumber(object, "z"));
}

void ReadJson(const rapidjson::Document& document, CacheProfile& profile)
{
    auto tiles = document.FindMember("tiles");
    if (tiles != document.MemberEnd() && tiles->value.IsArray()) {
        for (const rapidjson::Value& element : tiles->value.GetArray()) {
            if (!element.IsObject())
                continue;
            auto url = element.FindMember("url");
            if (url == element.MemberEnd() || !url->value.IsString())
                continue;
            ProfileTile tile;
            tile.file.assign(url->value.GetString(), url->value.GetStringLength());
            auto box = element.FindMember("boundingbox");
            if (box != element.MemberEnd() && box->value.IsObject()) {
                auto min = box->value.FindMember("min");
                auto max = box->value.FindMember("max");
                if (min != box->value.MemberEnd() && max != box->value.MemberEnd()) {
                    tile.box.set(JsonPoint(min->value), JsonPoint(max->value));
                    tile.hasBox = true;
                }
            }
            profile.tiles.push_back(tile);
        }
    }
    auto position = document.FindMember("position");
    if (position != document.MemberEnd()) {
        osg::Vec3d p = JsonPoint(position->value);
        profile.x = p.x();
        profile.y = p.y();
        profile.z = p.z();
    }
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

bool ReadXml(const QByteArray& bytes, CacheProfile& profile)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), bytes.size()))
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

bool ReadCacheProfile(const std::string& path, CacheProfile& profile, std::string& error)
{
    profile = CacheProfile();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open the cache profile";
        return false;
    }
    QByteArray bytes = file.readAll();
    rapidjson::Document document;
    document.Parse(bytes.constData(), bytes.size());
    if (!document.HasParseError() && document.IsObject()) {
        ReadJson(document, profile);
    } else if (!ReadXml(bytes, profile)) {
        error = "the cache profile is neither JSON nor XML";
        return false;
    }
    if (!Finite(profile)) {
        error = "the cache profile holds a number that is not finite";
        return false;
    }
    return true;
}
