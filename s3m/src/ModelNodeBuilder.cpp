// Model geometry from the glTF tables: one patch per b3dm, one geode per
// mesh placement, one skeleton per primitive.
#include <s3m/S3MBTool.h>
#include <s3m/TriangleExpansion.h>

#include "GLTFDecoding.h"

#include <base/NerqColor.h>
#include <model/KxModelNode.h>
#include <stream/KxFile.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

KxPrimitiveType PrimitiveKind(std::int32_t mode)
{
    switch (mode) {
    case 0: return PT_POINT_LIST;
    case 1: return PT_LINE_LIST;
    case 2: return PT_LINE_LOOP;
    case 3: return PT_LINE_STRIP;
    case 5: return PT_TRIANGLE_STRIP;
    case 6: return PT_TRIANGLE_FAN;
    default: return PT_TRIANGLE_LIST;
    }
}

unsigned char ColorByte(float value)
{
    // Out-of-range values are clamped, never wrapped round.
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

KxColorValue3D Colour(const float (&c)[4])
{
    return KxColorValue3D(c[0], c[1], c[2], c[3]);
}

NerqUnicodeString Numbered(const NerqUnicodeString& prefix, const char* kind, int number)
{
    NerqUnicodeString name = prefix;
    name += NerqUnicodeString(kind);
    name += NerqUnicodeString().FromStd(std::to_string(number));
    return name;
}

template <class Road>
struct GeometryBuild
{
    S3MBTool& tool;
    GLTF::ByteSpan body;
    const GLTFContent& content;
    bool toLocalFrame;
    NerqUnicodeString prefix;  // names of this patch's entities start with it
    GLTF::ReadReport& report;
    TextureCache<Road> cache;
    int skeletons = 0;

    // An optional attribute of `components` numbers per vertex; empty when
    // it is missing, unreadable or not one per vertex.
    std::vector<float> Attribute(const typename Road::Key& key, const char* what, std::initializer_list<int> shapes,
                                 std::size_t vertexCount, int& components)
    {
        std::vector<float> values;
        if (Road::None(key) || !DecodeAccessor<Road>(tool, body, key, components, values, report))
            return {};
        if (std::find(shapes.begin(), shapes.end(), components) == shapes.end() ||
            values.size() != vertexCount * std::size_t(components)) {
            report.warning(std::string(what) + " accessor " + Road::Label(key) +
                           " does not give one value per vertex; left out");
            return {};
        }
        return values;
    }

    void AddPrimitive(const GLTFPrimitiveInfo& primitive, const KxMatrix4d& matrix, const std::string& meshLabel,
                      KxModelEMapPack& pack)
    {
        int components = 0;
        std::vector<float> positions;
        if (!DecodeAccessor<Road>(tool, body, Road::Position(primitive), components, positions, report) ||
            components != 3) {
            report.warning(meshLabel + " has a primitive without readable VEC3 positions; left out");
            return;
        }
        const std::size_t vertexCount = positions.size() / 3;
        auto vertices = std::make_unique<KxVertexDataPackage>();
        auto indices = std::make_unique<KxIndexPackage>();
        vertices->m_Vertices = std::move(positions);
        int normalComponents = 0, colorComponents = 0, uvComponents = 0;
        vertices->m_Normals = Attribute(Road::Normal(primitive), "NORMAL", {3}, vertexCount, normalComponents);
        const std::vector<float> colors = Attribute(Road::Color(primitive), "COLOR_0", {3, 4}, vertexCount, colorComponents);
        for (std::size_t v = 0; v < colors.size() / std::max(colorComponents, 1); ++v) {
            const float* c = &colors[v * colorComponents];
            vertices->m_VertexColor.push_back(NERQRGBA(ColorByte(c[0]), ColorByte(c[1]), ColorByte(c[2]),
                                                       colorComponents == 4 ? ColorByte(c[3]) : 255));
        }
        vertices->m_TexCoords[0] = Attribute(Road::Texcoord(primitive), "TEXCOORD_0", {2}, vertexCount, uvComponents);
        if (toLocalFrame)
            tool.TransformVerticesToLocalFrame(*vertices, matrix, content);

        indices->m_enOperationType = PrimitiveKind(primitive.mode);
        if (Road::None(Road::Indices(primitive))) {
            for (std::size_t i = 0; i < vertexCount; ++i)
                indices->m_Indexes.push_back(static_cast<unsigned int>(i));
        } else if (!DecodeIndices<Road>(tool, body, Road::Indices(primitive), indices->m_Indexes, report)) {
            report.warning(meshLabel + " has a primitive with unreadable indices; left out");
            return;
        }
        const TriangleExpansion expansion = ExpandIndexedTriangles(*vertices, *indices);
        if (expansion.dropped > 0)
            report.warning(meshLabel + ": " + std::to_string(expansion.dropped) +
                           " triangles name vertices that do not exist; left out");
        if (expansion.badIndices) {
            report.warning(meshLabel + " has points or lines that name vertices that do not exist; left out");
            return;
        }
        if (indices->m_Indexes.empty())
            return;
        if (expansion.triangles == 0)
            indices->FitIndexType();

        const int number = skeletons++;
        NerqUnicodeString texturePrefix = prefix;
        texturePrefix += NerqUnicodeString("t");
        const KxSharedPtr<KxModelTexture> texture =
            BuildTexture<Road>(tool, body, Road::Material(primitive), texturePrefix, cache, report);
        // An untextured material keeps its base colour, which also tints a
        // textured one; a material whose image does not decode falls back to
        // the default material.
        const GLTFMaterialInfo* source = Road::None(Road::Material(primitive))
                                             ? nullptr
                                             : Find(Road::Materials(tool), Road::Material(primitive));
        const bool coloured = texture || (source != nullptr && Road::None(Road::TextureOf(*source)));
        auto* material =
            new KxModelMaterial(coloured ? Numbered(prefix, "m", number) : NerqUnicodeString("matdefault"));
        material->MakeDefault();
        if (texture)
            material->SetTextureName({texture->GetName()});
        if (coloured && source != nullptr) {
            KxPass& pass = material->FirstPass();
            pass.m_Diffuse = Colour(source->baseColor);
            pass.m_Ambient = Colour(source->ambient);
            pass.m_Specular = Colour(source->specular);
            pass.m_Emissive = Colour(source->emission);
            pass.m_bTransparent = source->blend;
        }
        indices->m_strPassName.push_back(material->GetName());
        auto* skeleton = new KxModelSkeleton(Numbered(prefix, "s", number));
        skeleton->SetMaterialName(material->GetName());
        skeleton->SetExactDataTag(0);
        skeleton->SetDataPackRef(vertices.release(), indices.release());
        pack.AddSkeleton(skeleton);
        pack.AddMaterial(material);
        pack.AddTexture(texture);
    }
};

} // namespace

