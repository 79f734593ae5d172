// tileset.json and the JSON blocks shared with the tile-folder files.
#include <tiles3d/TilesetJson.h>

#include <tiles3d/ExportPaths.h>

#include <stream/KxFile.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>

#include <fstream>
#include <set>

// Emits "properties": {"region": {...}} from the box: west and south come from the min x and y,
// east and north from the max x and y, and the heights from z. The && chain makes no writer call
// after the first one that fails, and returns false.
bool WriteRegionProperty(TilesetJsonWriter& writer, const KxBoundingBox& box)
{
    bool ok = writer.Key("properties") && writer.StartObject() && writer.Key("region") && writer.StartObject();
    const KxVector3d& mn = box.GetMin();
    const KxVector3d& mx = box.GetMax();
    ok = ok && writer.Key("west") && writer.Double(mn.x) && writer.Key("south") && writer.Double(mn.y);
    ok = ok && writer.Key("east") && writer.Double(mx.x) && writer.Key("north") && writer.Double(mx.y);
    ok = ok && writer.Key("minHeight") && writer.Double(mn.z) && writer.Key("maxHeight") && writer.Double(mx.z);
    return ok && writer.EndObject() && writer.EndObject();
}

// Writes the sphere as the four-number array [centre x, centre y, centre z, radius] inside a
// "boundingVolume" object.
bool WriteBoundingSphere(TilesetJsonWriter& writer, const KxBoundingSphere& sphere)
{
    const KxVector3d& c = sphere.GetCenter();
    return writer.Key("boundingVolume") && writer.StartObject() && writer.Key("sphere") && writer.StartArray() &&
           writer.Double(c.x) && writer.Double(c.y) && writer.Double(c.z) && writer.Double(sphere.GetRadius()) &&
           writer.EndArray() && writer.EndObject();
}

bool WriteContentUrl(TilesetJsonWriter& writer, const std::string& url)
{
    return writer.Key("content") && writer.StartObject() && writer.Key("url") &&
           writer.String(url.c_str(), static_cast<rapidjson::SizeType>(url.size())) && writer.EndObject();
}

// Writes all sixteen entries with the row as the outer loop, so matrix[0][0], matrix[0][1], ...
// matrix[3][3] come out in that order.
bool WriteTransform(TilesetJsonWriter& writer, const KxMatrix4d& matrix)
{
    bool ok = writer.Key("transform") && writer.StartArray();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            ok = ok && writer.Double(matrix[row][column]);
    return ok && writer.EndArray();
}

// An invalid sphere becomes radius 0 at the origin, so the child still gets a boundingVolume and a
// geometricError of 0.
KxBoundingSphere WrittenVolume(const KxBoundingSphere& sphere)
{
    return sphere.IsValid() ? sphere : KxBoundingSphere(KxVector3d(0.0, 0.0, 0.0), 0.0);
}

// Prefers the OSGB roots, then the other roots, then the tile files. It returns a reference into
// info, and WriteTilesetRoot tells by address which list was chosen.
const NerqArray<NerqUnicodeString>& ChosenRootFiles(const CacheProfileInfo& info)
{
    if (info.osgbRootFiles.GetSize() > 0)
        return info.osgbRootFiles;
    if (info.otherRootFiles.GetSize() > 0)
        return info.otherRootFiles;
    return info.tileFiles;
}

