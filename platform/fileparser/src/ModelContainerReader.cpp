/*
 * Parses a model container file into a model tree. ReadHeader checks the fixed header (magic,
 * version, flags, sizes, CRC-32) and inflates the body with zlib when it is flagged as compressed.
 * Reader then reads the tables in a fixed order: textures, materials, skeletons, geodes, patches,
 * LODs and finally the node's own patch list. Each later table refers to earlier ones by index,
 * and every index is checked against the size of its table. The first refusal keeps its message
 * and puts the byte reader into a failed state, so every later read stops, and the partly built
 * node is dropped.
 */
#include "ModelContainer.h"

#include "ByteStream.h"
#include "ModelContainerFormat.h"

#include <fileparser/KxImageOperator.h>

#include <zlib.h>

#include <cmath>
#include <map>

namespace {

using namespace container;

class Reader {
public:
    Reader(const unsigned char* body, size_t size) : m_In(body, size) {}

    // The && chain stops at the first table that fails. A read that ran out of bytes without a
    // refusal leaves no message, so "cut short" is reported for it.
    std::unique_ptr<KxModelNode> Read(std::string& error)
    {
        auto node = std::make_unique<KxModelNode>();
        if (ReadTextures() && ReadMaterials() && ReadSkeletons() && ReadGeodes() && ReadPatches(*node) &&
            ReadLods(*node) && ReadOwnPatches(*node) && CheckLinks() && CheckVolumes()) {
            if (m_In.AtEnd())
                return node;
            Refuse("bytes follow the last table");
        }
        error = m_strError.empty() ? "the file is cut short" : m_strError;
        return nullptr;
    }

private:
    // Only the first message is kept. Failing the byte reader makes every loop that tests Ok()
    // stop. Returning false lets callers write "return Refuse(...)".
    bool Refuse(const std::string& what)
    {
        if (m_strError.empty())
            m_strError = what;
        m_In.Fail();
        return false;
    }

    // A non-finite value is still returned; the refusal has already failed the reader, and the
    // caller's next Ok() check catches it.
    double GetDouble()
    {
        const double value = m_In.Get<double>();
        if (!std::isfinite(value))
            Refuse("a number is not finite");
        return value;
    }
    KxVector3d GetVector()
    {
        KxVector3d v;
        v.x = GetDouble();
        v.y = GetDouble();
        v.z = GetDouble();
        return v;
    }
    KxMatrix4d GetMatrix()
    {
        double values[16];
        for (double& v : values)
            v = GetDouble();
        return KxMatrix4d(values);
    }
    // Both corners are always read, so a box record has the same length whatever its flag; flag 0
    // gives an empty box.
    KxBoundingBox GetBox()
    {
        const std::uint8_t set = m_In.Get<std::uint8_t>();
        const KxVector3d lo = GetVector();
        const KxVector3d hi = GetVector();
        if (set > 1)
            Refuse("a box flag is neither 0 nor 1");
        return set == 1 ? KxBoundingBox(lo, hi) : KxBoundingBox();
    }
    KxBoundingSphere GetSphere()
    {
        const KxVector3d centre = GetVector();
        const double radius = GetDouble();
        // A negative radius stands for "no sphere" and yields a default sphere.
        return radius < 0 ? KxBoundingSphere() : KxBoundingSphere(centre, radius);
    }
    KxColorValue3D GetColour()
    {
        KxColorValue3D colour;
        colour.r = GetDouble();
        colour.g = GetDouble();
        colour.b = GetDouble();
        colour.a = GetDouble();
        return colour;
    }
    bool GetFloats(std::vector<float>& values, unsigned short& dimension)
    {
        dimension = m_In.Get<std::uint16_t>();
        if (!m_In.GetArray(values))
            return false;
        // The range test comes first, so a dimension of 0 never reaches the modulo. With dimension
        // 3, seven floats are refused and six pass.
        if (dimension < 1 || dimension > 4 || values.size() % dimension != 0)
            return Refuse("a vertex array does not hold whole elements");
        for (float v : values)
            if (!std::isfinite(v))
                return Refuse("a vertex array holds a number that is not finite");
        return true;
    }
    // A list of indices into a table of the given size.
    bool GetIndexList(std::vector<std::uint32_t>& indices, size_t tableSize, const char* table)
    {
        if (!m_In.GetArray(indices))
            return false;
        for (std::uint32_t index : indices)
            if (index >= tableSize)
                return Refuse(std::string("a reference points past the ") + table);
        return true;
    }

