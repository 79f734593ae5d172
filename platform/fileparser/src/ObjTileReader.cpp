/*
 * Reads one OBJ tile's text into a model node in two phases. ReadObjTile strips a UTF-8 byte order
 * mark and screens the text for oversized exponents. It then runs tinyobjloader's callback parser
 * over the bytes in place, and the callbacks fill an ObjTileParse with coordinates, materials and
 * one triangle group per material. Each coordinate and face line is read again from the shared
 * stream buffer to check it as written. After the walk, positive face indices are checked against
 * the final counts, and ObjModelBuilder turns each group into a skeleton with its material and
 * texture in one geode on paged level 0; .mtl files and images come through ObjTileFiles.
 */
#include "ObjTileReader.h"

#include "ObjTileText.h"

#include <base/KxColorValue3D.h>
#include <fileparser/KxImageOperator.h>
#include <stream/KxFile.h>

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace {

// One corner of a face: zero-based indices, -1 when the file gives none.
struct ObjCorner {
    int v = -1;
    int vt = -1;
    int vn = -1;
    // Equality over all three fields lets BuildSkeleton give one output vertex to every corner
    // that repeats the same v/vt/vn triple.
    bool operator==(const ObjCorner& o) const { return v == o.v && vt == o.vt && vn == o.vn; }
};

struct ObjCornerHash {
    std::size_t operator()(const ObjCorner& c) const
    {
        // The cast to uint32 turns -1 into a plain bit pattern, so absent fields still hash; keys
        // that mix to the same value are told apart by operator== in the map.
        const std::uint64_t v = static_cast<std::uint32_t>(c.v), vt = static_cast<std::uint32_t>(c.vt),
                            vn = static_cast<std::uint32_t>(c.vn);
        return std::hash<std::uint64_t>()(v << 32 ^ vt << 16 ^ vn);
    }
};

// Triangles drawn with one material, three corners each.
struct ObjGroup {
    // -1 is the group of faces read before any usemtl, which MaterialFor gives a default material.
    int material = -1;
    std::vector<ObjCorner> corners;
};

// The largest positive index a kind of face index reached, and the face that
// named it: faces may name vertices written after them, so the check waits for
// the end of the file.
struct ObjIndexHigh {
    // An index of -1 means no positive index of this kind was seen yet; face holds the 1-based
    // face count when the highest one was read, for the message.
    long long index = -1;
    long long face = 0;
};

// A char buffer read in place as a stream.
class ObjMemoryBuffer : public std::streambuf {
public:
    ObjMemoryBuffer(const char* text, std::size_t size)
    {
        // Only the get area is set; the const_cast is needed because setg takes char*, and Begin
        // and Next let CurrentLine find the line tinyobjloader has just consumed.
        char* begin = const_cast<char*>(text);
        setg(begin, begin, begin + size);
    }

    const char* Begin() const { return eback(); }
    const char* Next() const { return gptr(); }
};

// What the callbacks collect while tinyobjloader walks the file.
struct ObjTileParse {
    ObjTileParse(ObjTileFiles& f, const ObjMemoryBuffer& b) : files(f), buffer(b) {}

    ObjTileFiles& files;
    const ObjMemoryBuffer& buffer;
    std::vector<float> positions;
    std::vector<float> texcoords;
    std::vector<float> normals;
    std::vector<tinyobj::material_t> materials;
    std::vector<ObjGroup> groups;
    // Maps a material index to its position in groups, so faces that share a material append to
    // one group and groups stay in first-use order.
    std::map<int, std::size_t> groupOfMaterial;
    int material = -1;
    // Non-empty after a usemtl that names no loaded material; the next face fails with this name.
    std::string unknownMaterial;
    // Counts every face callback, even after an error, so it is the 1-based number of the current
    // face line.
    long long faces = 0;
    // Indexed by kind as ObjIndex takes it: 0 positions, 1 texture coordinates, 2 normals.
    ObjIndexHigh high[3];
    std::vector<ObjCornerText> lineCorners;  // the corners of the face line being read
    std::string error;

    void Fail(const std::string& reason)
    {
        // Only the first reason is kept, because tinyobjloader keeps calling back after a failure
        // and later callbacks must not overwrite it.
        if (error.empty())
            error = reason;
    }
};

std::string FaceText(long long face)
{
    return "face " + std::to_string(face);
}

void AddFinite(ObjTileParse& parse, std::vector<float>& to, std::initializer_list<tinyobj::real_t> values,
               const char* kind)
{
    // Values pushed before a non-finite one stay, but the recorded error makes ReadObjTile fail
    // regardless.
    for (tinyobj::real_t value : values) {
        if (!std::isfinite(value)) {
            parse.Fail(std::string("a ") + kind + " holds a number that is not finite");
            return;
        }
        to.push_back(value);
    }
}

// The line tinyobjloader has just handed to a callback, as written and up to
// a NUL byte, as tinyobjloader sees it. Its reader stands just past the line's
// end ("\n", "\r\n" or "\r", or the end of the text) and reads no further
// before the callback.
std::pair<const char*, const char*> CurrentLine(const ObjTileParse& parse)
{
    const char* first = parse.buffer.Begin();
    const char* end = parse.buffer.Next();
    // Backs off the terminator: both steps apply for "\r\n" and one for a lone "\n" or "\r". For
    // "v 1 2 3\r\nf 1 2 3" with the reader just past '\n', end lands after '3' and begin walks
    // back to 'v'.
    if (end > first && end[-1] == '\n')
        --end;
    if (end > first && end[-1] == '\r')
        --end;
    const char* begin = end;
    while (begin > first && begin[-1] != '\n' && begin[-1] != '\r')
        --begin;
    return {begin, std::find(begin, end, '\0')};
}

// False, failing the parse, when the numbers of the current coordinate line
// are not as many or not as well formed as the line's kind needs.
bool CheckCoordinates(ObjTileParse& parse, int needed, int used, const char* kind, std::size_t number)
{
    // Once a parse has failed, lines are no longer checked, so the first error is the one
    // reported.
    if (!parse.error.empty())
        return false;
    const auto [begin, end] = CurrentLine(parse);
    std::string reason;
    if (CheckObjCoordinates(begin, end, needed, used, reason))
        return true;
    parse.Fail(std::string(kind) + " " + std::to_string(number) + " " + reason);
    return false;
}

void OnVertex(void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z, tinyobj::real_t)
{
    auto& parse = *static_cast<ObjTileParse*>(user);
    // The element number is the count so far plus one, the 1-based number of the line being
    // checked; exactly three numbers are checked, and any w after them is not.
    if (CheckCoordinates(parse, 3, 3, "vertex", parse.positions.size() / 3 + 1))
        AddFinite(parse, parse.positions, {x, y, z}, "vertex");
}

void OnNormal(void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z)
{
    auto& parse = *static_cast<ObjTileParse*>(user);
    if (CheckCoordinates(parse, 3, 3, "normal", parse.normals.size() / 3 + 1))
        AddFinite(parse, parse.normals, {x, y, z}, "normal");
}

// A texture coordinate may leave out v, which is then 0.
void OnTexcoord(void* user, tinyobj::real_t u, tinyobj::real_t v, tinyobj::real_t)
{
    auto& parse = *static_cast<ObjTileParse*>(user);
    // u must be present and well formed; v is checked only when written, and a third number is not
    // checked.
    if (CheckCoordinates(parse, 1, 2, "texture coordinate", parse.texcoords.size() / 2 + 1))
        AddFinite(parse, parse.texcoords, {u, v}, "texture coordinate");
}

// An index as written (1-based, negative counting back from the last one
// written so far, 0 for none) as a zero-based one; false for a negative index
// reaching before the first element.
bool ObjIndex(long long raw, std::size_t written, int kind, ObjTileParse& parse, int& index)
{
    // A positive index may name an element written later, so only the highest one is recorded here
    // and checked after the file ends.
    if (raw > 0) {
        index = static_cast<int>(raw - 1);
        if (index > parse.high[kind].index)
            parse.high[kind] = {index, parse.faces};
        return true;
    }
    if (raw == 0) {
        index = -1;
        return true;
    }
    // Counts back from the elements written so far: with 5 vertices, -1 gives 4, -5 gives 0 and -6
    // fails. Such an index never exceeds the last written one, so it needs no later check.
    const long long back = static_cast<long long>(written) + raw;
    if (back < 0)
        return false;
    index = static_cast<int>(back);
    return true;
}

// tinyobjloader's own reading of the corners is not used: it misreads some
// (see ObjTileText.h), so the face's line is read again as written.
void OnFace(void* user, tinyobj::index_t*, int)
{
    auto& parse = *static_cast<ObjTileParse*>(user);
    // Counted before the error check so the face numbers in messages match the face lines of the
    // file.
    ++parse.faces;
    if (!parse.error.empty())
        return;
    // A usemtl naming an unknown material fails only when a face follows it.
    if (!parse.unknownMaterial.empty())
        return parse.Fail(FaceText(parse.faces) + " uses the material \"" + parse.unknownMaterial +
                          "\", which no .mtl of the tile defines");
    const auto [begin, end] = CurrentLine(parse);
    std::string reason;
    if (!ReadObjFaceCorners(begin, end, parse.lineCorners, reason))
        return parse.Fail(FaceText(parse.faces) + " " + reason);
    const std::size_t count = parse.lineCorners.size();
    if (count < 3)
        return parse.Fail(FaceText(parse.faces) + " has " + std::to_string(count) +
                          (count == 1 ? " corner" : " corners") + "; a face needs three");
    std::vector<ObjCorner> corners(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ObjCornerText& raw = parse.lineCorners[i];
        ObjCorner& corner = corners[i];
        // Each field is resolved against the counts written so far, with kinds 0, 1 and 2 matching
        // high.
        if (!ObjIndex(raw.v, parse.positions.size() / 3, 0, parse, corner.v) ||
            !ObjIndex(raw.vt, parse.texcoords.size() / 2, 1, parse, corner.vt) ||
            !ObjIndex(raw.vn, parse.normals.size() / 3, 2, parse, corner.vn))
            return parse.Fail(FaceText(parse.faces) + " has an index counting back past the first one written");
    }
    auto found = parse.groupOfMaterial.find(parse.material);
    if (found == parse.groupOfMaterial.end()) {
        // The first face with a material makes its group; group order then follows first use, and
        // skeleton numbering follows that order.
        found = parse.groupOfMaterial.emplace(parse.material, parse.groups.size()).first;
        parse.groups.push_back(ObjGroup{parse.material, {}});
    }
    // Polygons become a fan of triangles around their first corner.
    std::vector<ObjCorner>& out = parse.groups[found->second].corners;
    // A quad a b c d becomes (a, b, c) and (a, c, d); n corners give n - 2 triangles, all facing
    // as the polygon was written.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        out.insert(out.end(), {corners[0], corners[i], corners[i + 1]});
}

void OnUseMaterial(void* user, const char* name, int material)
{
    auto& parse = *static_cast<ObjTileParse*>(user);
    parse.material = material;
    // A negative index means the name matched no loaded material; the name is kept for the
    // message, and "(no name)" keeps the flag non-empty when the name is empty. A later usemtl
    // with a known name clears it.
    parse.unknownMaterial = material < 0 ? std::string(name) : std::string();
    if (material < 0 && parse.unknownMaterial.empty())
        parse.unknownMaterial = "(no name)";
}

void OnMaterials(void* user, const tinyobj::material_t* materials, int count)
{
    auto& parse = *static_cast<ObjTileParse*>(user);
    // Copies the whole list; usemtl indices refer into it and MaterialFor reads it by those
    // indices.
    parse.materials.assign(materials, materials + count);
}

// The .mtl files a tile names, read through the tile's files.
class ObjMaterialReader : public tinyobj::MaterialReader {
public:
    explicit ObjMaterialReader(ObjTileParse& parse) : m_Parse(parse) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warning, std::string* error) override
    {
        std::vector<unsigned char> bytes;
        std::string reason;
        // An unreadable .mtl fails the whole parse through Fail, not only tinyobjloader's own
        // error string.
        if (!m_Parse.files.Read(name, bytes, reason)) {
            m_Parse.Fail("the material file " + reason);
            return false;
        }
        // The mark is cut because LoadMtl reads the text from a string stream and would see it as
        // part of the first keyword.
        const std::size_t mark = ObjByteOrderMarkLength(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::istringstream stream(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(mark), bytes.end()));
        // LoadMtl's own warnings and errors go into the strings tinyobjloader passed in, which
        // ReadObjTile does not inspect.
        tinyobj::LoadMtl(names, materials, &stream, warning, error);
        return true;
    }

private:
    ObjTileParse& m_Parse;
};

