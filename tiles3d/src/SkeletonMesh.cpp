// Mesh primitives of one skeleton: every index package becomes a primitive;
// all share one set of merged vertices.
#include <tiles3d/GltfBuild.h>

#include <tiles3d/B3DMThread.h>
#include <tiles3d/ExportPaths.h>
#include <tiles3d/TilesetFrame.h>
#include <tiles3d/VertexMerge.h>

#include <gltf/GLTFAccessor.h>
#include <gltf/GLTFAsset.h>
#include <gltf/GLTFMaterial.h>
#include <gltf/GLTFMesh.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using GLTF::Primitive;
using WebGL = GLTF::Constants::WebGL;

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(b));
}

float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// One source attribute of the merge, as floats or unsigned integers.
struct SourceAttribute
{
    std::string name;
    int components = 3;
    std::vector<float> floats;
    std::vector<uint32_t> uints;

    MergeAttribute View(size_t count) const
    {
        MergeAttribute view;
        view.components = components;
        view.count = count;
        if (uints.empty())
            view.floats = floats.data();
        else
            view.uints = uints.data();
        return view;
    }
};

// A package's indices as a glTF mode, with indices that name no usable vertex
// dropped together with the primitive they belong to. Empty: nothing to draw.
struct PackagePrimitive
{
    Primitive::Mode mode = Primitive::Mode::TRIANGLES;
    std::vector<uint32_t> indices;
};

std::optional<PackagePrimitive> ToPrimitive(const KxIndexPackage& package, const std::vector<bool>& usable)
{
    const std::vector<unsigned int>& in = package.m_Indexes;
    const auto ok = [&](size_t i) { return in[i] < usable.size() && usable[in[i]]; };
    PackagePrimitive out;
    out.indices.reserve(in.size());
    // Lists keep their whole groups of good indices; connected kinds are kept
    // only when every index is good.
    const auto keepGroups = [&](size_t group, std::initializer_list<int> pattern) {
        for (size_t first = 0; first + group <= in.size(); first += group) {
            bool good = true;
            for (size_t k = 0; k < group; ++k)
                good = good && ok(first + k);
            if (good)
                for (int k : pattern)
                    out.indices.push_back(in[first + k]);
        }
    };
    const auto keepAll = [&](Primitive::Mode mode) {
        for (size_t i = 0; i < in.size(); ++i)
            if (!ok(i))
                return false;
        out.mode = mode;
        out.indices.assign(in.begin(), in.end());
        return true;
    };
    switch (package.m_enOperationType) {
    case PT_POINT_LIST:
        out.mode = Primitive::Mode::POINTS;
        keepGroups(1, {0});
        break;
    case PT_LINE_LIST:
        out.mode = Primitive::Mode::LINES;
        keepGroups(2, {0, 1});
        break;
    case PT_TRIANGLE_LIST:
        keepGroups(3, {0, 1, 2});
        break;
    case PT_QUAD_LIST:
        keepGroups(4, {0, 1, 2, 0, 2, 3});
        break;
    case PT_LINE_STRIP:
        keepAll(Primitive::Mode::LINE_STRIP);
        break;
    case PT_LINE_LOOP:
        keepAll(Primitive::Mode::LINE_LOOP);
        break;
    case PT_TRIANGLE_STRIP:
    case PT_QUAD_STRIP: // a quad strip's vertex order draws as a triangle strip
        keepAll(Primitive::Mode::TRIANGLE_STRIP);
        break;
    case PT_TRIANGLE_FAN:
    case PT_POLYGON: // a convex polygon is a fan around its first vertex
        keepAll(Primitive::Mode::TRIANGLE_FAN);
        break;
    default:
        return std::nullopt;
    }
    if (out.indices.empty())
        return std::nullopt;
    return out;
}

// The texture coordinate of channel data (u, v[, w]); w packs a texture tile
// (level, column, row) unless it is one of the "no tile" marks.
std::array<float, 2> TextureCoordinate(const float* uvw, int dimension)
{
    const float u = uvw[0];
    const float v = uvw[1];
    if (dimension < 3)
        return {u, v};
    const float w = uvw[2];
    if (NearlyEqual(w, 0.0f) || NearlyEqual(w, -99999.0f) || NearlyEqual(w, -9999.0f) || w < 0.0f)
        return {u, v};
    float column = 0.0f, row = 0.0f, scale = 1.0f;
    UnpackTextureTile(w, column, row, scale);
    return {u * scale + column * scale, v * scale + row * scale};
}

GLTF::Accessor* MakeAccessor(GLTF::Asset* asset, GLTF::Accessor::Type type, WebGL componentType, const void* data,
                             size_t count, WebGL target)
{
    return asset->create<GLTF::Accessor>(type, componentType, static_cast<const unsigned char*>(data),
                                         static_cast<int>(count), target);
}

} // namespace