template <class Road>
bool BuildModel(S3MBTool& tool, GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node, bool toLocalFrame,
                GLTF::ReadReport& report)
{
    KxModelPagedLOD* level = node.GetPagedLOD(0);
    if (level == nullptr)
        level = node.AddPagedLOD();
    // Entity names: the b3dm's title and the patch's place in the level, so
    // that the same input always gives the same names and no two patches of
    // a node share one.
    NerqUnicodeString prefix = KxFile::GetTitle(content.tilePath);
    prefix += NerqUnicodeString().FromStd("_" + std::to_string(level->GetPagedPatchCount()) + "_");

    GeometryBuild<Road> build{tool, body, content, toLocalFrame, prefix, report, {}, 0};
    // Outside the local frame the content stays in the frame of the
    // tileset's root, as points do: the geode carries the node matrix, the
    // up turn, the RTC centre and the transforms of the tiles below the root.
    const KxMatrix4d belowRoot = toLocalFrame ? KxMatrix4d() : tool.BelowRoot(content.tileMatrix);
    std::vector<std::unique_ptr<KxModelGeode>> geodes;
    std::size_t primitives = 0;
    for (const auto& group : Road::Groups(tool)) {
        for (const GLTFMeshPlacement& placement : group.second) {
            const std::string meshLabel = "mesh " + Road::Label(Road::MeshOf(placement));
            const auto mesh = Road::Meshes(tool).find(Road::MeshOf(placement));
            if (mesh == Road::Meshes(tool).end()) {
                report.warning(meshLabel + " does not exist; left out");
                continue;
            }
            KxModelEMapPack pack;
            for (const GLTFPrimitiveInfo& primitive : mesh->second.primitives)
                build.AddPrimitive(primitive, placement.matrix, meshLabel, pack);
            primitives += mesh->second.primitives.size();
            geodes.push_back(std::make_unique<KxModelGeode>());
            geodes.back()->MakeFrom(pack);
            geodes.back()->SetPosition(
                toLocalFrame ? KxMatrix4d() : tool.PlaceContent(placement.matrix, content.rtcCenter, belowRoot));
            pack.Clear();
        }
    }
    // An asset without any mesh, read without an error, is a valid empty
    // content (writers make one for a tile that holds nothing): it adds no
    // patch, and its tile is still written. An asset whose meshes give no
    // geometry, or are not shown, fails and says why.
    if (Road::Meshes(tool).empty() && report.ok())
        return true;
    if (build.skeletons == 0) {
        report.error(primitives == 0 ? std::string("its scene shows no primitive that can be read; nothing to convert")
                                     : "none of its " + std::to_string(primitives) +
                                           " primitives can be read; nothing to convert");
        return false;
    }
    KxModelPagedPatch* patch = level->CreatePagedPatch(0.0f);
    patch->SetFileName(content.patchName);
    for (std::unique_ptr<KxModelGeode>& geode : geodes)
        patch->AddGeode(geode.release());

    const KxBoundingSphere sphere(patch->ComputeBoudingBox());
    const std::uint32_t tileLevel = tool.mCurrentTile != nullptr ? tool.mCurrentTile->level : 0;
    float distance = 0.0f;
    if (tool.mDistanceSwitchMode) {
        level->SetRangeMode(RM_DISTANCE_FROM_EYE_POINT);
        distance = tool.mCurrentTile != nullptr ? static_cast<float>(tool.mCurrentTile->geometricError) : 0.0f;
    } else {
        level->SetRangeMode(RM_PIXEL_SIZE_ON_SCREEN);
        const double d = sphere.GetRadius() * std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(tileLevel + 1, 64)));
        distance = static_cast<float>(d < 1024.0 ? d : 1024.0);
    }
    patch->SetLODDistance(distance);

    if (!content.ownContent) {
        // A child's content: the patch pages in the child's own file.
        KxModelPagedPatch* link = node.CreatePatch();
        link->SetFileName(KxFile::GetName(KxFile::ChangeExt(content.tilePath, tool.mExtension)));
        patch->AddChild(link);
        node.GetDataPatches(-1).clear();
    }
    return true;
}

bool S3MBTool::BuildModelNode(GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node,
                              GLTF::ReadReport& report)
{
    return BuildModel<GLTFRoad2>(*this, body, content, node, mNEU, report);
}

bool S3MBTool::BuildModelNodeV1(GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node,
                                GLTF::ReadReport& report)
{
    return BuildModel<GLTFRoad1>(*this, body, content, node, true, report);
}