// Area-weighted normals of the faces around each position, for corners the
// file gives no normal.
std::vector<float> SmoothNormals(const ObjTileParse& parse)
{
    // Indexed like positions, three floats per position. The cross product's length is twice the
    // triangle's area, so larger triangles weigh more in the sum.
    std::vector<float> normals(parse.positions.size(), 0.0f);
    for (const ObjGroup& group : parse.groups)
        for (std::size_t t = 0; t + 2 < group.corners.size(); t += 3) {
            const float* p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = &parse.positions[std::size_t(group.corners[t + k].v) * 3];
            const float a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const float b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    normals[std::size_t(group.corners[t + k].v) * 3 + c] += n[c];
        }
    for (std::size_t i = 0; i < normals.size(); i += 3) {
        const float length = std::sqrt(normals[i] * normals[i] + normals[i + 1] * normals[i + 1] +
                                       normals[i + 2] * normals[i + 2]);
        // A position used by no triangle, only by degenerate ones, or whose sum overflowed gets
        // the normal (0, 0, 1).
        if (length > 0.0f && std::isfinite(length)) {
            for (int c = 0; c < 3; ++c)
                normals[i + c] /= length;
        } else {
            normals[i] = normals[i + 1] = 0.0f;
            normals[i + 2] = 1.0f;
        }
    }
    return normals;
}

