// JSON form of KxS3MBSCP: the writer refuses numbers that are not finite, the
// reader takes what it finds and skips values of the wrong type.
#include <cache/KxS3MBSCP.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Writes values, remembering whether any number was not finite.
struct JsonOut {
    // The caller's writer; the whole document goes into its buffer.
    Writer& w;
    // Starts true and stays false once any written number was NaN or infinite, and ToJsonText then
    // returns false.
    bool finite = true;

    void Number(double value)
    {
        finite = finite && std::isfinite(value);
        // Writing 0.0 in place of a non-finite value keeps the document well formed while the flag
        // records the failure.
        w.Double(std::isfinite(value) ? value : 0.0);
    }
    void Text(const NerqUnicodeString& text)
    {
        const std::string utf8 = text.ToStd();
        // Passing the length keeps any embedded zero bytes in the UTF-8 text.
        w.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    }
    void Key(const char* key) { w.Key(key); }
    void Point(double x, double y, double z)
    {
        w.StartObject();
        Key("x");
        Number(x);
        Key("y");
        Number(y);
        Key("z");
        Number(z);
        w.EndObject();
    }
    void Texts(const char* key, const std::vector<NerqUnicodeString>& texts)
    {
        // An empty list writes no key, and TextsAt reads a missing key back as an empty list, so
        // both forms round-trip the same.
        if (texts.empty())
            return;
        Key(key);
        w.StartArray();
        for (const NerqUnicodeString& text : texts)
            Text(text);
        w.EndArray();
    }
    void Range(const char* key, const std::optional<double>& max, const std::optional<double>& min)
    {
        // Each bound is optional on its own: a range with only max writes {"max": ...}, and with
        // neither bound the key is left out.
        if (!max && !min)
            return;
        Key(key);
        w.StartObject();
        if (max) {
            Key("max");
            Number(*max);
        }
        if (min) {
            Key("min");
            Number(*min);
        }
        w.EndObject();
    }
    void OptionalInt(const char* key, const std::optional<int>& value)
    {
        if (value) {
            Key(key);
            w.Int(*value);
        }
    }
};

const rapidjson::Value* Member(const rapidjson::Value& object, const char* key)
{
    // Returns null for non-objects, so every lookup nested inside a value of the wrong type simply
    // finds nothing.
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

std::optional<double> NumberAt(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = Member(object, key);
    // IsNumber also accepts integers, so "version": 3 reads as 3.0.
    return value && value->IsNumber() ? std::optional<double>(value->GetDouble()) : std::nullopt;
}

std::optional<int> IntAt(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = Member(object, key);
    // IsInt rejects 2.5 and integers outside the int range, which both give nullopt.
    return value && value->IsInt() ? std::optional<int>(value->GetInt()) : std::nullopt;
}

NerqUnicodeString TextOf(const rapidjson::Value& value)
{
    // Uses the stored length rather than a terminator, so strings with zero bytes are copied
    // whole.
    return NerqUnicodeString().FromStd(std::string(value.GetString(), value.GetStringLength()));
}

std::vector<NerqUnicodeString> TextsAt(const rapidjson::Value& object, const char* key)
{
    std::vector<NerqUnicodeString> texts;
    const rapidjson::Value* value = Member(object, key);
    if (value && value->IsArray()) {
        for (const rapidjson::Value& item : value->GetArray()) {
            if (item.IsString())
                texts.push_back(TextOf(item));
        }
    }
    return texts;
}

KxVector3d PointAt(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = Member(object, key);
    // A missing key gives the origin, and a present non-object also gives (0,0,0) because Member
    // returns null for each coordinate.
    if (!value)
        return KxVector3d();
    // Each missing or non-numeric coordinate becomes 0, so {"x": 5} reads as (5,0,0).
    return KxVector3d(NumberAt(*value, "x").value_or(0.0), NumberAt(*value, "y").value_or(0.0),
                      NumberAt(*value, "z").value_or(0.0));
}

} // namespace

