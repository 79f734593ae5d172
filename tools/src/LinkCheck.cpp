// Follows every link of a converted output, from its profile or tileset.json.
#include <testdata/LinkCheck.h>

#include <testdata/ContainerSummary.h>
#include <testdata/ImageCheck.h>
#include <testdata/TileContent.h>

#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace testdata {

namespace {

std::string Lower(std::string text)
{
    // Each byte is cast to unsigned char so that bytes above 0x7F never reach tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ExtensionOf(const fs::path& path)
{
    // The result includes the dot, for example "Tile.B3DM" gives ".b3dm". A path without an
    // extension gives an empty string.
    return Lower(path.extension().string());
}

bool IsTileExtension(const std::string& extension, bool tilesetOutput)
{
    static const std::set<std::string> tiles = {".s3m", ".s3mb", ".b3dm", ".pnts", ".i3dm", ".cmpt", ".glb"};
    // A ".json" file counts as a tile only in a tileset output, so the JSON files of a
    // profile-based output are never listed as unreached tiles.
    return tiles.count(extension) != 0 || (tilesetOutput && extension == ".json");
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tileset's uris are URI references: %XX stands for one byte.
std::string PercentDecoded(const std::string& uri)
{
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // The test i + 2 < size makes sure both hex digits exist. For example "a%20b" becomes "a
        // b", while a '%' without two hex digits after it is copied as it is.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

bool HasScheme(const std::string& link)
{
    const std::size_t colon = link.find(':');
    if (colon == std::string::npos || colon < 2) // "C:" is a drive, not a scheme
        return false;
    return std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

// "/a", "\\server\a" and "C:/a" name a place whatever folder the output is moved to.
bool IsAbsolute(const std::string& link)
{
    // This reads link[0], so the link must not be empty; Resolve rejects empty links before it
    // calls this.
    return link[0] == '/' || link[0] == '\\' ||
           (link.size() >= 2 && std::isalpha(static_cast<unsigned char>(link[0])) && link[1] == ':');
}

bool IsNonNegativeNumber(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    // A missing key, a non-number, an infinite or NaN value and a negative value all fail.
    return member != object.MemberEnd() && member->value.IsNumber() && std::isfinite(member->value.GetDouble()) &&
           member->value.GetDouble() >= 0.0;
}

bool AreFiniteNumbers(const rapidjson::Value& list, rapidjson::SizeType count)
{
    // The list must have exactly count entries, so a box of 11 numbers fails.
    if (!list.IsArray() || list.Size() != count)
        return false;
    return std::all_of(list.Begin(), list.End(),
                       [](const rapidjson::Value& v) { return v.IsNumber() && std::isfinite(v.GetDouble()); });
}

// A tile's bounding volume as 3D Tiles 1.0 defines it: a box of 12 numbers,
// a region of 6 or a sphere of 4 whose radius is not negative.
bool HasSoundVolume(const rapidjson::Value& tile, std::string& error)
{
    const auto volume = tile.FindMember("boundingVolume");
    if (volume == tile.MemberEnd() || !volume->value.IsObject()) {
        error = "has no bounding volume";
        return false;
    }
    const rapidjson::Value& v = volume->value;
    // The shapes are tried in the order box, region, sphere, and the first well-formed one wins. A
    // malformed box therefore falls through to the region check.
    if (v.HasMember("box") && AreFiniteNumbers(v["box"], 12))
        return true;
    if (v.HasMember("region") && AreFiniteNumbers(v["region"], 6))
        return true;
    if (v.HasMember("sphere") && AreFiniteNumbers(v["sphere"], 4)) {
        // The sign is checked only for the fourth sphere entry, which is the radius; the centre
        // may hold any finite numbers.
        if (v["sphere"][3].GetDouble() >= 0.0)
            return true;
        error = "has a sphere of negative radius";
        return false;
    }
    error = "has no box, region or sphere of finite numbers";
    return false;
}

// Walks depth-first from one start file. Each reached file goes into mReport.reached under its
// output-relative name, which also keeps any file from being visited twice. mOpenFiles holds the
// tilesets and containers on the current path, so a link back to one of them is caught as a cycle.
// Problems are appended to the lists in mReport, and the walk keeps going.
class Walk
{
public:
    Walk(const fs::path& output, bool tilesetOutput) : mOutput(output), mTilesetOutput(tilesetOutput) {}

    void Start(const fs::path& start)
    {
        // A start file outside the output is reported, and nothing is visited.
        if (!Inside(start)) {
            mReport.outside.push_back(start.string());
            return;
        }
        Visit(start);
    }

    // This must run after Start, because it lists every tile-like file under the output that the
    // walk never reached. An error from the directory iterator ends the scan early without a
    // report.
    void FindUnreached()
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(mOutput, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file() || !IsTileExtension(ExtensionOf(it->path()), mTilesetOutput))
                continue;
            const std::string name = Relative(it->path());
            if (mReport.reached.count(name) == 0)
                mReport.unreached.push_back(name);
        }
        std::sort(mReport.unreached.begin(), mReport.unreached.end());
    }

    LinkReport mReport;

private:
    std::string Relative(const fs::path& path) const
    {
        // The name uses '/' separators. It serves as the key in both reached and mOpenFiles, so it
        // must be built the same way everywhere.
        return path.lexically_normal().lexically_relative(mOutput).generic_string();
    }

    bool Inside(const fs::path& path) const
    {
        const fs::path relative = path.lexically_normal().lexically_relative(mOutput);
        // The output folder itself (".") counts as outside, as does anything whose relative path
        // begins with "..". An empty relative path, for example one on another root, also counts
        // as outside.
        return !relative.empty() && *relative.begin() != ".." && relative != ".";
    }

    // The file a link from `from` names, or an empty path after reporting why
    // it cannot be followed.
    fs::path Resolve(const fs::path& from, const std::string& link)
    {
        // Every message about this link names the source file relative to the output, followed by
        // the raw link text.
        const std::string label = Relative(from) + " -> " + link;
        if (link.empty() || HasScheme(link)) {
            mReport.outside.push_back(label);
            return fs::path();
        }
        // Even one that points inside the output breaks once the output is moved.
        if (IsAbsolute(link)) {
            mReport.absolute.push_back(label);
            return fs::path();
        }
        std::string generic = link;
        // Backslashes become slashes before the join so that Windows-style relative links resolve
        // on any platform. lexically_normal then folds "a/../b" into "b".
        std::replace(generic.begin(), generic.end(), '\\', '/');
        const fs::path target = (from.parent_path() / generic).lexically_normal();
        // Containment is tested before existence, so a link that climbs out of the output is
        // reported as outside even if its target exists.
        if (!Inside(target)) {
            mReport.outside.push_back(label);
            return fs::path();
        }
        std::error_code error;
        if (!fs::is_regular_file(target, error)) {
            mReport.unresolved.push_back(label);
            return fs::path();
        }
        return target;
    }

    void Follow(const fs::path& from, const std::string& link)
    {
        const fs::path target = Resolve(from, link);
        if (target.empty())
            return;
        // A viewer following such a link would never come to an end.
        if (mOpenFiles.count(Relative(target)) != 0) {
            Broken(from, "links back to " + Relative(target) + ", a cycle");
            return;
        }
        Visit(target);
    }

    // An image kept beside a model must be one a viewer can draw.
    void FollowImage(const fs::path& from, const std::string& link)
    {
        const fs::path target = Resolve(from, link);
        // Images are marked reached here instead of going through Visit, so an image shared by
        // several models is decoded only once.
        if (target.empty() || !mReport.reached.insert(Relative(target)).second)
            return;
        std::string error;
        if (!DecodesAsImage(ReadFile(target), error))
            Broken(target, error);
    }

    void Visit(const fs::path& file)
    {
        // The file is marked reached before it is checked, so a later link to it, even through
        // recursion, does not check it again.
        if (!mReport.reached.insert(Relative(file)).second)
            return;
        const std::string extension = ExtensionOf(file);
        if (extension == ".scp")
            VisitProfile(file);
        else if (extension == ".json")
            VisitTileset(file);
        else if (extension == ".s3m" || extension == ".s3mb")
            VisitContainer(file);
        else if (extension == ".b3dm" || extension == ".glb" || extension == ".pnts")
            VisitContent(file, extension);
        else
            CheckMagic(file, extension);
    }

    void Broken(const fs::path& file, const std::string& why) { mReport.broken.push_back(Relative(file) + ": " + why); }

    void VisitProfile(const fs::path& file)
    {
        const std::string text = ReadFile(file);
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        // A profile whose first non-whitespace character is '{' is read as JSON; any other profile
        // is read as XML.
        if (first != std::string::npos && text[first] == '{') {
            rapidjson::Document profile;
            profile.Parse(text.c_str(), text.size());
            if (profile.HasParseError() || !profile.IsObject() || !profile.HasMember("tiles") ||
                !profile["tiles"].IsArray()) {
                Broken(file, "not a JSON profile with a tiles array");
                return;
            }
            for (const rapidjson::Value& tile : profile["tiles"].GetArray()) {
                // A bad entry is reported, and the remaining tiles are still followed.
                if (!tile.IsObject() || !tile.HasMember("url") || !tile["url"].IsString())
                    Broken(file, "a tile without url");
                else
                    Follow(file, tile["url"].GetString());
            }
            return;
        }
        pugi::xml_document profile;
        if (!profile.load_buffer(text.data(), text.size())) {
            Broken(file, "neither a JSON nor an XML profile");
            return;
        }
        // If any element is missing, pugixml returns empty nodes, so nothing is followed.
        const pugi::xml_node files = profile.document_element().child("qrl:OSGFiles");
        // A "qrl:Files" entry without a "qrl:FileName" child gives an empty link, which Resolve
        // reports as outside.
        for (const pugi::xml_node entry : files.children("qrl:Files"))
            Follow(file, entry.child_value("qrl:FileName"));
        for (const pugi::xml_node name : files.children("qrl:FileName"))
            Follow(file, name.child_value());
    }

    // where is the JSON path of the tile, such as "root.children[2]", and it is used in every
    // message. A bad bounding volume or geometric error is reported, but the content and children
    // are still followed.
    void VisitTile(const fs::path& file, const rapidjson::Value& tile, const std::string& where)
    {
        if (!tile.IsObject()) {
            Broken(file, where + " is not an object");
            return;
        }
        std::string error;
        if (!HasSoundVolume(tile, error))
            Broken(file, where + " " + error);
        if (!IsNonNegativeNumber(tile, "geometricError"))
            Broken(file, where + " has no geometric error of 0 or more");
        auto content = [&](const rapidjson::Value& entry) {
            // If both keys are strings, "uri" is used and "url" is ignored.
            for (const char* key : {"uri", "url"})
                if (entry.IsObject() && entry.HasMember(key) && entry[key].IsString()) {
                    Follow(file, PercentDecoded(entry[key].GetString()));
                    return;
                }
        };
        if (tile.HasMember("content"))
            content(tile["content"]);
        // Both the single "content" and each entry of "contents" are followed.
        if (tile.HasMember("contents") && tile["contents"].IsArray())
            for (const rapidjson::Value& entry : tile["contents"].GetArray())
                content(entry);
        if (tile.HasMember("children") && tile["children"].IsArray()) {
            const auto children = tile["children"].GetArray();
            for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
                VisitTile(file, children[i], where + ".children[" + std::to_string(i) + "]");
        }
    }

    void VisitTileset(const fs::path& file)
    {
        const std::string text = ReadFile(file);
        rapidjson::Document tileset;
        tileset.Parse(text.c_str(), text.size());
        if (tileset.HasParseError() || !tileset.IsObject() || !tileset.HasMember("root")) {
            Broken(file, "not a tileset");
            return;
        }
        const auto asset = tileset.FindMember("asset");
        // A missing asset version or geometric error is reported, but the root is still walked.
        if (asset == tileset.MemberEnd() || !asset->value.IsObject() || !asset->value.HasMember("version") ||
            !asset->value["version"].IsString())
            Broken(file, "no \"asset\" with a \"version\"");
        if (!IsNonNegativeNumber(tileset, "geometricError"))
            Broken(file, "the tileset has no geometric error of 0 or more");
        const std::string name = Relative(file);
        // The tileset stays in mOpenFiles only while its own tiles are walked, so a child tileset
        // that links back to it is reported as a cycle.
        mOpenFiles.insert(name);
        VisitTile(file, tileset["root"], "root");
        mOpenFiles.erase(name);
    }

    void VisitContainer(const fs::path& file)
    {
        ContainerSummary summary;
        std::string error;
        if (!ReadContainerSummary(file.string(), summary, error)) {
            Broken(file, error);
            return;
        }
        // A link is a child patch that names a file; the index order is the file's own.
        const std::string name = Relative(file);
        mOpenFiles.insert(name);
        // Each child index of each patch names another patch; only a child patch with a file name
        // gives a link.
        for (const ContainerSummary::Patch& patch : summary.patches)
            for (std::uint32_t child : patch.children)
                if (!summary.patches[child].file.empty())
                    Follow(file, summary.patches[child].file);
        mOpenFiles.erase(name);
    }

    // Read by the independent content reader; images kept beside a model are links.
    void VisitContent(const fs::path& file, const std::string& extension)
    {
        const std::string bytes = ReadFile(file);
        ContentLinks links;
        PointCloud points;
        std::string error;
        // A ".pnts" file fills only points, so links.uris stays empty and no image is followed for
        // it.
        const bool read = extension == ".pnts"  ? ReadPnts(bytes, points, error)
                          : extension == ".glb" ? CheckGlb(bytes, links, error)
                                                : CheckB3dm(bytes, links, error);
        if (!read) {
            Broken(file, error);
            return;
        }
        for (const std::string& uri : links.uris)
            FollowImage(file, PercentDecoded(uri));
    }

    void CheckMagic(const fs::path& file, const std::string& extension)
    {
        if (extension != ".i3dm" && extension != ".cmpt")
            return;
        // The magic is the extension without its dot, for example ".cmpt" gives "cmpt". A file
        // shorter than four bytes fails the read and is reported.
        const std::string magic = extension.substr(1);
        char head[4] = {};
        std::ifstream in(file, std::ios::binary);
        if (!in.read(head, 4) || std::string(head, 4) != magic)
            Broken(file, "does not start with \"" + magic + "\"");
    }

    fs::path mOutput;
    bool mTilesetOutput;
    // Insertion and removal must stay paired around each walk of a file's links, or later links
    // would be misreported as cycles.
    std::set<std::string> mOpenFiles; // the tilesets and containers whose links are being walked
};

// Whether bytes[i..] starts a well-formed UTF-8 sequence; its length then.
std::size_t Utf8SequenceAt(const std::string& bytes, std::size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    // A lead byte below 0x80 gives length 1, 0xC2–0xDF gives 2, 0xE0–0xEF gives 3 and 0xF0–0xF4
    // gives 4. Every other lead byte gives 0.
    const std::size_t length = lead < 0x80 ? 1 : (lead >= 0xC2 && lead <= 0xDF) ? 2
                               : (lead >= 0xE0 && lead <= 0xEF)                 ? 3
                               : (lead >= 0xF0 && lead <= 0xF4)                 ? 4
                                                                                : 0;
    // A sequence cut off by the end of the string is not well-formed; for example a lone trailing
    // 0xC3 returns 0.
    if (length == 0 || i + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The text a message shows for a name: each byte that starts no UTF-8
// sequence stands as U+FFFD.
std::string AsShownInMessages(const std::string& bytes)
{
    std::string shown;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes, i);
        shown += length ? bytes.substr(i, length) : std::string("\xEF\xBF\xBD");
        // An invalid byte is replaced and skipped on its own, so "a", 0xFF, "b" becomes three
        // characters, and the next valid sequence is kept.
        i += length ? length : 1;
    }
    return shown;
}

} // namespace

// Returns the source tiles whose output counterpart was not reached and that no failure line
// mentions. The output name keeps the source's relative path and changes only the extension, for
// example "a/B.osgb" with ".b3dm" becomes "a/B.b3dm". A source file is accepted if a failure names
// it by its full path or by its relative path, in the form that messages show names. The result is
// sorted.
std::vector<std::string> SilentlyMissingTiles(const std::string& sourceFolder, const std::string& tileExtension,
                                              const std::string& outputExtension, const LinkReport& report,
                                              const std::vector<std::string>& failures)
{
    std::vector<std::string> missing;
    const fs::path source = fs::path(sourceFolder).lexically_normal();
    std::error_code error;
    for (fs::recursive_directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || ExtensionOf(it->path()) != Lower(tileExtension))
            continue;
        const fs::path relative = it->path().lexically_relative(source);
        fs::path output = relative;
        // replace_extension changes output in place, while relative keeps the source extension for
        // the messages below.
        if (report.reached.count(output.replace_extension(outputExtension).generic_string()) != 0)
            continue;
        const std::string names[] = {AsShownInMessages(it->path().string()),
                                     AsShownInMessages(relative.generic_string())};
        const bool named = std::any_of(failures.begin(), failures.end(), [&](const std::string& line) {
            return line.find(names[0]) != std::string::npos || line.find(names[1]) != std::string::npos;
        });
        if (!named)
            missing.push_back(relative.generic_string());
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

std::string LinkReport::Describe() const
{
    std::ostringstream text;
    // The groups always appear in this order, one line per entry with its title in front. The
    // result is empty when every list is empty.
    for (const auto& [title, lines] : {std::make_pair("unresolved link: ", &unresolved),
                                       std::make_pair("not reached: ", &unreached),
                                       std::make_pair("outside the output: ", &outside),
                                       std::make_pair("absolute path: ", &absolute),
                                       std::make_pair("unreadable: ", &broken)})
        for (const std::string& line : *lines)
            text << title << line << '\n';
    return text.str();
}

std::size_t LinkReport::ReachedWithExtension(const std::string& extension) const
{
    // The extension must include its dot, and it is matched without regard to case.
    const std::string wanted = Lower(extension);
    return static_cast<std::size_t>(std::count_if(reached.begin(), reached.end(), [&](const std::string& name) {
        return ExtensionOf(fs::path(name)) == wanted;
    }));
}

LinkReport CheckLinks(const std::string& outputFolder, const std::string& start)
{
    std::error_code error;
    fs::path output = fs::absolute(fs::path(outputFolder), error).lexically_normal();
    // A folder given with a trailing separator, such as "/out/", has no file name after
    // normalizing, so its parent "/out" becomes the output.
    if (!output.has_filename())
        output = output.parent_path();
    const fs::path first = fs::path(start).is_absolute() ? fs::path(start) : output / start;
    // The output is treated as a tileset output when the start file ends in ".json".
    Walk walk(output, ExtensionOf(first) == ".json");
    if (!fs::is_regular_file(first, error))
        walk.mReport.unresolved.push_back(start + ": the starting file does not exist");
    else
        walk.Start(first.lexically_normal());
    // This runs even when the start file is missing, so every tile then appears as unreached.
    walk.FindUnreached();
    // An output that holds nothing passes every other check.
    const bool tileReached = std::any_of(walk.mReport.reached.begin(), walk.mReport.reached.end(),
                                         [](const std::string& name) { return IsTileExtension(ExtensionOf(name), false); });
    if (!tileReached)
        walk.mReport.broken.push_back(start + ": reaches no tile");
    return walk.mReport;
}

} // namespace testdata