bool IsFinite(const tinyobj::material_t& m)
{
    // Checks every number MaterialFor copies into the pass.
    for (const tinyobj::real_t* rgb : {m.ambient, m.diffuse, m.specular, m.emission})
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(rgb[c]))
                return false;
    return std::isfinite(m.shininess) && std::isfinite(m.dissolve);
}

class ObjModelBuilder {
public:
    ObjModelBuilder(const ObjTileParse& parse, const std::string& fileName, KxModelNode& node)
        : m_Parse(parse), m_strFileName(fileName), m_Node(node)
    {
    }

    bool Build(std::string& error)
    {
        // Smooth normals are computed only when some corner lacks a normal of its own.
        bool needNormals = false;
        for (const ObjGroup& group : m_Parse.groups)
            for (const ObjCorner& corner : group.corners)
                needNormals = needNormals || corner.vn < 0;
        if (needNormals)
            m_Smooth = SmoothNormals(m_Parse);

        auto geode = std::make_unique<KxModelGeode>();
        KxModelEMapPack& pack = geode->GetEMapPack();
        // A failing material returns before the patch is added, so node changes only when every
        // group succeeds; the unique_ptr then frees the geode.
        for (const ObjGroup& group : m_Parse.groups) {
            KxSharedPtr<KxModelMaterial> material = MaterialFor(group.material, pack, error);
            if (!material)
                return false;
            pack.AddSkeleton(BuildSkeleton(group, material->GetName()));
        }
        // The geode is handed to the patch only after all its skeletons are built.
        KxModelPagedPatch* patch = m_Node.AddPagedLOD()->CreatePagedPatch(0.0f);
        patch->SetFileName(NerqUnicodeString().FromStd(m_strFileName));
        patch->AddGeode(geode.release());
        return true;
    }

private:
    // Entity names sort in the order the entities were made.
    NerqUnicodeString Numbered(const char* kind, std::size_t number) const
    {
        char digits[16];
        // Pads to six digits: for fileName "a.obj", kind "_s" and number 7 the name is
        // "a.obj_s000007".
        std::snprintf(digits, sizeof digits, "%06zu", number);
        return NerqUnicodeString().FromStd(m_strFileName + kind + digits);
    }