bool BuildSkeletonMesh(B3DMThread& worker, COLLADA2GLTF::Writer* writer, const KxSharedPtr<KxModelSkeleton>& skeleton,
                       const COLLADA2GLTF::UniqueId& materialId, int n)
{
    if (!skeleton)
        return false;
    GLTF::Asset* asset = writer->asset;
    const KxRenderDataPackage& pack = skeleton->GetRenderDataPack();
    const KxVertexDataPackage& vertices = pack.m_VertexDataPackage;
    const size_t count = vertices.GetVertexCount();
    if (count == 0 || vertices.m_nVertexDimension == 0)
        return false;

    GLTF::MaterialCommon* material = nullptr;
    const auto effect = writer->effectInstances.find(materialId);
    if (effect != writer->effectInstances.end())
        material = writer->materialEffects[effect->second];
    bool textured = material && material->values.diffuseTexture;

    // Source attributes, in name order; arrays shorter than the vertex count
    // are left out rather than read past their end.
    std::vector<SourceAttribute> sources;
    std::vector<bool> usable(count, true);

    const bool withColours = vertices.GetVertexColorCount() >= count;
    if (withColours)
        sources.push_back({"COLOR_0", 3, {}, {}});
    if (vertices.m_nNormalDimension == 3 && vertices.GetNormalCount() >= count) {
        sources.push_back({"NORMAL", 3, {}, {}});
        sources.back().floats.resize(3 * count);
        std::transform(vertices.m_Normals.begin(), vertices.m_Normals.begin() + 3 * count,
                       sources.back().floats.begin(), Finite);
    }
    sources.push_back({"POSITION", 3, {}, {}});
    {
        std::vector<float>& positions = sources.back().floats;
        positions.reserve(3 * count);
        const size_t d = vertices.m_nVertexDimension;
        for (size_t i = 0; i < count; ++i) {
            for (size_t k = 0; k < 3; ++k) {
                const float value = k < d ? vertices.m_Vertices[i * d + k] : 0.0f;
                usable[i] = usable[i] && std::isfinite(value);
                positions.push_back(value);
            }
        }
    }
    for (int channel = 0; channel < KxVertexDataPackage::TEXTURE_CHANNELS; ++channel) {
        const int dimension = vertices.m_TexCoordDimension[channel];
        if (vertices.m_TexCoords[channel].empty())
            break;
        if ((dimension != 2 && dimension != 3) || vertices.GetTexCoordCount(channel) < count)
            continue;
        sources.push_back({"TEXCOORD_" + std::to_string(channel), 2, {}, {}});
        sources.back().floats.reserve(2 * count);
        for (size_t i = 0; i < count; ++i) {
            const std::array<float, 2> uv = TextureCoordinate(&vertices.m_TexCoords[channel][i * dimension], dimension);
            sources.back().floats.push_back(Finite(uv[0]));
            sources.back().floats.push_back(Finite(uv[1]));
        }
    }
    const bool withTexCoords = std::any_of(sources.begin(), sources.end(),
                                           [](const SourceAttribute& s) { return s.name == "TEXCOORD_0"; });
    if (textured && !withTexCoords) {
        // A texture without coordinates to read it cannot be drawn: this
        // skeleton's material (its own) shows its colour instead.
        RecordExportLog("no texture coordinates for " + skeleton->GetName().ToStd() + "; drawn untextured",
                        __FILE__, __LINE__);
        material->values.diffuseTexture = nullptr;
        textured = false;
        if (!material->values.diffuse)
            material->values.diffuse = GLTF::MaterialCommon::Color{1.0f, 1.0f, 1.0f, 1.0f};
    }
    if (!worker.mTileBatch.IsEmpty()) {
        // _BATCHID is the index of the vertex's id in the tile's batch table.
        sources.push_back({"_BATCHID", 1, {}, {}});
        std::vector<uint32_t>& indices = sources.back().uints;
        indices.reserve(count);
        // Neighbouring vertices mostly share their feature: look up changes only.
        uint32_t lastId = 0, lastIndex = worker.mTileBatch.IndexOf(0);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t id = i < vertices.m_SecondVertexColor.size() ? vertices.m_SecondVertexColor[i] : 0;
            if (id != lastId) {
                lastId = id;
                lastIndex = worker.mTileBatch.IndexOf(id);
            }
            indices.push_back(lastIndex);
        }
    }
    if (withColours) {
        // Name order puts COLOR_0 first.
        SourceAttribute* colours = &sources.front();
        colours->floats.reserve(4 * count);
        bool translucent = false;
        for (size_t i = 0; i < count; ++i) {
            std::array<double, 4> c = DecodePackedColor(vertices.m_VertexColor[i]);
            // Black vertex colours on an untextured material draw white. The
            // material keeps its own colour: the vertex colours multiply it.
            if (!textured && c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0)
                c = {1.0, 1.0, 1.0, 1.0};
            translucent = translucent || c[3] < 1.0;
            colours->floats.insert(colours->floats.end(), {float(c[0]), float(c[1]), float(c[2]), float(c[3])});
        }
        // Alpha is written, and blended, only where some vertex has it
        // (points of a cloud carry their own); otherwise RGB is enough.
        if (translucent) {
            colours->components = 4;
            if (material)
                material->transparent = true;
        } else {
            for (size_t i = 0; i < count; ++i)
                std::copy_n(&colours->floats[4 * i], 3, &colours->floats[3 * i]);
            colours->floats.resize(3 * count);
        }
    }

    // Every index package is one primitive; a kind without a glTF mode is
    // skipped with a log record.
    std::vector<PackagePrimitive> primitives;
    std::vector<uint32_t> allIndices;
    for (const KxIndexPackage& package : pack.m_arrIndexPackage) {
        std::optional<PackagePrimitive> primitive = ToPrimitive(package, usable);
        if (!primitive) {
            if (!package.m_Indexes.empty())
                RecordExportLog("skipped an index package of " + skeleton->GetName().ToStd() + " (kind " +
                                    std::to_string(package.m_enOperationType) + ", or no usable index)",
                                __FILE__, __LINE__);
            continue;
        }
        allIndices.insert(allIndices.end(), primitive->indices.begin(), primitive->indices.end());
        primitives.push_back(std::move(*primitive));
    }
    if (primitives.empty())
        return false;

    std::vector<MergeAttribute> views;
    for (const SourceAttribute& source : sources)
        views.push_back(source.View(count));
    const MergedVertices merged = MergeVertices(views, allIndices);
    const size_t vertexCount = merged.sourceOfVertex.size();

    std::map<std::string, GLTF::Accessor*> attributes;
    for (const SourceAttribute& source : sources) {
        if (source.name == "NORMAL")
            continue; // normals only keep apart vertices; they are not written
        std::vector<float> built;
        built.reserve(vertexCount * source.components);
        const bool texture = source.name.compare(0, 8, "TEXCOORD") == 0;
        const bool position = source.name == "POSITION";
        for (uint32_t s : merged.sourceOfVertex) {
            for (int k = 0; k < source.components; ++k) {
                float value = source.uints.empty() ? source.floats[size_t(s) * source.components + k]
                                                   : static_cast<float>(source.uints[s]);
                if (texture && k == 1)
                    value = 1.0f - value; // glTF's texture origin is the top left
                if (position)
                    value *= writer->assetScale;
                built.push_back(value);
            }
        }
        const auto type = source.components == 1   ? GLTF::Accessor::Type::SCALAR
                          : source.components == 2 ? GLTF::Accessor::Type::VEC2
                          : source.components == 3 ? GLTF::Accessor::Type::VEC3
                                                   : GLTF::Accessor::Type::VEC4;
        attributes[source.name] =
            MakeAccessor(asset, type, WebGL::FLOAT, built.data(), vertexCount, WebGL::ARRAY_BUFFER);
    }

    GLTF::Mesh* mesh = asset->create<GLTF::Mesh>();
    mesh->name = UnicodeToStdString(skeleton->GetName());
    const COLLADA2GLTF::UniqueId meshId{kMeshIdKind, static_cast<unsigned long long>(n)};
    size_t first = 0;
    for (const PackagePrimitive& source : primitives) {
        GLTF::Primitive* primitive = asset->create<GLTF::Primitive>();
        primitive->mode = source.mode;
        primitive->material = material;
        primitive->attributes = attributes;
        const size_t length = source.indices.size();
        if (vertexCount < 65536) {
            const std::vector<uint16_t> narrow(merged.indices.begin() + first, merged.indices.begin() + first + length);
            primitive->indices = MakeAccessor(asset, GLTF::Accessor::Type::SCALAR, WebGL::UNSIGNED_SHORT, narrow.data(),
                                              length, WebGL::ELEMENT_ARRAY_BUFFER);
        } else {
            primitive->indices = MakeAccessor(asset, GLTF::Accessor::Type::SCALAR, WebGL::UNSIGNED_INT,
                                              merged.indices.data() + first, length, WebGL::ELEMENT_ARRAY_BUFFER);
        }
        first += length;
        mesh->primitives.push_back(primitive);
        writer->meshMaterialPrimitiveMapping[meshId][materialId].insert(primitive);
        writer->meshPositionMapping[meshId][primitive] =
            std::vector<unsigned int>(merged.sourceOfVertex.begin(), merged.sourceOfVertex.end());
    }
    writer->meshInstances[meshId] = mesh;
    return true;
}