bool KxS3MBSCP::ToJsonText(std::string& text) const
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    // Four-space indentation; the output is meant to be read as well as parsed.
    writer.SetIndent(' ', 4);
    JsonOut out{writer};

    writer.StartObject();
    if (!m_strAsset.IsEmpty()) {
        out.Key("asset");
        out.Text(m_strAsset);
    }
    if (m_fVersion) {
        out.Key("version");
        out.Number(*m_fVersion);
    }
    out.OptionalInt("dataType", m_nDataType);
    out.OptionalInt("lodType", m_nLODType);
    out.OptionalInt("pyramidSplitType", m_nPyramidSplitType);
    if (!m_Extensions.empty()) {
        out.Key("extensions");
        writer.StartObject();
        for (const auto& entry : m_Extensions) {
            // The key is written in the order the entries were added, and keys are unique because
            // AddExtension replaces duplicates.
            out.Key(entry.first.ToStd().c_str());
            out.Text(entry.second);
        }
        writer.EndObject();
    }
    // The position is always written, even at the origin, while most other members appear only
    // when set.
    out.Key("position");
    out.Point(m_Position.x, m_Position.y, m_Position.z);
    if (m_GeoBounds) {
        out.Key("geoBounds");
        writer.StartObject();
        out.Key("left");
        out.Number(m_GeoBounds->left);
        out.Key("top");
        out.Number(m_GeoBounds->top);
        out.Key("right");
        out.Number(m_GeoBounds->right);
        out.Key("bottom");
        out.Number(m_GeoBounds->bottom);
        writer.EndObject();
    }
    out.Range("heightRange", m_dHeightMax, m_dHeightMin);
    out.Range("categoryRange", m_dWCategoryMax, m_dWCategoryMin);
    out.Texts("pointCloudLayers", m_PointCloudLayers);
    out.Texts("attachFiles", m_AttachFiles);
    if (!m_GlobalLevels.empty()) {
        out.Key("globalLevels");
        writer.StartArray();
        for (int level : m_GlobalLevels)
            writer.Int(level);
        writer.EndArray();
    }
    // A zero or negative EPSG (SetCoordSys stores -1 for none) is left out, so the object appears
    // only with a positive code or a WKT.
    if (m_nCoordSysEPSG > 0 || !m_strCoordSysWKT.IsEmpty()) {
        out.Key("coordinateSystem");
        writer.StartObject();
        out.OptionalInt("epsg", m_nCoordSysEPSG > 0 ? std::optional<int>(m_nCoordSysEPSG) : std::nullopt);
        if (!m_strCoordSysWKT.IsEmpty()) {
            out.Key("wkt");
            out.Text(m_strCoordSysWKT);
        }
        writer.EndObject();
    }
    // The tiles array is always present, empty when there are no tiles.
    out.Key("tiles");
    writer.StartArray();
    for (const Tile& tile : m_Tiles) {
        writer.StartObject();
        out.Key("url");
        out.Text(tile.url);
        // An empty box is left out; FromJsonText then gives the tile a default-constructed box.
        if (!tile.box.IsEmpty()) {
            out.Key("boundingbox");
            writer.StartObject();
            out.Key("min");
            out.Point(tile.box.GetMin().x, tile.box.GetMin().y, tile.box.GetMin().z);
            out.Key("max");
            out.Point(tile.box.GetMax().x, tile.box.GetMax().y, tile.box.GetMax().z);
            writer.EndObject();
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();

    // The text is produced in full before this check, and the output string is changed only on
    // success.
    if (!out.finite)
        return false;
    text.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

bool KxS3MBSCP::FromJsonText(const std::string& text)
{
    *this = KxS3MBSCP();
    // The object has already been reset to defaults, so a parse failure leaves it empty rather
    // than half filled.
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return false;

    if (const rapidjson::Value* asset = Member(document, "asset"); asset && asset->IsString())
        m_strAsset = TextOf(*asset);
    // The version is narrowed to float, so 1.1 is stored as the nearest float value.
    if (const std::optional<double> version = NumberAt(document, "version"))
        m_fVersion = static_cast<float>(*version);
    // A missing or non-integer value clears the field to nullopt instead of keeping an old value.
    m_nDataType = IntAt(document, "dataType");
    m_nLODType = IntAt(document, "lodType");
    m_nPyramidSplitType = IntAt(document, "pyramidSplitType");
    // Going through AddExtension means that when a key repeats in the JSON object, the later value
    // wins and the key is stored once.
    if (const rapidjson::Value* extensions = Member(document, "extensions"); extensions && extensions->IsObject()) {
        for (const auto& entry : extensions->GetObject()) {
            if (entry.value.IsString())
                AddExtension(TextOf(entry.name), TextOf(entry.value));
        }
    }
    const KxVector3d position = PointAt(document, "position");
    m_Position = NerqPoint3D(position.x, position.y, position.z);
    // Each missing side of geoBounds reads as 0, while a missing geoBounds object leaves the
    // optional empty.
    if (const rapidjson::Value* bounds = Member(document, "geoBounds"); bounds && bounds->IsObject()) {
        m_GeoBounds = NerqRect2D(NumberAt(*bounds, "left").value_or(0.0), NumberAt(*bounds, "top").value_or(0.0),
                                 NumberAt(*bounds, "right").value_or(0.0), NumberAt(*bounds, "bottom").value_or(0.0));
    }
    // There is no type check here: a non-object range makes NumberAt find nothing, so both bounds
    // become nullopt.
    if (const rapidjson::Value* heights = Member(document, "heightRange")) {
        m_dHeightMax = NumberAt(*heights, "max");
        m_dHeightMin = NumberAt(*heights, "min");
    }
    if (const rapidjson::Value* categories = Member(document, "categoryRange")) {
        m_dWCategoryMax = NumberAt(*categories, "max");
        m_dWCategoryMin = NumberAt(*categories, "min");
    }
    m_PointCloudLayers = TextsAt(document, "pointCloudLayers");
    m_AttachFiles = TextsAt(document, "attachFiles");
    // Entries that are not integers are skipped, and the remaining ones keep their order.
    if (const rapidjson::Value* levels = Member(document, "globalLevels"); levels && levels->IsArray()) {
        for (const rapidjson::Value& level : levels->GetArray()) {
            if (level.IsInt())
                m_GlobalLevels.push_back(level.GetInt());
        }
    }
    if (const rapidjson::Value* crs = Member(document, "coordinateSystem")) {
        // A missing EPSG becomes -1, the same marker SetCoordSys uses for no system, so it is not
        // written again.
        m_nCoordSysEPSG = IntAt(*crs, "epsg").value_or(-1);
        if (const rapidjson::Value* wkt = Member(*crs, "wkt"); wkt && wkt->IsString())
            m_strCoordSysWKT = TextOf(*wkt);
    }
    if (const rapidjson::Value* tiles = Member(document, "tiles"); tiles && tiles->IsArray()) {
        for (const rapidjson::Value& tile : tiles->GetArray()) {
            const rapidjson::Value* url = Member(tile, "url");
            // A tile without a string url is dropped entirely, because the url is what identifies
            // a tile.
            if (!url || !url->IsString())
                continue;
            Tile entry{TextOf(*url), KxBoundingBox()};
            if (const rapidjson::Value* box = Member(tile, "boundingbox"); box && box->IsObject())
                entry.box = KxBoundingBox(PointAt(*box, "min"), PointAt(*box, "max"));
            m_Tiles.push_back(entry);
        }
    }
    // Success only means the text was a JSON object; members that are absent or of the wrong type
    // were left at their defaults.
    return true;
}