    KxModelSkeleton* BuildSkeleton(const ObjGroup& group, const NerqUnicodeString& materialName)
    {
        auto skeleton = std::make_unique<KxModelSkeleton>(Numbered("_s", m_nSkeletons++));
        skeleton->SetMaterialName(materialName);
        KxRenderDataPackage& data = skeleton->GetRenderDataPack();
        KxVertexDataPackage& v = data.m_VertexDataPackage;
        // Texture coordinates are carried only when some corner of the group has one; corners
        // without one then get (0, 0) so the arrays stay aligned with the vertices.
        const bool textured = std::any_of(group.corners.begin(), group.corners.end(),
                                          [](const ObjCorner& c) { return c.vt >= 0; });
        v.m_nVertexOptions = VO_POSITION | VO_NORMAL | (textured ? VO_TEXTURE_COORD : 0u);
        KxIndexPackage indices;
        indices.m_enOperationType = PT_TRIANGLE_LIST;
        indices.m_Indexes.reserve(group.corners.size());
        // Maps each distinct corner to its output vertex, numbered by first appearance: corners
        // with v 1, 2, 1 and no vt or vn give indices 0, 1, 0.
        std::unordered_map<ObjCorner, unsigned, ObjCornerHash> made;
        for (const ObjCorner& corner : group.corners) {
            auto [at, added] = made.emplace(corner, static_cast<unsigned>(made.size()));
            indices.m_Indexes.push_back(at->second);
            if (!added)
                continue;
            const float* p = &m_Parse.positions[std::size_t(corner.v) * 3];
            v.m_Vertices.insert(v.m_Vertices.end(), p, p + 3);
            // The file's normal when the corner names one, else the smoothed normal of its
            // position.
            const float* n = corner.vn >= 0 ? &m_Parse.normals[std::size_t(corner.vn) * 3]
                                            : &m_Smooth[std::size_t(corner.v) * 3];
            v.m_Normals.insert(v.m_Normals.end(), n, n + 3);
            if (textured) {
                if (corner.vt >= 0)
                    v.m_TexCoords[0].insert(v.m_TexCoords[0].end(), &m_Parse.texcoords[std::size_t(corner.vt) * 2],
                                            &m_Parse.texcoords[std::size_t(corner.vt) * 2] + 2);
                else
                    v.m_TexCoords[0].insert(v.m_TexCoords[0].end(), {0.0f, 0.0f});
            }
        }
        indices.FitIndexType();
        // The pass name is the material's name, which ties these indices to the material set on
        // the skeleton.
        indices.m_strPassName.push_back(materialName);
        data.m_arrIndexPackage.push_back(std::move(indices));
        return skeleton.release();
    }