// Pairs folderSpheres[i] with names[i] to make one child per folder. Each skipped folder goes
// through refuse, which always logs and appends the reason only when refused is non-null. The
// root's geometricError is the radius of the whole set's sphere.
bool WriteTilesetRoot(TilesetJsonWriter& writer, const CacheProfileInfo& info, const NerqUnicodeString& outputFolder,
                      const NerqUnicodeString& extension, std::vector<std::string>* refused)
{
    const auto refuse = [&](const std::string& why) {
        RecordExportLog(why, __FILE__, __LINE__);
        if (refused)
            refused->push_back(why);
    };
    bool ok = writer.Key("root") && writer.StartObject() && WriteBoundingSphere(writer, info.boundingSphere);
    ok = ok && writer.Key("children") && writer.StartArray();
    const NerqArray<NerqUnicodeString>& names = ChosenRootFiles(info);
    // Names that are not OSGB tiles are never converted: their folders have no JSON.
    const bool converted = &names != &info.otherRootFiles;
    std::set<NerqUnicodeString> listed;
    for (uint64_t i = 0; i < info.folderSpheres.GetSize(); ++i) {
        // If there are more spheres than names, each extra sphere is refused on its own and the
        // loop goes on.
        if (i >= names.GetSize()) {
            refuse("tile folder " + std::to_string(i) + " has a bounding sphere but no file name");
            continue;
        }
        if (!converted) {
            refuse("not an OSGB tile, left out of tileset.json: " + names[i].ToStd());
            continue;
        }
        // Only the extension changes, so with "json" a name like Data/A/A.osgb becomes
        // Data/A/A.json. Paths are compared after resolving, so two spellings of one folder
        // collapse.
        const NerqUnicodeString url = KxFile::ChangeExt(names[i], extension);
        NerqUnicodeString resolved;
        if (!ResolveOutputPath(outputFolder, url, resolved)) {
            refuse("tile folder outside the output folder, left out of tileset.json: " + names[i].ToStd());
            continue;
        }
        // A folder listed twice was converted once and is one child.
        if (!listed.insert(resolved).second)
            continue;
        const KxBoundingSphere sphere = WrittenVolume(info.folderSpheres[i]);
        // A child's geometricError is its own written radius, so an invalid sphere gives 0.
        ok = ok && writer.StartObject() && WriteBoundingSphere(writer, sphere) && WriteContentUrl(writer, url.ToStd()) &&
             writer.Key("geometricError") && writer.Double(sphere.GetRadius()) && writer.EndObject();
    }
    ok = ok && writer.EndArray();
    ok = ok && writer.Key("geometricError") && writer.Double(info.boundingSphere.GetRadius());
    ok = ok && writer.Key("refine") && writer.String("REPLACE");
    return ok && WriteTransform(writer, info.frameTransform) && writer.EndObject();
}

// The first parameter is unused. The JSON is built compactly in memory, and the file is only
// created if every writer step succeeded. Otherwise nothing is written and the function returns
// false.
bool WriteTilesetJson(const NerqUnicodeString&, const NerqUnicodeString& outputFolder, const CacheProfileInfo& info,
                      std::vector<std::string>* refused)
{
    rapidjson::StringBuffer buffer;
    TilesetJsonWriter writer(buffer);
    bool ok = writer.StartObject() && writer.Key("asset") && writer.StartObject() && writer.Key("version") &&
              writer.String("0.0") && writer.EndObject();
    ok = ok && WriteRegionProperty(writer, info.geoBox);
    ok = ok && writer.Key("geometricError") && writer.Double(info.boundingSphere.GetRadius());
    ok = ok && WriteTilesetRoot(writer, info, outputFolder, u"json", refused) && writer.EndObject();
    if (!ok) {
        RecordExportLog("tileset.json not written: the tile set's frame or volumes are not finite", __FILE__,
                        __LINE__);
        return false;
    }
    return WritePrettyJsonFile(KxFile::GetAbsolutePath(outputFolder, u"./tileset.json"), buffer.GetString());
}

// Re-parses the compact text and writes it out with four-space indentation. A parse error returns
// false without logging or touching the file.
bool WritePrettyJsonFile(const NerqUnicodeString& path, const std::string& compactJson)
{
    rapidjson::Document document;
    document.Parse(compactJson.c_str(), compactJson.size());
    if (document.HasParseError())
        return false;
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    document.Accept(writer);

    KxFile::MkDirEx(KxFile::GetDir(path));
    // std::ios::trunc replaces any tileset.json left by an earlier run.
    std::ofstream out(path.ToStd(), std::ios::trunc);
    if (!out) {
        RecordExportLog("cannot write " + path.ToStd(), __FILE__, __LINE__);
        return false;
    }
    out << buffer.GetString() << std::endl;
    out.close();
    // The check after close catches buffered write errors that surface only when the stream
    // flushes, which the open check cannot see.
    if (!out) {
        RecordExportLog("cannot write " + path.ToStd(), __FILE__, __LINE__);
        return false;
    }
    return true;
}