    // GetCount with the least record size rejects a count the remaining bytes could not hold,
    // before the loop runs.
    bool ReadTextures()
    {
        const std::uint32_t count = m_In.GetCount(kMinTextureBytes);
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i) {
            const NerqUnicodeString name = m_In.GetString();
            const std::uint32_t width = m_In.Get<std::uint32_t>();
            const std::uint32_t height = m_In.Get<std::uint32_t>();
            const std::uint32_t format = m_In.Get<std::uint32_t>();
            const std::uint32_t encoding = m_In.Get<std::uint32_t>();
            // The length of the stored image file, in bytes.
            const std::uint32_t length = m_In.GetCount(1);
            const unsigned char* bytes = m_In.GetRaw(length);
            if (!m_In.Ok())
                return false;
            // The image file is kept as it is stored, undecoded: a converter
            // passes it on byte for byte, and whoever draws it decodes it.
            std::unique_ptr<KxTextureData> data;
            if (encoding == kPng || encoding == kJpeg) {
                data = std::make_unique<KxTextureData>();
                std::string refusal;
                // The decoded texture must report the record's encoding, width and height, and the
                // record's format must be RGB8 or RGBA8; the record's format then replaces the one
                // that was detected.
                if (!KxImageOperator::MakeEncodedTexture(std::vector<unsigned char>(bytes, bytes + length), *data,
                                                         &refusal))
                    return Refuse("texture " + name.ToStd() +
                                  (refusal.empty() ? " is no image of its encoding" : ": " + refusal));
                if (data->m_enEncoding != static_cast<KxImageEncoding>(encoding))
                    return Refuse("texture " + name.ToStd() + " is no image of its encoding");
                if (data->m_nWidth != width || data->m_nHeight != height ||
                    (format != PF_RGB8 && format != PF_RGBA8))
                    return Refuse("texture " + name.ToStd() + " does not match its record");
                data->m_enFormat = static_cast<KxPixelFormat>(format);
            } else if (encoding != kNoImage || length != 0) {
                return Refuse("texture " + name.ToStd() + " has an unknown encoding");
            }
            KxSharedPtr<KxModelTexture> texture(new KxModelTexture(name, data.release()));
            texture->UpdateTextureTier();
            // Textures are keyed by name, so a later record with the same name replaces an earlier
            // one.
            m_Textures[name] = texture;
        }
        return m_In.Ok();
    }