    // The material made for a material of the file (-1: faces before any
    // "usemtl"), made once and entered into the pack with its texture.
    KxSharedPtr<KxModelMaterial> MaterialFor(int index, KxModelEMapPack& pack, std::string& error)
    {
        auto* source = index >= 0 ? &m_Parse.materials[std::size_t(index)] : nullptr;
        // Each call makes and numbers a new material, once per group, and it enters the pack
        // before its checks; on failure Build returns false and the pack goes with the geode.
        auto* material = new KxModelMaterial(Numbered("_m", m_nMaterials++));
        KxSharedPtr<KxModelMaterial> shared = pack.AddMaterial(material);
        // Faces before any usemtl keep this default and nothing more.
        material->MakeDefault();
        if (!source)
            return shared;
        if (!IsFinite(*source)) {
            error = "the material \"" + source->name + "\" holds a number that is not finite";
            return KxSharedPtr<KxModelMaterial>();
        }
        KxPass& pass = material->FirstPass();
        // The scene-graph library's OBJ reader made these of a material: the
        // dissolve is the alpha of every colour, Ns (0 to 1000) maps onto 0 to 128.
        const double alpha = source->dissolve;
        auto colour = [alpha](const tinyobj::real_t* rgb) { return KxColorValue3D(rgb[0], rgb[1], rgb[2], alpha); };
        pass.m_Ambient = colour(source->ambient);
        pass.m_Diffuse = colour(source->diffuse);
        pass.m_Specular = colour(source->specular);
        pass.m_Emissive = colour(source->emission);
        // Ns 500 gives a shininess of 64, and Ns 1000 gives 128.
        pass.m_dShininess = source->shininess / 1000.0 * 128.0;
        // Transparent when the dissolve is below 1; a texture format with alpha also makes it
        // transparent below.
        pass.m_bTransparent = alpha < 1.0;
        if (source->diffuse_texname.empty())
            return shared;
        // The error TextureFor gives is prefixed with the material so the message names both.
        KxSharedPtr<KxModelTexture> texture = TextureFor(source->diffuse_texname, error);
        if (!texture) {
            error = "the texture of the material \"" + source->name + "\" " + error;
            return KxSharedPtr<KxModelMaterial>();
        }
        if (KxTextureData::HasAlpha(texture->GetTextureData()->m_enFormat))
            pass.m_bTransparent = true;
        material->SetTextureName({texture->GetName()});
        pack.AddTexture(texture);
        return shared;
    }

