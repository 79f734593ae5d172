// Builders of b3dm, glb and pnts fixtures.
#include <testdata/GltfTiles.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace testdata {

namespace {

// Writes the value little-endian, lowest byte first, always four bytes: 0x01020304 appends 04 03
// 02 01.
void Append32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void AppendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Appends fill until the size is a multiple of `multiple`. A multiple of 1 never appends, which is
// how callers leave empty sections at zero length.
void PadTo(Bytes& out, std::size_t multiple, unsigned char fill)
{
    while (out.size() % multiple != 0)
        out.push_back(fill);
}

// Pads with spaces so the text ends on a boundary counted from absolute offset `start`, not from
// its own start. With start 20, multiple 4 and a 5-character json: 25 is rounded up to 28, so the
// result is 8 characters.
std::string PaddedJson(const std::string& json, std::size_t start, std::size_t multiple)
{
    std::string padded = json;
    while ((start + padded.size()) % multiple != 0)
        padded += ' ';
    return padded;
}

// Builds the glTF 1.0 object keys both here and in the mesh strings below: Id("accessor", 3) gives
// accessor_3.
std::string Id(const char* kind, int number) { return std::string(kind) + "_" + std::to_string(number); }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

// Builds a GLB 2.0 container: a 12-byte header, then a JSON chunk padded with spaces, then a BIN
// chunk padded with zeros that is left out entirely when bin is empty. Each chunk carries its own
// 8-byte length and type header.
Bytes WrapGlb2(const std::string& json, const Bytes& bin)
{
    // Offset 0 is enough here because the 12-byte header and the 8-byte chunk header add up to 20,
    // which is already a multiple of 4.
    const std::string text = PaddedJson(json, 0, 4);
    Bytes binChunk = bin;
    PadTo(binChunk, 4, 0);
    Bytes out;
    AppendText(out, "glTF");
    Append32(out, 2);
    // 20 covers the file header and the JSON chunk header. Worked example: json of 10 characters
    // pads to 12, and bin of 5 bytes pads to 8, giving 20 + 12 + 8 + 8 = 48.
    Append32(out, static_cast<std::uint32_t>(20 + text.size() + (bin.empty() ? 0 : 8 + binChunk.size())));
    Append32(out, static_cast<std::uint32_t>(text.size()));
    // Chunk type code for the JSON chunk, as the GLB 2.0 layout defines it.
    Append32(out, 0x4E4F534A);
    AppendText(out, text);
    if (!bin.empty()) {
        Append32(out, static_cast<std::uint32_t>(binChunk.size()));
        // Chunk type code for the binary chunk. Its length counts the padded bytes.
        Append32(out, 0x004E4942);
        out.insert(out.end(), binChunk.begin(), binChunk.end());
    }
    return out;
}

// Builds a version-1 binary glTF: a 20-byte header holding the magic, version, total length, JSON
// length and a content-format word of 0. The padded JSON follows, then the body unchanged.
Bytes WrapGlb1(const std::string& json, const Bytes& body)
{
    // Padding from offset 20 makes the body start at a 4-byte-aligned file offset. The body itself
    // is not padded.
    const std::string text = PaddedJson(json, 20, 4);
    Bytes out;
    AppendText(out, "glTF");
    Append32(out, 1);
    Append32(out, static_cast<std::uint32_t>(20 + text.size() + body.size()));
    Append32(out, static_cast<std::uint32_t>(text.size()));
    Append32(out, 0);
    AppendText(out, text);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace {

// Shared writer for b3dm and pnts tiles: a 28-byte header of magic, version, total length and four
// section lengths. The feature-table JSON and binary, the batch-table JSON and binary, and the
// content follow in that order.
Bytes WrapTile(const char* magic, const Bytes& content, const std::string& featureJson, const Bytes& featureBinary,
               const std::string& batchJson, const Bytes& batchBinary)
{
    // The feature JSON is padded so that 28 plus its length is a multiple of 8, which puts the
    // feature binary on an 8-byte file offset. Empty JSON uses multiple 1 and stays empty.
    const std::string feature = PaddedJson(featureJson, 28, featureJson.empty() ? 1 : 8);
    Bytes featureBody = featureBinary;
    PadTo(featureBody, featureBinary.empty() ? 1 : 8, 0);
    // The batch JSON is padded from offset 0, so it lands on an 8-byte file offset only when both
    // feature sections before it are non-empty and 8-aligned. The batch binary and the content get
    // no padding.
    const std::string batch = PaddedJson(batchJson, 0, batchJson.empty() ? 1 : 8);
    Bytes out;
    AppendText(out, magic);
    Append32(out, 1);
    Append32(out, static_cast<std::uint32_t>(28 + feature.size() + featureBody.size() + batch.size() +
                                             batchBinary.size() + content.size()));
    Append32(out, static_cast<std::uint32_t>(feature.size()));
    Append32(out, static_cast<std::uint32_t>(featureBody.size()));
    Append32(out, static_cast<std::uint32_t>(batch.size()));
    Append32(out, static_cast<std::uint32_t>(batchBinary.size()));
    AppendText(out, feature);
    out.insert(out.end(), featureBody.begin(), featureBody.end());
    AppendText(out, batch);
    out.insert(out.end(), batchBinary.begin(), batchBinary.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

} // namespace

// Forwards the GLB as the tile content of a b3dm.
Bytes WrapB3dm(const Bytes& glb, const std::string& featureJson, const Bytes& featureBinary,
               const std::string& batchJson, const Bytes& batchBinary)
{
    return WrapTile("b3dm", glb, featureJson, featureBinary, batchJson, batchBinary);
}

// Writes the older b3dm headers, chosen by headerLength. With 20, the header holds batchLength and
// then the batch JSON length, and no batch binary is written. With any other value, the header
// holds the JSON length, the binary length and then batchLength, 24 header bytes in all, and the
// binary is written. headerLength itself goes only into the total length.
Bytes WrapLegacyB3dm(int headerLength, const Bytes& glb, std::uint32_t batchLength, const std::string& batchJson,
                     const Bytes& batchBinary)
{
    Bytes out;
    AppendText(out, "b3dm");
    Append32(out, 1);
    Append32(out, static_cast<std::uint32_t>(headerLength + batchJson.size() + batchBinary.size() + glb.size()));
    if (headerLength == 20) {
        Append32(out, batchLength);
        Append32(out, static_cast<std::uint32_t>(batchJson.size()));
    } else {
        Append32(out, static_cast<std::uint32_t>(batchJson.size()));
        Append32(out, static_cast<std::uint32_t>(batchBinary.size()));
        Append32(out, batchLength);
    }
    AppendText(out, batchJson);
    if (headerLength != 20)
        out.insert(out.end(), batchBinary.begin(), batchBinary.end());
    out.insert(out.end(), glb.begin(), glb.end());
    return out;
}

// A point-cloud tile has only a feature table: no content, batch JSON or batch binary.
Bytes WrapPnts(const std::string& featureJson, const Bytes& featureBinary)
{
    return WrapTile("pnts", Bytes(), featureJson, featureBinary, std::string(), Bytes());
}

// Copies each float's raw IEEE bits through memcpy and writes them little-endian, 4 bytes per
// value.
Bytes FloatBytes(const std::vector<float>& values)
{
    Bytes out;
    for (float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Append32(out, bits);
    }
    return out;
}

// Width comes from componentType: 5121 gives 1 byte, 5123 gives 2, and anything else gives 4.
// Values wider than that keep only their low bytes, so 300 written at 1 byte becomes 44.
Bytes UintBytes(const std::vector<std::uint32_t>& values, int componentType)
{
    const int size = componentType == 5121 ? 1 : componentType == 5123 ? 2 : 4;
    Bytes out;
    for (std::uint32_t value : values)
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// Pads body to 4 bytes before appending, so every view's offset is 4-aligned. It returns the new
// view's index, which is what accessors and images refer to. A stride of 0 is left out of the glTF
// 2.0 JSON.
int GltfAssetBuilder::AddView(const Bytes& bytes, int stride)
{
    PadTo(body, 4, 0);
    View view;
    view.offset = body.size();
    view.length = bytes.size();
    view.stride = stride;
    body.insert(body.end(), bytes.begin(), bytes.end());
    m_views.push_back(view);
    return static_cast<int>(m_views.size()) - 1;
}

// Only records the fields. The view index is not checked against m_views, and the JSON is produced
// later by Json2 or Json1.
int GltfAssetBuilder::AddAccessor(int view, int componentType, std::uint32_t count, const std::string& type,
                                  std::uint32_t byteOffset, bool normalized)
{
    Accessor accessor;
    accessor.view = view;
    accessor.componentType = componentType;
    accessor.count = count;
    accessor.type = type;
    accessor.byteOffset = byteOffset;
    accessor.normalized = normalized;
    m_accessors.push_back(accessor);
    return static_cast<int>(m_accessors.size()) - 1;
}

// The count is values.size() divided by the component count, and any type other than SCALAR, VEC2
// or VEC3 counts as 4 components. Twelve floats as VEC3 give count 4. Leftover floats are still
// stored in the view.
int GltfAssetBuilder::AddFloats(const std::vector<float>& values, const std::string& type)
{
    const std::uint32_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    return AddAccessor(AddView(FloatBytes(values)), 5126, static_cast<std::uint32_t>(values.size() / components),
                       type);
}

// Each index is one SCALAR element, so the count is simply the number of values. The component
// type sets both the byte width and the accessor type.
int GltfAssetBuilder::AddIndices(const std::vector<std::uint32_t>& values, int componentType)
{
    return AddAccessor(AddView(UintBytes(values, componentType)), componentType,
                       static_cast<std::uint32_t>(values.size()), "SCALAR");
}

// The returned image index also serves as the texture and material index, because both Json
// methods write texture i and material i for image i.
int GltfAssetBuilder::AddTexturedMaterial(const Bytes& imageBytes, const std::string& mimeType)
{
    Image image;
    image.view = AddView(imageBytes);
    image.mimeType = mimeType;
    m_images.push_back(image);
    return static_cast<int>(m_images.size()) - 1;
}

// Both Json methods write the uri form only when an image's view is negative, so this image
// depends on Image's default view. It adds no bytes to body.
int GltfAssetBuilder::AddUriTexturedMaterial(const std::string& uri)
{
    Image image;
    image.uri = uri;
    m_images.push_back(image);
    return static_cast<int>(m_images.size()) - 1;
}

// The raw text is written verbatim in place of generated JSON, while still taking an index slot so
// later accessor indices line up.
int GltfAssetBuilder::AddRawAccessor(const std::string& json)
{
    Accessor accessor;
    accessor.raw = json;
    m_accessors.push_back(accessor);
    return static_cast<int>(m_accessors.size()) - 1;
}

// A raw view adds nothing to body, so the buffer length counts only views added by AddView.
int GltfAssetBuilder::AddRawView(const std::string& json)
{
    View view;
    view.raw = json;
    m_views.push_back(view);
    return static_cast<int>(m_views.size()) - 1;
}

namespace {

// One object's JSON, with references written by `ref` (index or id).
template <class Ref>
std::string AccessorJson(int view, int componentType, std::uint32_t count, const std::string& type,
                         std::uint32_t byteOffset, bool normalized, Ref ref)
{
    // ref writes the bufferView reference: a bare index for glTF 2.0, or a quoted id such as
    // "bufferView_2" for 1.0.
    std::string json = "{\"bufferView\":" + ref("bufferView", view) + ",\"byteOffset\":" +
                       std::to_string(byteOffset) + ",\"componentType\":" + std::to_string(componentType) +
                       ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"";
    if (normalized)
        json += ",\"normalized\":true";
    return json + "}";
}

} // namespace

// Emits glTF 2.0 JSON with array sections, each left out when empty; the buffers entry appears
// only when body has bytes. members is appended after a comma, so it must be complete top-level
// members without a leading comma.
std::string GltfAssetBuilder::Json2(const std::string& members) const
{
    auto ref = [](const char*, int number) { return std::to_string(number); };
    std::string accessors, views, images, textures, materials;
    for (const Accessor& a : m_accessors) {
        accessors += (accessors.empty() ? "" : ",") +
                     (a.raw.empty() ? AccessorJson(a.view, a.componentType, a.count, a.type, a.byteOffset,
                                                   a.normalized, ref)
                                    : a.raw);
    }
    for (const View& v : m_views) {
        // Every generated view points at buffer 0, the single body buffer.
        std::string json = v.raw.empty() ? "{\"buffer\":0,\"byteOffset\":" + std::to_string(v.offset) +
                                               ",\"byteLength\":" + std::to_string(v.length) +
                                               (v.stride ? ",\"byteStride\":" + std::to_string(v.stride) : "") + "}"
                                         : v.raw;
        views += (views.empty() ? "" : ",") + json;
    }
    // Images, textures and materials are built in lockstep: texture i uses image i as its source,
    // and material i uses texture i as its base colour.
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const std::string n = std::to_string(i);
        images += std::string(i ? "," : "") +
                  (m_images[i].view < 0 ? "{\"uri\":\"" + m_images[i].uri + "\"}"
                                        : "{\"bufferView\":" + std::to_string(m_images[i].view) +
                                              ",\"mimeType\":\"" + m_images[i].mimeType + "\"}");
        textures += std::string(i ? "," : "") + "{\"source\":" + n + "}";
        materials += std::string(i ? "," : "") + "{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + n +
                     "}}}";
    }
    std::string json = "{\"asset\":{\"version\":\"2.0\"}";
    if (!body.empty())
        json += ",\"buffers\":[{\"byteLength\":" + std::to_string(body.size()) + "}]";
    if (!views.empty())
        json += ",\"bufferViews\":[" + views + "]";
    if (!accessors.empty())
        json += ",\"accessors\":[" + accessors + "]";
    if (!images.empty())
        json += ",\"images\":[" + images + "],\"textures\":[" + textures + "],\"materials\":[" + materials + "]";
    if (!members.empty())
        json += "," + members;
    return json + "}";
}

// Emits glTF 1.0 JSON, where each section is an object keyed by ids such as accessor_0. Unlike
// Json2, buffers, bufferViews and accessors are always written, even when empty, and byteStride is
// never written.
std::string GltfAssetBuilder::Json1(const std::string& members) const
{
    auto ref = [](const char* kind, int number) { return Quoted(Id(kind, number)); };
    std::string accessors, views, images, textures, materials;
    for (std::size_t i = 0; i < m_accessors.size(); ++i) {
        const Accessor& a = m_accessors[i];
        accessors += std::string(i ? "," : "") + Quoted(Id("accessor", int(i))) + ":" +
                     (a.raw.empty() ? AccessorJson(a.view, a.componentType, a.count, a.type, a.byteOffset,
                                                   a.normalized, ref)
                                    : a.raw);
    }
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        const View& v = m_views[i];
        std::string json = v.raw.empty() ? "{\"buffer\":\"binary_glTF\",\"byteOffset\":" +
                                               std::to_string(v.offset) + ",\"byteLength\":" +
                                               std::to_string(v.length) + "}"
                                         : v.raw;
        views += std::string(i ? "," : "") + Quoted(Id("bufferView", int(i))) + ":" + json;
    }
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const int n = static_cast<int>(i);
        // Images stored in body are referenced through the KHR_binary_glTF extension by bufferView
        // id rather than by a uri.
        images += std::string(i ? "," : "") + Quoted(Id("image", n)) +
                  (m_images[i].view < 0 ? ":{\"uri\":\"" + m_images[i].uri + "\"}"
                                        : ":{\"extensions\":{\"KHR_binary_glTF\":{\"bufferView\":" +
                                              Quoted(Id("bufferView", m_images[i].view)) + ",\"mimeType\":\"" +
                                              m_images[i].mimeType + "\"}}}");
        textures += std::string(i ? "," : "") + Quoted(Id("texture", n)) + ":{\"source\":" + Quoted(Id("image", n)) +
                    "}";
        materials += std::string(i ? "," : "") + Quoted(Id("material", n)) + ":{\"values\":{\"diffuse\":" +
                     Quoted(Id("texture", n)) + "}}";
    }
    std::string json = "{\"asset\":{\"version\":\"1.0\"}";
    // glTF 1.0 requires a buffer's uri: KHR_binary_glTF gives the body an
    // empty data URI.
    json += ",\"buffers\":{\"binary_glTF\":{\"type\":\"arraybuffer\",\"uri\":\"data:,\",\"byteLength\":" +
            std::to_string(body.size()) + "}}";
    json += ",\"bufferViews\":{" + views + "}";
    json += ",\"accessors\":{" + accessors + "}";
    if (!images.empty())
        json += ",\"images\":{" + images + "},\"textures\":{" + textures + "},\"materials\":{" + materials + "}";
    if (!members.empty())
        json += "," + members;
    return json + "}";
}

// Builds a unit quad from (0,0,0) to (1,1,0) with +Z normals, UVs and the two triangles 0-1-2 and
// 0-2-3, textured with png. The same mesh is placed under two root nodes, and the CESIUM_RTC
// centre is taken from rtc.
Bytes MakeGltf1B3dm(const Bytes& png, const double rtc[3])
{
    GltfAssetBuilder asset;
    const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    const int normals = asset.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int uvs = asset.AddFloats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2");
    const int indices = asset.AddIndices({0, 1, 2, 0, 2, 3}, 5123);
    const int material = asset.AddTexturedMaterial(png, "image/png");
    // The ids come from the returned indices through Id, so they match the keys Json1 writes for
    // the same objects.
    const std::string mesh =
        "\"meshes\":{\"mesh_0\":{\"primitives\":[{\"attributes\":{\"POSITION\":\"" + Id("accessor", positions) +
        "\",\"NORMAL\":\"" + Id("accessor", normals) + "\",\"TEXCOORD_0\":\"" + Id("accessor", uvs) +
        "\"},\"indices\":\"" + Id("accessor", indices) + "\",\"material\":\"" + Id("material", material) +
        "\",\"mode\":4}]}}";
    // Column-major: Y up turned to Z up, then (100, 0, 0) for the second root.
    const std::string nodes =
        "\"nodes\":{\"Y_UP_Transform\":{\"name\":\"Y_UP_Transform\",\"matrix\":[1,0,0,0,0,0,1,0,0,-1,0,0,0,0,0,1],"
        "\"meshes\":[\"mesh_0\"]},\"shifted\":{\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,100,0,0,1],"
        "\"meshes\":[\"mesh_0\"]}}";
    const std::string scene = "\"scene\":\"defaultScene\",\"scenes\":{\"defaultScene\":{\"nodes\":"
                              "[\"Y_UP_Transform\",\"shifted\"]}}";
    // std::to_string prints six decimal places, so rtc values are rounded to micro-units here.
    const std::string extensions = "\"extensionsUsed\":[\"KHR_binary_glTF\",\"CESIUM_RTC\"],"
                                   "\"extensions\":{\"CESIUM_RTC\":{\"center\":[" +
                                   std::to_string(rtc[0]) + "," + std::to_string(rtc[1]) + "," +
                                   std::to_string(rtc[2]) + "]}}";
    std::string json = asset.Json1(mesh + "," + nodes + "," + scene + "," + extensions);
    // The feature-table JSON {"BATCH_LENGTH":0} is 18 characters. WrapTile pads it to 20 so that
    // 28 + 20 = 48, a multiple of 8.
    return WrapB3dm(WrapGlb1(json, asset.body), "{\"BATCH_LENGTH\":0}");
}

Bytes MakeGltf1GroundB3dm(const Bytes& png, double lon, double lat, double half)
{
    // The WGS84 ellipsoid, worked out here rather than taken from the
    // program's geodesy.
    const double a = 6378137.0, e2 = 6.69437999014e-3;
    // n is the prime-vertical radius, and centre is the geodetic point on the ellipsoid converted
    // to Earth-centred Cartesian coordinates. east and north are the local tangent unit vectors.
    // For lon = lat = 0, centre is (a, 0, 0), east is (0, 1, 0) and north is (0, 0, 1).
    const double lo = lon * M_PI / 180.0, la = lat * M_PI / 180.0;
    const double n = a / std::sqrt(1.0 - e2 * std::sin(la) * std::sin(la));
    const double centre[3] = {n * std::cos(la) * std::cos(lo), n * std::cos(la) * std::sin(lo),
                              n * (1.0 - e2) * std::sin(la)};
    const double east[3] = {-std::sin(lo), std::cos(lo), 0.0};
    const double north[3] = {-std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la)};
    std::vector<float> positions;
    // The corners go counter-clockwise in east/north, making a square 2*half on each side centred
    // on centre. With half 10 at lon = lat = 0, the first corner v is (0, -10, -10), stored as (0,
    // -10, 10).
    for (const auto& corner : {std::pair<int, int>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        double v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = half * (corner.first * east[i] + corner.second * north[i]);
        // Stored Y up: the node's turn (x, y, z) -> (x, -z, y) gives v back.
        positions.insert(positions.end(), {float(v[0]), float(v[2]), float(-v[1])});
    }
    GltfAssetBuilder asset;
    const int position = asset.AddFloats(positions, "VEC3");
    const int uv = asset.AddFloats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2");
    const int indices = asset.AddIndices({0, 1, 2, 0, 2, 3}, 5123);
    const int material = asset.AddTexturedMaterial(png, "image/png");
    char rtc[128];
    // %.17g keeps full double precision for the centre, unlike the six-decimal std::to_string
    // above. 128 characters holds three such numbers.
    std::snprintf(rtc, sizeof rtc, "[%.17g,%.17g,%.17g]", centre[0], centre[1], centre[2]);
    const std::string members =
        "\"meshes\":{\"mesh_0\":{\"primitives\":[{\"attributes\":{\"POSITION\":" + Quoted(Id("accessor", position)) +
        ",\"TEXCOORD_0\":" + Quoted(Id("accessor", uv)) + "},\"indices\":" + Quoted(Id("accessor", indices)) +
        ",\"material\":" + Quoted(Id("material", material)) + ",\"mode\":4}]}},"
        "\"nodes\":{\"Y_UP_Transform\":{\"matrix\":[1,0,0,0,0,0,1,0,0,-1,0,0,0,0,0,1],\"meshes\":[\"mesh_0\"]}},"
        "\"scene\":\"defaultScene\",\"scenes\":{\"defaultScene\":{\"nodes\":[\"Y_UP_Transform\"]}},"
        "\"extensionsUsed\":[\"KHR_binary_glTF\",\"CESIUM_RTC\"],"
        "\"extensions\":{\"CESIUM_RTC\":{\"center\":" +
        std::string(rtc) + "}}";
    // BATCH_LENGTH 0 declares no features, so the tile carries geometry only.
    return WrapB3dm(asset.Glb1(members), "{\"BATCH_LENGTH\":0}");
}

} // namespace testdata