    // Each material is a name, four colours of four doubles each, shininess, a transparency byte
    // and a list of texture names. That gives the least record size 4 + 8×17 + 1 + 4 bytes.
    // Texture names are not checked here; MakeGeode skips those it cannot find.
    bool ReadMaterials()
    {
        const std::uint32_t count = m_In.GetCount(kMinMaterialBytes);
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i) {
            const NerqUnicodeString name = m_In.GetString();
            KxSharedPtr<KxModelMaterial> material(new KxModelMaterial(name));
            KxPass& pass = material->FirstPass();
            pass.m_Ambient = GetColour();
            pass.m_Diffuse = GetColour();
            pass.m_Specular = GetColour();
            pass.m_Emissive = GetColour();
            pass.m_dShininess = GetDouble();
            const std::uint8_t transparent = m_In.Get<std::uint8_t>();
            pass.m_bTransparent = transparent != 0;
            const std::uint32_t textures = m_In.GetCount(4);
            for (std::uint32_t k = 0; k < textures && m_In.Ok(); ++k)
                pass.m_TextureUnitNames.push_back(m_In.GetString());
            m_Materials[name] = material;
        }
        return m_In.Ok();
    }

    // Vertex data is read before the index packages because every index is checked against the
    // vertex count. Per-vertex arrays must match that count before any index package is read.
    bool ReadSkeletons()
    {
        const std::uint32_t count = m_In.GetCount(kMinSkeletonBytes);
        m_Skeletons.reserve(count);
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i) {
            KxSharedPtr<KxModelSkeleton> skeleton(new KxModelSkeleton(m_In.GetString()));
            skeleton->SetMaterialName(m_In.GetString());
            skeleton->SetMatrix(GetMatrix());
            KxRenderDataPackage& data = skeleton->GetRenderDataPack();
            KxVertexDataPackage& v = data.m_VertexDataPackage;
            v.m_nVertexOptions = m_In.Get<std::uint32_t>();
            if (!GetFloats(v.m_Vertices, v.m_nVertexDimension) || !GetFloats(v.m_Normals, v.m_nNormalDimension) ||
                !m_In.GetArray(v.m_VertexColor) || !m_In.GetArray(v.m_SecondVertexColor))
                return false;
            for (int channel = 0; channel < kTextureChannels; ++channel)
                if (!GetFloats(v.m_TexCoords[channel], v.m_TexCoordDimension[channel]))
                    return false;
            if (const char* misfit = MisfitVertexArray(v))
                return Refuse(std::string("the ") + misfit + " array does not match the vertex count");
            const std::uint32_t packages = m_In.GetCount(kMinIndexPackageBytes);
            data.m_arrIndexPackage.resize(packages);
            for (KxIndexPackage& package : data.m_arrIndexPackage)
                if (!ReadIndexPackage(package, v.GetVertexCount()))
                    return false;
            m_Skeletons.push_back(skeleton);
        }
        return m_In.Ok();
    }

    // An index width of 0 means 16-bit and 1 means 32-bit. For example, 3 indices at width 0 take
    // 6 raw bytes. Each index is copied out with memcpy, so the raw bytes need no alignment.
    bool ReadIndexPackage(KxIndexPackage& package, unsigned int vertexCount)
    {
        const std::uint32_t width = m_In.Get<std::uint32_t>();
        const std::uint32_t kind = m_In.Get<std::uint32_t>();
        if (!m_In.Ok())
            return false;
        if (width > 1)
            return Refuse("an index width is neither 16 nor 32 bits");
        if (kind < PT_POINT_LIST || kind > PT_POLYGON)
            return Refuse("a primitive kind is unknown");
        const size_t size = width ? 4 : 2;
        const std::uint32_t count = m_In.GetCount(size);
        const unsigned char* raw = m_In.GetRaw(size_t(count) * size);
        if (!m_In.Ok())
            return false;
        package.m_enIndexType = width ? IT_32BIT : IT_16BIT;
        package.m_enOperationType = static_cast<KxPrimitiveType>(kind);
        package.m_Indexes.resize(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t index = 0;
            if (width) {
                std::memcpy(&index, raw + 4 * size_t(k), 4);
            } else {
                std::uint16_t narrow = 0;
                std::memcpy(&narrow, raw + 2 * size_t(k), 2);
                index = narrow;
            }
            // Every index must lie below the vertex count, so drawing never reads past the
            // vertices.
            if (index >= vertexCount)
                return Refuse("an index points past the vertices");
            package.m_Indexes[k] = index;
        }
        const std::uint32_t passes = m_In.GetCount(4);
        for (std::uint32_t k = 0; k < passes && m_In.Ok(); ++k)
            package.m_strPassName.push_back(m_In.GetString());
        return m_In.Ok();
    }

    // Geodes are kept as records, not objects: every patch that lists one gets its own new
    // KxModelGeode from MakeGeode.
    bool ReadGeodes()
    {
        const std::uint32_t count = m_In.GetCount(kMinGeodeBytes);
        m_Geodes.reserve(count);
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i) {
            const KxMatrix4d position = GetMatrix();
            std::vector<std::uint32_t> skeletons;
            if (!GetIndexList(skeletons, m_Skeletons.size(), "skeletons"))
                return false;
            m_Geodes.push_back({position, std::move(skeletons)});
        }
        return m_In.Ok();
    }

    // A geode of the tree: its skeletons with the materials and textures they name.
    KxModelGeode* MakeGeode(std::uint32_t index)
    {
        auto geode = new KxModelGeode;
        geode->SetPosition(m_Geodes[index].position);
        KxModelEMapPack& pack = geode->GetEMapPack();
        for (std::uint32_t s : m_Geodes[index].skeletons) {
            const KxSharedPtr<KxModelSkeleton>& skeleton = m_Skeletons[s];
            pack.m_mapSkeleton[skeleton->GetName()] = skeleton;
            auto material = m_Materials.find(skeleton->GetMaterialName());
            if (material == m_Materials.end())
                continue;
            pack.m_mapMaterial[material->first] = material->second;
            for (const NerqUnicodeString& name : material->second->GetTextureNames()) {
                auto texture = m_Textures.find(name);
                if (texture != m_Textures.end())
                    pack.m_mapTexture[name] = texture->second;
            }
        }
        return geode;
    }

    // Patches are created in the node as they are read. Child links are stored as raw indices and
    // resolved in a second pass, because a child may come after its parent in the table.
    bool ReadPatches(KxModelNode& node)
    {
        const std::uint32_t count = m_In.GetCount(kMinPatchBytes);
        m_Children.resize(count);
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i) {
            KxModelPagedPatch* patch = node.CreatePatch();
            m_Patches.push_back(patch);
            patch->SetFileName(m_In.GetString());
            const float distance = m_In.Get<float>();
            if (!std::isfinite(distance))
                return Refuse("a patch distance is not finite");
            patch->SetLODDistance(distance);
            const KxBoundingBox box = GetBox();
            const KxBoundingSphere sphere = GetSphere();
            std::vector<std::uint32_t> geodes;
            if (!GetIndexList(geodes, m_Geodes.size(), "geodes") || !m_In.GetArray(m_Children[i]))
                return false;
            // An empty stored box or an invalid sphere is not set on the patch; CheckVolumes then
            // looks at what the patch reports instead.
            if (!box.IsEmpty())
                patch->SetBoundingBox(box);
            if (sphere.IsValid())
                patch->SetBoudingSphere(sphere);
            for (std::uint32_t g : geodes)
                patch->AddGeode(MakeGeode(g));
        }
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i)
            for (std::uint32_t child : m_Children[i]) {
                // Links are checked against the patch count before any of them is followed;
                // CheckLinks looks for cycles later.
                if (child >= count)
                    return Refuse("a child link points past the patches");
                m_Patches[i]->AddChild(m_Patches[child]);
            }
        return m_In.Ok();
    }

    bool ReadLods(KxModelNode& node)
    {
        const std::uint32_t count = m_In.GetCount(kMinLodBytes);
        for (std::uint32_t i = 0; i < count && m_In.Ok(); ++i) {
            const std::uint32_t mode = m_In.Get<std::uint32_t>();
            const KxBoundingSphere sphere = GetSphere();
            std::vector<std::uint32_t> patches;
            if (!GetIndexList(patches, m_Patches.size(), "patches"))
                return false;
            // Only modes 0 and 1 are accepted before the value is cast to KxRangeMode.
            if (mode > 1)
                return Refuse("a range mode is unknown");
            KxModelPagedLOD* lod = node.AddPagedLOD();
            lod->SetRangeMode(static_cast<KxRangeMode>(mode));
            lod->SetBoudingSphere(sphere);
            for (std::uint32_t p : patches)
                lod->GetPatches().push_back(m_Patches[p]);
        }
        return m_In.Ok();
    }

    bool ReadOwnPatches(KxModelNode& node)
    {
        std::vector<std::uint32_t> patches;
        if (!GetIndexList(patches, m_Patches.size(), "patches"))
            return false;
        // The list is cleared first, so it holds exactly the patches the file lists, in file
        // order.
        std::vector<KxModelPagedPatch*>& own = node.GetDataPatches(-1);
        own.clear();
        for (std::uint32_t p : patches)
            own.push_back(m_Patches[p]);
        return true;
    }

    bool CheckLinks()
    {
        // The links have already been added by ReadPatches, but a cycle refuses the whole file, so
        // no node containing one is ever returned.
        return !HasCycle(m_Children) || Refuse("the child links of the patches form a cycle");
    }

    // A patch without a stored box takes the box of its geodes, moved by their matrices; finite
    // matrices and vertices can still carry it past the doubles. The writer stores every patch's
    // box and sphere and refuses such numbers, so the reader refuses them too.
    bool CheckVolumes()
    {
        const auto finite = [](const KxVector3d& v) {
            return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        };
        for (const KxModelPagedPatch* patch : m_Patches) {
            const KxBoundingBox box = patch->GetBoundingBox();
            const KxBoundingSphere sphere = patch->GetBoudingSphere();
            // An empty box is not checked; the sphere is always checked.
            if ((!box.IsEmpty() && (!finite(box.GetMin()) || !finite(box.GetMax()))) ||
                !finite(sphere.GetCenter()) || !std::isfinite(sphere.GetRadius()))
                return Refuse("a patch's volume is not finite");
        }
        return true;
    }

    struct GeodeRecord {
        KxMatrix4d position;
        std::vector<std::uint32_t> skeletons;
    };

    ByteReader m_In;
    std::string m_strError;
    // Keyed by name, because materials and skeletons refer to textures and materials by name
    // rather than by index.
    std::map<NerqUnicodeString, KxSharedPtr<KxModelTexture>> m_Textures;
    std::map<NerqUnicodeString, KxSharedPtr<KxModelMaterial>> m_Materials;
    std::vector<KxSharedPtr<KxModelSkeleton>> m_Skeletons;
    std::vector<GeodeRecord> m_Geodes;
    // Maps file indices to the patches created in the node; used by child links, LODs and the
    // node's own patch list.
    std::vector<KxModelPagedPatch*> m_Patches;
    std::vector<std::vector<std::uint32_t>> m_Children;
};