    // The texture of an image file the tile names, made once per name; a PNG
    // or JPEG file is kept as it is.
    KxSharedPtr<KxModelTexture> TextureFor(const std::string& name, std::string& error)
    {
        // Cached by the name as written, so materials naming the same image share one texture, and
        // texture numbers follow the cache's size.
        auto found = m_Textures.find(name);
        if (found != m_Textures.end())
            return found->second;
        std::vector<unsigned char> bytes;
        if (!m_Parse.files.Read(name, bytes, error))
            return KxSharedPtr<KxModelTexture>();
        auto data = std::make_unique<KxTextureData>();
        std::string refusal;
        // The image is first offered to MakeEncodedTexture; only when it declines without a
        // refusal is a decode tried. Any refusal text fails the texture at the check below.
        if (!KxImageOperator::MakeEncodedTexture(std::move(bytes), *data, &refusal) && refusal.empty() &&
            !KxImageOperator::DecodeImageFile(bytes.data(), bytes.size(), *data)) {
            error = "\"" + name + "\" is no image the program can read";
            return KxSharedPtr<KxModelTexture>();
        }
        if (!refusal.empty()) {
            error = "\"" + name + "\": " + refusal;
            return KxSharedPtr<KxModelTexture>();
        }
        KxSharedPtr<KxModelTexture> texture(new KxModelTexture(Numbered("_t", m_Textures.size()), data.release()));
        texture->UpdateTextureTier();
        m_Textures[name] = texture;
        return texture;
    }

    const ObjTileParse& m_Parse;
    const std::string& m_strFileName;
    KxModelNode& m_Node;
    std::vector<float> m_Smooth;
    std::size_t m_nSkeletons = 0;
    std::size_t m_nMaterials = 0;
    std::map<std::string, KxSharedPtr<KxModelTexture>> m_Textures;
};

} // namespace

std::string ResolveObjTileName(const std::string& tileFolder, const std::string& root, std::string name)
{
    namespace fs = std::filesystem;
    // Backslashes become slashes before path parsing, so names written with Windows separators
    // resolve on any system.
    std::replace(name.begin(), name.end(), '\\', '/');
    // An empty or NUL-holding name gives an empty result, which Read reports as lying outside the
    // folder.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::string();
    const fs::path written = fs::u8path(name);
    // lexically_normal folds ".." without touching the disk; an absolute name is kept as it is but
    // must still lie under root.
    const fs::path full = (written.is_absolute() ? written : fs::u8path(tileFolder) / written).lexically_normal();
    fs::path base = fs::u8path(root).lexically_normal();
    // A root ending in a separator has an empty filename, so its parent path is taken to compare
    // folders.
    if (!base.has_filename())
        base = base.parent_path();
    const fs::path inside = full.lexically_relative(base);
    // Empty means no relative path exists, ".." means full leaves root, "." means full is root
    // itself. With root "/set", tileFolder "/set/t1" and name "../../x", full is "/x" and the
    // relative path "../x" is refused.
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".")
        return std::string();
    return full.u8string();
}

ObjTileFolderFiles::ObjTileFolderFiles(const std::string& tilePath, const std::string& setFolder)
{
    namespace fs = std::filesystem;
    // For "/data/set/t1/a.obj" the folder is "/data/set/t1".
    const fs::path folder = fs::absolute(fs::u8path(tilePath)).lexically_normal().parent_path();
    m_strFolder = folder.u8string();
    // Without a set folder the root is the folder above the tile's, "/data/set" in the example, or
    // the tile's own folder when it has no parent.
    if (!setFolder.empty())
        m_strRoot = fs::absolute(fs::u8path(setFolder)).lexically_normal().u8string();
    else
        m_strRoot = (folder.has_parent_path() ? folder.parent_path() : folder).u8string();
}

