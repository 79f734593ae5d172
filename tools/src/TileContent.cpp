// b3dm, pnts and glb read as the published 3D Tiles 1.0 and glTF 2.0 formats define them.
#include <testdata/TileContent.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace testdata {

namespace {

using Json = rapidjson::Value;

// Exception carrying the message of a refused check. Require throws it, and only Guarded catches
// it and turns it into the error string.
struct Refused
{
    std::string why;
};

// The first failed check aborts the whole read, so an error reports only the first problem found.
void Require(bool ok, const std::string& why)
{
    if (!ok)
        throw Refused{why};
}

// Little-endian, built from the highest byte down. For example, bytes 01 00 00 00 give 1. Callers
// must make sure that at + 4 lies within bytes.
std::uint32_t U32(const std::string& bytes, std::uint64_t at)
{
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// Little-endian, and at + 2 must lie within bytes.
std::uint16_t U16(const std::string& bytes, std::uint64_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Reinterprets the little-endian bits as a float through memcpy.
float F32(const std::string& bytes, std::uint64_t at)
{
    const std::uint32_t bits = U32(bytes, at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Returns null both for a missing key and for a value that is not an object, so callers may pass
// any JSON value.
const Json* Member(const Json& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    const auto member = object.FindMember(key);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// A missing key gives the fallback. A key that is present but not a non-negative integer is
// refused and never silently becomes the fallback.
std::uint64_t UInt(const Json& object, const char* key, std::uint64_t fallback, const std::string& where)
{
    const Json* value = Member(object, key);
    if (!value)
        return fallback;
    Require(value->IsUint64(), where + " \"" + key + "\" is not a non-negative integer");
    return value->GetUint64();
}

// Refuses a missing key, then refuses it again if it is present but not an integer.
std::uint64_t RequiredUInt(const Json& object, const char* key, const std::string& where)
{
    Require(Member(object, key) != nullptr, where + " has no \"" + key + "\"");
    return UInt(object, key, 0, where);
}

// An index into a list of `size` entries, when the key is present.
std::optional<std::uint64_t> Index(const Json& object, const char* key, std::size_t size, const std::string& where)
{
    // Absent gives nullopt. A present index must be below size, so with size 0 any present index
    // is refused.
    if (!Member(object, key))
        return std::nullopt;
    const std::uint64_t index = UInt(object, key, 0, where);
    Require(index < size, where + " \"" + key + "\" names entry " + std::to_string(index) + " of " +
                              std::to_string(size));
    return index;
}

// A missing key gives a shared static empty array, so loops over it run zero times. A present
// value that is not an array is refused.
const Json& List(const Json& object, const char* key)
{
    static const Json empty(rapidjson::kArrayType);
    const Json* value = Member(object, key);
    if (!value)
        return empty;
    Require(value->IsArray(), std::string("\"") + key + "\" is not an array");
    return *value;
}

// JSON text padded with spaces, as both formats pad it.
void ParseJson(rapidjson::Document& document, const std::string& bytes, std::uint64_t at, std::uint64_t length,
               const std::string& what)
{
    // Strips the trailing spaces both formats use as padding. If nothing remains, the parse fails
    // and the text is refused.
    while (length > 0 && bytes[at + length - 1] == ' ')
        --length;
    document.Parse(bytes.data() + at, length);
    Require(!document.HasParseError() && document.IsObject(), what + " is not a JSON object");
}

// Whether `count` elements of `size` bytes from `offset` lie within `limit` bytes.
bool Fits(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t limit)
{
    // Division avoids overflowing count × size. For offset 8, count 3, size 4 and limit 20, (20 −
    // 8) / 4 = 3 ≥ 3, so it fits. With size 0, anything fits as long as offset ≤ limit.
    return offset <= limit && (size == 0 || count <= (limit - offset) / size);
}

// ---- glTF 2.0 binary ----

constexpr std::uint32_t kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;

// A byte range inside the single buffer. A stride of 0 means the elements are packed tightly.
struct View
{
    std::uint64_t offset, length, stride;
};

// A parsed accessor. Its values are read only when view is set. sparse marks accessors whose
// stored values are overridden, which the value checks skip.
struct Accessor
{
    std::uint64_t count, components, componentSize, offset;
    std::uint32_t componentType;
    std::string type;
    std::optional<std::uint64_t> view;
    bool sparse = false;
};

// Checks a glb held in memory and refuses at the first problem. It keeps references to the input
// bytes and to links, so both must outlive it. External image URIs are appended to links.uris.
class GlbReader
{
public:
    // batchLength is set only for a glb inside a b3dm, where it bounds the _BATCHID values.
    GlbReader(const std::string& glb, ContentLinks& links, std::optional<std::uint64_t> batchLength)
        : mGlb(glb), mLinks(links), mBatchLength(batchLength)
    {
    }

    // The order matters. Views need the buffer length, accessors need the views, and primitives
    // need the accessors.
    void Read()
    {
        Require(mGlb.size() >= 12, "shorter than the 12-byte glb header");
        Require(mGlb.compare(0, 4, "glTF") == 0, "the glb does not start with \"glTF\"");
        // The 12-byte header holds the magic, the version and the total length, each a
        // little-endian 32-bit field.
        Require(U32(mGlb, 4) == 2, "glb version " + std::to_string(U32(mGlb, 4)) + ", not 2");
        Require(U32(mGlb, 8) == mGlb.size(), "the glb header gives " + std::to_string(U32(mGlb, 8)) +
                                                 " bytes, the glb holds " + std::to_string(mGlb.size()));
        ReadChunks();
        ReadBuffers();
        ReadViews();
        ReadAccessors();
        ReadMeshes();
        ReadTextures();
        ReadNodes();
    }

private:
    void ReadChunks()
    {
        // Chunks start right after the 12-byte header. Each chunk is checked to fit before at
        // advances past it.
        std::uint64_t at = 12;
        for (int chunk = 0; at < mGlb.size(); ++chunk) {
            Require(at + 8 <= mGlb.size(), "chunk " + std::to_string(chunk) + " has no complete header");
            const std::uint64_t length = U32(mGlb, at), type = U32(mGlb, at + 4);
            Require(length % 4 == 0, "chunk " + std::to_string(chunk) + " is not padded to 4 bytes");
            Require(at + 8 + length <= mGlb.size(), "chunk " + std::to_string(chunk) + " of " +
                                                        std::to_string(length) + " bytes reaches past the glb");
            // The first chunk must be JSON. Later chunks of unknown types are skipped.
            if (chunk == 0) {
                Require(type == kJsonChunk, "the first chunk is not JSON");
                ParseJson(mJson, mGlb, at + 8, length, "the glTF JSON chunk");
            } else if (type == kBinChunk) {
                // A BIN chunk is accepted only as the second chunk.
                Require(chunk == 1, "a BIN chunk that is not the second chunk");
                mBin = mGlb.substr(at + 8, length);
                mHasBin = true;
            }
            at += 8 + length;
        }
        // at moved past 12 only if some chunk was read, and by the checks above that first chunk
        // is JSON.
        Require(at > 12, "the glb has no JSON chunk");
        const Json* asset = Member(mJson, "asset");
        const Json* version = asset ? Member(*asset, "version") : nullptr;
        // rfind(…, 0) == 0 is a prefix test, so "2.0" and "2.1" both pass.
        Require(version && version->IsString() && std::string(version->GetString()).rfind("2.", 0) == 0,
                "\"asset\".\"version\" is not 2.x");
    }

    void ReadBuffers()
    {
        const Json& buffers = List(mJson, "buffers");
        for (rapidjson::SizeType i = 0; i < buffers.Size(); ++i) {
            const std::string where = "buffer " + std::to_string(i);
            const std::uint64_t length = RequiredUInt(buffers[i], "byteLength", where);
            Require(length > 0, where + " is empty");
            // Everything a content needs travels inside it.
            Require(!Member(buffers[i], "uri"), where + " keeps its bytes outside the glb");
            // Only buffer 0 may exist, and it needs the BIN chunk. A second buffer is always
            // refused.
            Require(i == 0 && mHasBin, where + " has no uri and no BIN chunk holds it");
            // The BIN chunk may exceed byteLength by at most 3 padding bytes. byteLength 10 passes
            // with a 12-byte chunk but fails with a 16-byte one.
            Require(length <= mBin.size() && mBin.size() - length < 4,
                    where + " of " + std::to_string(length) + " bytes does not fit the BIN chunk of " +
                        std::to_string(mBin.size()));
        }
        // buffers[0]'s byteLength was already checked by the loop. The length is 0 when there are
        // no buffers, which makes every view refused below.
        mBufferLength = buffers.Size() > 0 ? buffers[0]["byteLength"].GetUint64() : 0;
    }

    void ReadViews()
    {
        const Json& views = List(mJson, "bufferViews");
        for (rapidjson::SizeType i = 0; i < views.Size(); ++i) {
            const std::string where = "buffer view " + std::to_string(i);
            // The bound is 1 or 0, so a view must name buffer 0, and that buffer must exist.
            Require(Index(views[i], "buffer", mBufferLength > 0 ? 1 : 0, where).has_value(), where + " has no buffer");
            const View view{UInt(views[i], "byteOffset", 0, where), RequiredUInt(views[i], "byteLength", where),
                            UInt(views[i], "byteStride", 0, where)};
            Require(view.length > 0, where + " is empty");
            // With count 1, this checks offset + length ≤ buffer length without overflow.
            Require(Fits(view.offset, 1, view.length, mBufferLength), where + " reaches past its buffer");
            // A stride must be 0, or a multiple of 4 from 4 to 252.
            Require(view.stride == 0 || (view.stride >= 4 && view.stride <= 252 && view.stride % 4 == 0),
                    where + " has a byte stride of " + std::to_string(view.stride));
            mViews.push_back(view);
        }
    }

    // The first element must fit from offset, and the remaining count − 1 elements each start one
    // stride later. For count 3, element 12, stride 16 and offset 0, the view needs 12 + 2 × 16 =
    // 44 bytes. count must be at least 1.
    void CheckRange(const std::string& where, std::uint64_t viewIndex, std::uint64_t offset, std::uint64_t count,
                    std::uint64_t element, std::uint64_t componentSize)
    {
        Require(viewIndex < mViews.size(), where + " names buffer view " + std::to_string(viewIndex));
        const View& view = mViews[viewIndex];
        // Without a stride the elements are packed, so the stride is the element size.
        const std::uint64_t stride = view.stride ? view.stride : element;
        Require(stride >= element, where + " is wider than its view's stride");
        Require(Fits(offset, 1, element, view.length) && Fits(offset + element, count - 1, stride, view.length),
                where + " reaches past its buffer view " + std::to_string(viewIndex));
        // Alignment is measured from the buffer start, so the view's own offset counts too.
        Require((view.offset + offset) % componentSize == 0, where + " is not aligned to its component size");
    }

    void ReadAccessors()
    {
        // Byte sizes of the six glTF componentType codes. Any other code is refused.
        static const std::map<std::uint32_t, std::uint64_t> sizes = {{5120, 1}, {5121, 1}, {5122, 2},
                                                                      {5123, 2}, {5125, 4}, {5126, 4}};
        // Number of components for each glTF element type.
        static const std::map<std::string, std::uint64_t> components = {
            {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}, {"MAT4", 16}};
        const Json& accessors = List(mJson, "accessors");
        for (rapidjson::SizeType i = 0; i < accessors.Size(); ++i) {
            const Json& json = accessors[i];
            const std::string where = "accessor " + std::to_string(i);
            const auto size = sizes.find(static_cast<std::uint32_t>(RequiredUInt(json, "componentType", where)));
            Require(size != sizes.end(), where + " has an unknown component type");
            const Json* type = Member(json, "type");
            Require(type && type->IsString() && components.count(type->GetString()), where + " has an unknown type");
            Accessor accessor{RequiredUInt(json, "count", where), components.at(type->GetString()), size->second,
                              UInt(json, "byteOffset", 0, where), size->first, type->GetString(), std::nullopt};
            // count > 0 is needed because CheckRange works with count − 1.
            Require(accessor.count > 0, where + " holds no element");
            accessor.view = Index(json, "bufferView", mViews.size(), where);
            if (accessor.view)
                CheckRange(where, *accessor.view, accessor.offset, accessor.count,
                           accessor.components * accessor.componentSize, accessor.componentSize);
            else
                Require(!Member(json, "byteOffset"), where + " has a byte offset but no buffer view");
            if (const Json* sparse = Member(json, "sparse")) {
                ReadSparse(*sparse, accessor, where + " sparse");
                accessor.sparse = true;
            }
            mAccessors.push_back(accessor);
        }
    }

    // Indices and values each name their own view. Indices use their own unsigned size, and values
    // use the accessor's element size.
    void ReadSparse(const Json& sparse, const Accessor& accessor, const std::string& where)
    {
        const std::uint64_t count = RequiredUInt(sparse, "count", where);
        Require(count > 0 && count <= accessor.count, where + " count is out of range");
        const Json* indices = Member(sparse, "indices");
        const Json* values = Member(sparse, "values");
        Require(indices && values, where + " lacks indices or values");
        const std::uint64_t type = RequiredUInt(*indices, "componentType", where + " indices");
        Require(type == 5121 || type == 5123 || type == 5125, where + " indices are not unsigned integers");
        const std::uint64_t indexSize = type == 5121 ? 1 : type == 5123 ? 2 : 4;
        CheckRange(where + " indices", RequiredUInt(*indices, "bufferView", where), UInt(*indices, "byteOffset", 0, where),
                   count, indexSize, indexSize);
        CheckRange(where + " values", RequiredUInt(*values, "bufferView", where), UInt(*values, "byteOffset", 0, where),
                   count, accessor.components * accessor.componentSize, accessor.componentSize);
    }

    // Component c of element e, as a number.
    double Value(const Accessor& accessor, std::uint64_t element, std::uint64_t component) const
    {
        // Requires accessor.view. Every caller checks it before calling.
        const View& view = mViews[*accessor.view];
        const std::uint64_t stride = view.stride ? view.stride : accessor.components * accessor.componentSize;
        // For view offset 0, accessor offset 8, stride 12, element 2, component 1 and size 4, the
        // value is read at 8 + 24 + 4 = 36.
        const std::uint64_t at = view.offset + accessor.offset + element * stride + component * accessor.componentSize;
        switch (accessor.componentType) {
        case 5120: return static_cast<signed char>(mBin[at]);
        case 5121: return static_cast<unsigned char>(mBin[at]);
        case 5122: return static_cast<std::int16_t>(U16(mBin, at));
        case 5123: return U16(mBin, at);
        case 5125: return U32(mBin, at);
        // ReadAccessors has refused every other code, so the only type left is the float one.
        default: return F32(mBin, at);
        }
    }

    void ReadMeshes()
    {
        const Json& meshes = List(mJson, "meshes");
        // Material count, used to bound each primitive's material index.
        const std::size_t materials = List(mJson, "materials").Size();
        for (rapidjson::SizeType m = 0; m < meshes.Size(); ++m) {
            const Json& primitives = List(meshes[m], "primitives");
            Require(primitives.Size() > 0, "mesh " + std::to_string(m) + " has no primitive");
            for (rapidjson::SizeType p = 0; p < primitives.Size(); ++p)
                ReadPrimitive(primitives[p], materials, "mesh " + std::to_string(m) + " primitive " + std::to_string(p));
        }
    }

    // The element types glTF 2.0 allows for the attributes it defines.
    static bool HasAttributeShape(const std::string& name, const Accessor& accessor)
    {
        const bool floats = accessor.componentType == 5126;
        const bool unsignedNormalized = accessor.componentType == 5121 || accessor.componentType == 5123;
        if (name == "POSITION" || name == "NORMAL")
            return accessor.type == "VEC3" && floats;
        if (name == "TANGENT")
            return accessor.type == "VEC4" && floats;
        if (name.rfind("TEXCOORD_", 0) == 0)
            return accessor.type == "VEC2" && (floats || unsignedNormalized);
        if (name.rfind("COLOR_", 0) == 0)
            return (accessor.type == "VEC3" || accessor.type == "VEC4") && (floats || unsignedNormalized);
        // Any other attribute name, such as _BATCHID, passes with any shape.
        return true;
    }

    // Positions are finite, and the accessor's "min" and "max", which glTF
    // requires of positions, are the bounds of the values (as floats, the
    // values' own precision).
    void CheckPositions(const Accessor& accessor, const Json& json, const std::string& where)
    {
        std::array<float, 3> bounds[2];
        for (int side = 0; side < 2; ++side) {
            const Json* given = Member(json, side == 0 ? "min" : "max");
            Require(given && given->IsArray() && given->Size() == 3, where + " POSITION has no \"min\" and \"max\" of three numbers");
            for (rapidjson::SizeType k = 0; k < 3; ++k) {
                Require((*given)[k].IsNumber(), where + " POSITION \"min\" or \"max\" is not numbers");
                bounds[side][k] = static_cast<float>((*given)[k].GetDouble());
            }
        }
        // Without a view, or when sparse, only the presence and form of min and max are checked.
        if (!accessor.view || accessor.sparse)
            return;
        std::array<float, 3> low{}, high{};
        for (std::uint64_t v = 0; v < accessor.count; ++v)
            for (int k = 0; k < 3; ++k) {
                const float value = static_cast<float>(Value(accessor, v, k));
                Require(std::isfinite(value), where + " has a position that is not finite");
                // The first vertex seeds both low and high.
                low[k] = v == 0 ? value : std::min(low[k], value);
                high[k] = v == 0 ? value : std::max(high[k], value);
            }
        // Exact equality: bounds that merely enclose the values are refused too.
        Require(low == bounds[0] && high == bounds[1], where + " POSITION \"min\" and \"max\" are not the bounds of its values");
    }

    void ReadPrimitive(const Json& primitive, std::size_t materials, const std::string& where)
    {
        const Json* attributes = Member(primitive, "attributes");
        Require(attributes && attributes->IsObject(), where + " has no attributes");
        std::optional<std::uint64_t> vertices;
        for (const auto& attribute : attributes->GetObject()) {
            const std::string name = attribute.name.GetString();
            // The key comes from this same object, so Index finds it and either returns a value or
            // refuses an out-of-range one.
            const std::uint64_t index = *Index(*attributes, name.c_str(), mAccessors.size(), where);
            const Accessor& accessor = mAccessors[index];
            // The first attribute sets the vertex count, and every later one must match it.
            Require(!vertices || *vertices == accessor.count, where + " attributes of different counts");
            vertices = accessor.count;
            Require(HasAttributeShape(name, accessor), where + " " + name + " is not of a type glTF allows for it");
            if (name == "POSITION")
                CheckPositions(accessor, List(mJson, "accessors")[static_cast<rapidjson::SizeType>(index)], where);
            // Checked only inside a b3dm. BATCH_LENGTH 4 allows ids 0 to 3.
            if (name == "_BATCHID" && mBatchLength && accessor.view)
                for (std::uint64_t v = 0; v < accessor.count; ++v)
                    Require(Value(accessor, v, 0) < double(*mBatchLength),
                            where + " has a batch id past BATCH_LENGTH " + std::to_string(*mBatchLength));
        }
        Require(attributes->HasMember("POSITION"), where + " has no POSITION");
        // POSITION is required by the line above, so vertices has a value when the index bound
        // below dereferences it.
        if (const auto indices = Index(primitive, "indices", mAccessors.size(), where)) {
            const Accessor& accessor = mAccessors[*indices];
            Require(accessor.type == "SCALAR" && (accessor.componentType == 5121 || accessor.componentType == 5123 ||
                                                  accessor.componentType == 5125),
                    where + " indices are not unsigned scalars");
            // Index data may not be strided.
            Require(!accessor.view || mViews[*accessor.view].stride == 0,
                    where + " indices lie in a buffer view with a byte stride");
            if (accessor.view)
                for (std::uint64_t i = 0; i < accessor.count; ++i)
                    Require(Value(accessor, i, 0) < double(*vertices),
                            where + " index " + std::to_string(i) + " names a vertex past " + std::to_string(*vertices));
        }
        // mode defaults to 4. Codes 0 to 6 are accepted.
        Require(UInt(primitive, "mode", 4, where) <= 6, where + " has an unknown mode");
        // The result is ignored. Only the range is checked.
        Index(primitive, "material", materials, where);
    }

    void ReadTextures()
    {
        const Json& images = List(mJson, "images");
        for (rapidjson::SizeType i = 0; i < images.Size(); ++i) {
            const std::string where = "image " + std::to_string(i);
            const Json* uri = Member(images[i], "uri");
            if (uri) {
                Require(uri->IsString() && !Member(images[i], "bufferView"), where + " has a bad uri");
                // data: URIs carry their bytes inline, so only other URIs, which name outside
                // files, are collected for the caller.
                if (std::string(uri->GetString()).rfind("data:", 0) != 0)
                    mLinks.uris.push_back(uri->GetString());
                continue;
            }
            // An image without a URI needs both a buffer view and a MIME type.
            Require(Index(images[i], "bufferView", mViews.size(), where).has_value(), where + " has neither uri nor buffer view");
            const Json* mime = Member(images[i], "mimeType");
            Require(mime && mime->IsString(), where + " has a buffer view but no mime type");
        }
        const std::size_t samplers = List(mJson, "samplers").Size();
        const Json& textures = List(mJson, "textures");
        for (rapidjson::SizeType t = 0; t < textures.Size(); ++t) {
            const std::string where = "texture " + std::to_string(t);
            // source and sampler are optional and only range-checked.
            Index(textures[t], "source", images.Size(), where);
            Index(textures[t], "sampler", samplers, where);
        }
        const Json& materials = List(mJson, "materials");
        for (rapidjson::SizeType m = 0; m < materials.Size(); ++m) {
            const std::string where = "material " + std::to_string(m);
            const Json* pbr = Member(materials[m], "pbrMetallicRoughness");
            // The two PBR textures are looked up inside pbrMetallicRoughness. When that object is
            // absent, the owner is null and both are skipped.
            for (const auto& [owner, key] : {std::make_pair(pbr, "baseColorTexture"),
                                             std::make_pair(pbr, "metallicRoughnessTexture"),
                                             std::make_pair(&materials[m], "normalTexture"),
                                             std::make_pair(&materials[m], "occlusionTexture"),
                                             std::make_pair(&materials[m], "emissiveTexture")})
                if (const Json* texture = owner ? Member(*owner, key) : nullptr)
                    Require(Index(*texture, "index", textures.Size(), where + " " + key).has_value(),
                            where + " " + key + " names no texture");
        }
    }

    void ReadNodes()
    {
        const Json& nodes = List(mJson, "nodes");
        const std::size_t meshes = List(mJson, "meshes").Size();
        for (rapidjson::SizeType n = 0; n < nodes.Size(); ++n) {
            const std::string where = "node " + std::to_string(n);
            Index(nodes[n], "mesh", meshes, where);
            const Json& children = List(nodes[n], "children");
            for (const Json& child : children.GetArray())
                Require(child.IsUint() && child.GetUint() < nodes.Size(), where + " names a child that is not a node");
            if (const Json* matrix = Member(nodes[n], "matrix")) {
                Require(matrix->IsArray() && matrix->Size() == 16, where + " matrix is not 16 numbers");
                for (const Json& value : matrix->GetArray())
                    Require(value.IsNumber() && std::isfinite(value.GetDouble()), where + " matrix is not finite");
            }
        }
        const Json& scenes = List(mJson, "scenes");
        for (rapidjson::SizeType s = 0; s < scenes.Size(); ++s)
            for (const Json& node : List(scenes[s], "nodes").GetArray())
                Require(node.IsUint() && node.GetUint() < nodes.Size(), "scene " + std::to_string(s) + " names a missing node");
        // The optional default scene must name an existing scene.
        Index(mJson, "scene", scenes.Size(), "the glTF");
    }

    // A reference. In CheckB3dm it points at a temporary substring that lives until Read returns.
    const std::string& mGlb;
    ContentLinks& mLinks;
    std::optional<std::uint64_t> mBatchLength;
    // Owns the parsed JSON. Every rapidjson value the reader looks at belongs to it.
    rapidjson::Document mJson;
    // A copy of the BIN chunk's payload. Value reads from it with offsets relative to the buffer
    // start.
    std::string mBin;
    bool mHasBin = false;
    std::uint64_t mBufferLength = 0;
    std::vector<View> mViews;
    std::vector<Accessor> mAccessors;
};

// ---- 3D Tiles feature and batch tables ----

struct TileHeader
{
    // The five 32-bit fields after the magic and version: total length, then the JSON and binary
    // lengths of the feature table and of the batch table.
    std::uint64_t byteLength, featureJson, featureBinary, batchJson, batchBinary;
};

// Shared by b3dm and pnts, whose 28-byte headers have the same layout.
TileHeader ReadTileHeader(const std::string& bytes, const char* magic, TableAlignment alignment)
{
    Require(bytes.size() >= 28, std::string("shorter than the 28-byte ") + magic + " header");
    Require(bytes.compare(0, 4, magic) == 0, std::string("does not start with \"") + magic + "\"");
    Require(U32(bytes, 4) == 1, "version " + std::to_string(U32(bytes, 4)) + ", not 1");
    const TileHeader header{U32(bytes, 8), U32(bytes, 12), U32(bytes, 16), U32(bytes, 20), U32(bytes, 24)};
    Require(header.byteLength == bytes.size(), "the header gives " + std::to_string(header.byteLength) +
                                                   " bytes, the file holds " + std::to_string(bytes.size()));
    // The sum is done in 64 bits, so four 32-bit lengths cannot overflow it.
    const std::uint64_t end = 28 + header.featureJson + header.featureBinary + header.batchJson + header.batchBinary;
    Require(end <= bytes.size(), "the tables reach past the end of the file");
    Require(header.featureJson > 0, "no feature table JSON");
    Require(header.batchBinary == 0 || header.batchJson > 0, "a batch table binary without batch table JSON");
    // NotRequired skips only the 8-byte alignment checks below.
    if (alignment == TableAlignment::NotRequired)
        return header;
    // For example, a feature JSON of 36 bytes puts the binary at 28 + 36 = 64, which is aligned.
    Require((28 + header.featureJson) % 8 == 0, "the feature table binary does not start on an 8-byte boundary");
    Require(header.batchJson == 0 || (28 + header.featureJson + header.featureBinary) % 8 == 0,
            "the batch table does not start on an 8-byte boundary");
    Require(header.batchBinary == 0 ||
                (28 + header.featureJson + header.featureBinary + header.batchJson) % 8 == 0,
            "the batch table binary does not start on an 8-byte boundary");
    return header;
}

// The byte offset of a per-feature property of `count` elements of `size`
// bytes in the table's binary body, when the table has it.
std::optional<std::uint64_t> BinaryProperty(const Json& table, const char* key, std::uint64_t binaryLength,
                                            std::uint64_t count, std::uint64_t size, std::uint64_t alignment)
{
    // The returned offset is relative to the start of the binary body.
    const Json* property = Member(table, key);
    if (!property)
        return std::nullopt;
    const std::string where = std::string("feature table \"") + key + "\"";
    const std::uint64_t offset = RequiredUInt(*property, "byteOffset", where);
    // The caller picks the alignment. It is usually the component size, 1 for the byte colours.
    Require(offset % alignment == 0, where + " is not aligned to its component size");
    Require(Fits(offset, count, size, binaryLength), where + " reaches past the feature table binary");
    return offset;
}

// A global three-number property (RTC_CENTER and the like): a JSON array, or
// three floats in the binary body.
std::optional<std::array<double, 3>> GlobalVec3(const Json& table, const char* key, const std::string& bytes,
                                                std::uint64_t binaryStart, std::uint64_t binaryLength)
{
    const Json* value = Member(table, key);
    if (!value)
        return std::nullopt;
    std::array<double, 3> out{};
    if (value->IsArray()) {
        Require(value->Size() == 3, std::string("\"") + key + "\" is not three numbers");
        for (rapidjson::SizeType k = 0; k < 3; ++k) {
            Require((*value)[k].IsNumber(), std::string("\"") + key + "\" is not three numbers");
            out[k] = (*value)[k].GetDouble();
        }
    } else {
        // The key is present, so BinaryProperty either returns an offset or refuses, and a
        // non-object value fails for lacking byteOffset. The value must be three 4-aligned floats
        // lying within the body.
        const std::uint64_t offset = *BinaryProperty(table, key, binaryLength, 3, 4, 4);
        for (int k = 0; k < 3; ++k)
            out[k] = F32(bytes, binaryStart + offset + 4 * k);
    }
    for (double v : out)
        Require(std::isfinite(v), std::string("\"") + key + "\" is not finite");
    return out;
}

// at is where the batch JSON starts, and count is the number of features. Only counts, types and
// byte ranges are checked, not the values.
void CheckBatchTable(const std::string& bytes, std::uint64_t at, const TileHeader& header, std::uint64_t count)
{
    if (header.batchJson == 0)
        return;
    static const std::map<std::string, std::uint64_t> sizes = {{"BYTE", 1}, {"UNSIGNED_BYTE", 1}, {"SHORT", 2},
                                                               {"UNSIGNED_SHORT", 2}, {"INT", 4}, {"UNSIGNED_INT", 4},
                                                               {"FLOAT", 4}, {"DOUBLE", 8}};
    static const std::map<std::string, std::uint64_t> components = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
    rapidjson::Document table;
    ParseJson(table, bytes, at, header.batchJson, "the batch table");
    for (const auto& property : table.GetObject()) {
        const std::string name = property.name.GetString();
        const std::string where = "batch table \"" + name + "\"";
        // These keys hold no per-feature data.
        if (name == "extensions" || name == "extras")
            continue;
        if (property.value.IsArray()) {
            // The JSON-array form needs exactly one value per feature.
            Require(property.value.Size() == count, where + " holds " + std::to_string(property.value.Size()) +
                                                        " values for " + std::to_string(count) + " features");
            continue;
        }
        Require(property.value.IsObject(), where + " is neither an array nor a binary reference");
        const Json* type = Member(property.value, "componentType");
        const Json* shape = Member(property.value, "type");
        Require(type && type->IsString() && sizes.count(type->GetString()), where + " has an unknown component type");
        Require(shape && shape->IsString() && components.count(shape->GetString()), where + " has an unknown type");
        const std::uint64_t size = sizes.at(type->GetString());
        const std::uint64_t offset = RequiredUInt(property.value, "byteOffset", where);
        // The offset must be aligned to the component size, not the whole element size.
        Require(offset % size == 0, where + " is not aligned to its component size");
        // Each feature's element is the component size times the component count.
        Require(Fits(offset, count, size * components.at(shape->GetString()), header.batchBinary),
                where + " reaches past the batch table binary");
    }
}

// Turns a Refused into false plus the message. Any other exception passes through.
template <class Read>
bool Guarded(std::string& error, Read read)
{
    try {
        read();
        return true;
    } catch (const Refused& refused) {
        error = refused.why;
        return false;
    }
}

} // namespace

// A standalone glb has no batch length, so _BATCHID values are not bounded.
bool CheckGlb(const std::string& bytes, ContentLinks& links, std::string& error)
{
    return Guarded(error, [&] { GlbReader(bytes, links, std::nullopt).Read(); });
}

// Checks the header, the feature table, RTC_CENTER's form, the batch table and then the embedded
// glb, each at the offset the previous lengths give.
bool CheckB3dm(const std::string& bytes, ContentLinks& links, std::string& error)
{
    return Guarded(error, [&] {
        const TileHeader header = ReadTileHeader(bytes, "b3dm", TableAlignment::Required);
        rapidjson::Document features;
        ParseJson(features, bytes, 28, header.featureJson, "the feature table");
        const std::uint64_t batchLength = RequiredUInt(features, "BATCH_LENGTH", "the feature table");
        // The value is discarded. The call only checks its form and range.
        GlobalVec3(features, "RTC_CENTER", bytes, 28 + header.featureJson, header.featureBinary);
        const std::uint64_t batchAt = 28 + header.featureJson + header.featureBinary;
        CheckBatchTable(bytes, batchAt, header, batchLength);
        const std::uint64_t glbAt = batchAt + header.batchJson + header.batchBinary;
        Require(glbAt % 8 == 0, "the glb does not start on an 8-byte boundary");
        Require(glbAt + 12 <= bytes.size(), "no glb follows the tables");
        // Reads the glb's own total length from byte 8 of its header.
        const std::uint64_t glbLength = U32(bytes, glbAt + 8);
        // The b3dm may pad the glb to 8 bytes.
        Require(glbLength <= bytes.size() - glbAt && bytes.size() - glbAt - glbLength < 8,
                "the glb gives " + std::to_string(glbLength) + " bytes, the b3dm holds " +
                    std::to_string(bytes.size() - glbAt) + " after its tables");
        // The substring starts the glb at offset 0, as GlbReader expects.
        GlbReader(bytes.substr(glbAt, glbLength), links, batchLength).Read();
    });
}

bool ReadPnts(const std::string& bytes, PointCloud& points, std::string& error, TableAlignment alignment)
{
    // Cleared first. A file refused partway through can still leave positions or colours partly
    // filled.
    points = PointCloud();
    return Guarded(error, [&] {
        const TileHeader header = ReadTileHeader(bytes, "pnts", alignment);
        const std::uint64_t end = 28 + header.featureJson + header.featureBinary + header.batchJson + header.batchBinary;
        // Up to 7 padding bytes may follow the tables.
        Require(bytes.size() - end < 8, "bytes past the tables that are not padding");
        rapidjson::Document table;
        ParseJson(table, bytes, 28, header.featureJson, "the feature table");
        const std::uint64_t binary = 28 + header.featureJson, length = header.featureBinary;
        const std::uint64_t count = RequiredUInt(table, "POINTS_LENGTH", "the feature table");
        // Bounds count by the binary length before the reserve below, so POINTS_LENGTH cannot
        // demand more than the file could hold.
        Require(count <= length, "more points than bytes");
        // Without RTC_CENTER the offset is zero.
        const auto rtc = GlobalVec3(table, "RTC_CENTER", bytes, binary, length).value_or(std::array<double, 3>{});

        // POSITION uses 12 bytes per point aligned to 4. POSITION_QUANTIZED uses 6 bytes aligned
        // to 2.
        const auto position = BinaryProperty(table, "POSITION", length, count, 12, 4);
        const auto quantized = BinaryProperty(table, "POSITION_QUANTIZED", length, count, 6, 2);
        Require(position || quantized, "neither POSITION nor POSITION_QUANTIZED");
        std::array<double, 3> offset{}, scale{};
        // When both are present, POSITION is used and the quantized volume is not required.
        if (!position) {
            const auto o = GlobalVec3(table, "QUANTIZED_VOLUME_OFFSET", bytes, binary, length);
            const auto s = GlobalVec3(table, "QUANTIZED_VOLUME_SCALE", bytes, binary, length);
            Require(o && s, "POSITION_QUANTIZED without its quantized volume");
            offset = *o;
            scale = *s;
        }
        points.positions.reserve(3 * count);
        for (std::uint64_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) {
                const double value = position ? F32(bytes, binary + *position + 12 * i + 4 * k)
                                              : offset[k] + U16(bytes, binary + *quantized + 6 * i + 2 * k) / 65535.0 * scale[k];
                Require(std::isfinite(value), "a position that is not finite");
                points.positions.push_back(value + rtc[k]);
            }

        // Per-point colours win over the constant one, the most precise first.
        const auto rgba = BinaryProperty(table, "RGBA", length, count, 4, 1);
        const auto rgb = BinaryProperty(table, "RGB", length, count, 3, 1);
        const auto rgb565 = BinaryProperty(table, "RGB565", length, count, 2, 2);
        std::array<unsigned char, 4> constant{};
        bool hasConstant = false;
        if (const Json* value = Member(table, "CONSTANT_RGBA")) {
            Require(value->IsArray() && value->Size() == 4, "CONSTANT_RGBA is not four numbers");
            for (rapidjson::SizeType k = 0; k < 4; ++k) {
                Require((*value)[k].IsUint() && (*value)[k].GetUint() <= 255, "CONSTANT_RGBA is not four bytes");
                constant[k] = static_cast<unsigned char>((*value)[k].GetUint());
            }
            hasConstant = true;
        }
        // Scales an n-bit channel to 0..255 with rounding. For 16 of 31, (4080 + 15) / 31 gives
        // 132.
        const auto channel = [](unsigned bits, unsigned max) { return static_cast<unsigned char>((bits * 255 + max / 2) / max); };
        // Colours are filled only when some colour source exists. Otherwise colours stays empty,
        // and each filled point adds four bytes.
        for (std::uint64_t i = 0; (rgba || rgb || rgb565 || hasConstant) && i < count; ++i) {
            // Starts from the constant colour, or zeros without one. Any per-point source
            // overwrites it.
            std::array<unsigned char, 4> c = constant;
            if (rgba || rgb) {
                const std::uint64_t width = rgba ? 4 : 3;
                for (std::uint64_t k = 0; k < width; ++k)
                    c[k] = static_cast<unsigned char>(bytes[binary + *(rgba ? rgba : rgb) + width * i + k]);
                // RGB points get full alpha.
                c[3] = rgba ? c[3] : 255;
            } else if (rgb565) {
                // Red is in the top 5 bits, green in the middle 6 and blue in the low 5.
                const unsigned v = U16(bytes, binary + *rgb565 + 2 * i);
                c = {channel(v >> 11 & 31, 31), channel(v >> 5 & 63, 63), channel(v & 31, 31), 255};
            }
            points.colours.insert(points.colours.end(), c.begin(), c.end());
        }

        // Normals are only range-checked.
        BinaryProperty(table, "NORMAL", length, count, 12, 4);
        BinaryProperty(table, "NORMAL_OCT16P", length, count, 2, 1);
        // Without BATCH_ID, the batch table has one entry per point.
        std::uint64_t features = count;
        if (Member(table, "BATCH_ID")) {
            features = RequiredUInt(table, "BATCH_LENGTH", "a feature table with BATCH_ID");
            const Json* type = Member(table["BATCH_ID"], "componentType");
            // UNSIGNED_SHORT is assumed when componentType is absent.
            const std::string name = type && type->IsString() ? type->GetString() : "UNSIGNED_SHORT";
            const std::uint64_t size = name == "UNSIGNED_BYTE" ? 1 : name == "UNSIGNED_SHORT" ? 2 : name == "UNSIGNED_INT" ? 4 : 0;
            Require(size > 0, "BATCH_ID has an unknown component type");
            // BATCH_ID is present, so BinaryProperty returns an offset or refuses.
            const std::uint64_t at = binary + *BinaryProperty(table, "BATCH_ID", length, count, size, size);
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t id = size == 1 ? static_cast<unsigned char>(bytes[at + i])
                                                   : size == 2 ? U16(bytes, at + 2 * i) : U32(bytes, at + 4 * i);
                Require(id < features, "a batch id past BATCH_LENGTH");
            }
        }
        // The batch table starts right after the feature binary.
        CheckBatchTable(bytes, binary + length, header, features);
        // count ≤ featureBinary, which is a 32-bit header field, so the cast keeps its value.
        points.count = static_cast<std::uint32_t>(count);
    });
}

} // namespace testdata