// The header is 8 magic bytes, then the version and flags as two u32, the body size and stored
// size as two u64, and the CRC as a u32: 8 + 4 + 4 + 8 + 8 + 4 = 36 bytes. The caller has already
// made sure the input holds at least that many bytes, so size - kHeaderSize cannot wrap.
bool ReadHeader(const unsigned char* data, size_t size, std::vector<unsigned char>& body, std::string& error)
{
    if (!IsModelContainer(data, size)) {
        error = "not a model container (wrong magic number)";
        return false;
    }
    ByteReader header(data + sizeof kMagic, size - sizeof kMagic);
    const std::uint32_t version = header.Get<std::uint32_t>();
    const std::uint32_t flags = header.Get<std::uint32_t>();
    const std::uint64_t bodySize = header.Get<std::uint64_t>();
    const std::uint64_t storedSize = header.Get<std::uint64_t>();
    const std::uint32_t crc = header.Get<std::uint32_t>();
    if (!header.Ok()) {
        error = "the header is cut short";
        return false;
    }
    if (version != kVersion) {
        error = "unsupported container version " + std::to_string(version);
        return false;
    }
    if ((flags & ~kFlagCompressed) != 0) {
        error = "unknown container flags";
        return false;
    }
    // The stored body must fill the rest of the file exactly, with nothing missing and nothing
    // extra.
    if (storedSize != size - kHeaderSize) {
        error = storedSize > size - kHeaderSize ? "the file is cut short" : "bytes follow the stored body";
        return false;
    }
    const unsigned char* stored = data + kHeaderSize;
    // The checksum covers the stored bytes, which are still compressed if the body is, so damage
    // is caught before zlib runs.
    if (crc32(crc32(0, nullptr, 0), stored, static_cast<uInt>(storedSize)) != crc) {
        error = "the stored body is corrupt (checksum mismatch)";
        return false;
    }
    const bool compressed = flags & kFlagCompressed;
    // A compressed body may announce at most 1100 times its stored size plus 1024: 1000 stored
    // bytes allow up to 1,101,024. An uncompressed body must equal its stored size, and no body
    // may reach 2^32 bytes.
    if (bodySize >= kMaxBodySize || (compressed ? bodySize > storedSize * kMaxInflateRatio + 1024 : bodySize != storedSize)) {
        error = "the announced body size is impossible";
        return false;
    }
    if (!compressed) {
        body.assign(stored, stored + storedSize);
        return true;
    }
    body.resize(bodySize);
    uLongf produced = static_cast<uLongf>(bodySize);
    // The inflated size must match the announced size exactly; a shorter result is refused as
    // well.
    if (uncompress(body.data(), &produced, stored, static_cast<uLong>(storedSize)) != Z_OK || produced != bodySize) {
        error = "the stored body does not inflate to its announced size";
        return false;
    }
    return true;
}

} // namespace