bool ObjTileFolderFiles::Read(const std::string& name, std::vector<unsigned char>& bytes, std::string& error)
{
    // The name is folded as Windows writers mean it ("tex/../a.jpg" is a.jpg
    // even without a folder tex); the folded path is opened, and where it
    // leads after symbolic links must lie inside the set too.
    const std::string path = ResolveObjTileName(m_strFolder, m_strRoot, name);
    const NerqUnicodeString opened = NerqUnicodeString().FromStd(path);
    NerqUnicodeString resolved;
    if (path.empty() || !KxFile::ResolveInFolder(NerqUnicodeString().FromStd(m_strRoot), opened, resolved)) {
        error = "\"" + name + "\" lies outside the tile set's folder " + m_strRoot;
        return false;
    }
    // A named pipe would block the read until some writer came; a device or a
    // folder is no file of the tile.
    if (!KxFile::IsRegularFile(opened)) {
        error = path + (KxFile::IsExist(opened) ? " is no regular file" : " cannot be read");
        return false;
    }
    std::ifstream file(std::filesystem::u8path(opened.ToStd()), std::ios::binary);
    if (!file.is_open()) {
        error = path + " cannot be read";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = path + " cannot be read";
        return false;
    }
    return true;
}

bool ReadObjTile(const char* text, std::size_t size, const std::string& fileName, ObjTileFiles& files,
                 KxModelNode& node, std::string& error)
{
    // The mark is dropped so the first keyword parses.
    const std::size_t mark = ObjByteOrderMarkLength(text, size);
    text += mark;
    size -= mark;
    // Screens the whole text before tinyobjloader converts any number, so a tile with such an
    // exponent is refused without being parsed.
    if (HasObjOverlongExponent(text, size)) {
        error = "a number has an exponent past any coordinate";
        return false;
    }
    // The same buffer backs the stream tinyobjloader reads and the position CurrentLine reads,
    // which is how callbacks see their line.
    ObjMemoryBuffer buffer(text, size);
    ObjTileParse parse(files, buffer);
    tinyobj::callback_t callbacks;
    callbacks.vertex_cb = OnVertex;
    callbacks.normal_cb = OnNormal;
    callbacks.texcoord_cb = OnTexcoord;
    callbacks.index_cb = OnFace;
    callbacks.usemtl_cb = OnUseMaterial;
    callbacks.mtllib_cb = OnMaterials;
    std::istream stream(&buffer);
    ObjMaterialReader materials(parse);
    std::string warning, failure;
    // The outcome is judged from parse alone; the return value, warning and failure are not
    // consulted.
    tinyobj::LoadObjWithCallback(stream, callbacks, &parse, &materials, &warning, &failure);

    // For a tile of 8 vertices where face 3 names vertex 9, high[0] holds index 8, and the message
    // reads "face 3 names vertex 9, but the tile has 8".
    const std::size_t counts[3] = {parse.positions.size() / 3, parse.texcoords.size() / 2, parse.normals.size() / 3};
    const char* kinds[3] = {"vertex", "texture coordinate", "normal"};
    for (int kind = 0; kind < 3 && parse.error.empty(); ++kind)
        if (parse.high[kind].index >= 0 && static_cast<std::size_t>(parse.high[kind].index) >= counts[kind])
            parse.Fail(FaceText(parse.high[kind].face) + " names " + kinds[kind] + " " +
                       std::to_string(parse.high[kind].index + 1) + ", but the tile has " +
                       std::to_string(counts[kind]));
    // Groups stay empty only when no face was accepted.
    if (parse.error.empty() && parse.groups.empty())
        parse.Fail("the tile holds no faces");
    if (!parse.error.empty()) {
        error = parse.error;
        return false;
    }
    // The model is built only from a parse with no error.
    return ObjModelBuilder(parse, fileName, node).Build(error);
}