// An iterative depth-first search, so a long chain of links cannot exhaust the call stack. Each
// stack entry holds a patch and the index of its next child. Meeting a child that is still open is
// a back edge. For links 0→1 and 1→0: 0 opens, 1 opens, and 1's child 0 is open, so the result is
// true. A self-link 0→0 is found the same way. Every child index must be below children.size().
bool container::HasCycle(const std::vector<std::vector<std::uint32_t>>& children)
{
    enum : char { kNew, kOpen, kDone };
    std::vector<char> state(children.size(), kNew);
    std::vector<std::pair<std::uint32_t, size_t>> stack;
    for (std::uint32_t start = 0; start < children.size(); ++start) {
        if (state[start] != kNew)
            continue;
        stack.push_back({start, 0});
        state[start] = kOpen;
        while (!stack.empty()) {
            auto& [patch, next] = stack.back();
            if (next == children[patch].size()) {
                state[patch] = kDone;
                stack.pop_back();
                continue;
            }
            const std::uint32_t child = children[patch][next++];
            if (state[child] == kOpen)
                return true;
            if (state[child] == kNew) {
                state[child] = kOpen;
                stack.push_back({child, 0});
            }
        }
    }
    return false;
}

const char* container::MisfitVertexArray(const KxVertexDataPackage& v)
{
    const size_t vertices = v.GetVertexCount();
    // An array may be absent or hold one element per vertex. With 4 vertices, 0 or 4 normals fit,
    // but 2 return "normal".
    const auto fits = [vertices](size_t elements) { return elements == 0 || elements == vertices; };
    if (!fits(v.GetNormalCount()))
        return "normal";
    if (!fits(v.m_VertexColor.size()))
        return "colour";
    if (!fits(v.m_SecondVertexColor.size()))
        return "id";
    for (int channel = 0; channel < kTextureChannels; ++channel)
        if (!fits(v.GetTexCoordCount(channel)))
            return "texture coordinate";
    return nullptr;
}

std::unique_ptr<KxModelNode> ReadModelContainer(const unsigned char* data, size_t size, std::string& error)
{
    std::vector<unsigned char> body;
    if (size < kHeaderSize) {
        // Input shorter than the header counts as cut short when it has the magic number or is too
        // short to hold it, and as a wrong file otherwise.
        error = IsModelContainer(data, size) || size < sizeof kMagic ? "the file is cut short"
                                                                      : "not a model container (wrong magic number)";
        return nullptr;
    }
    if (!ReadHeader(data, size, body, error))
        return nullptr;
    // The body vector outlives the temporary Reader, which reads from it without copying.
    return Reader(body.data(), body.size()).Read(error);
}
