/*
 * Converts a parsed model tree into scene-graph nodes. Each paged level's patches become a
 * PagedLOD, or a plain group when a patch names no finer files. Each geode becomes a transform
 * holding one Geode per skeleton. Each skeleton's vertex data, index sets and material become a
 * Geometry with its state set. Texture pixels are copied into images with their rows flipped, and
 * finer files are only named, to be read later by the pager relative to the given folder.
 */
#include "drawing/ModelTreeToOsg.h"

#include <fileparser/KxImageOperator.h>
#include <model/KxModelNode.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osg/Texture2D>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

osg::Matrixd ToOsg(const KxMatrix4d& matrix)
{
    return osg::Matrixd(matrix[0]);
}

// The triangle-list type and any unlisted type both map to GL_TRIANGLES.
GLenum PrimitiveMode(KxPrimitiveType type)
{
    switch (type) {
    case PT_POINT_LIST: return GL_POINTS;
    case PT_LINE_LIST: return GL_LINES;
    case PT_LINE_STRIP: return GL_LINE_STRIP;
    case PT_LINE_LOOP: return GL_LINE_LOOP;
    case PT_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    case PT_QUAD_LIST: return GL_QUADS;
    case PT_QUAD_STRIP: return GL_QUAD_STRIP;
    case PT_POLYGON: return GL_POLYGON;
    default: return GL_TRIANGLES;
    }
}

osg::Vec4 ToOsg(const KxColorValue3D& c)
{
    return osg::Vec4(float(c.r), float(c.g), float(c.b), float(c.a));
}

// Only the first pass of the first technique is used. A missing material, technique or pass leaves
// the state set untouched.
void ApplyMaterial(osg::StateSet& state, const KxModelSkeleton& skeleton, const KxModelEMapPack& pack,
                   bool vertexColours)
{
    auto material = pack.m_mapMaterial.find(skeleton.GetMaterialName());
    if (material == pack.m_mapMaterial.end() || !material->second.get())
        return;
    const KxTechnique* technique = material->second.get()->getTechnique(0);
    const KxPass* pass = technique ? technique->getPass(0) : nullptr;
    if (!pass)
        return;
    osg::ref_ptr<osg::Material> colours = new osg::Material;
    colours->setAmbient(osg::Material::FRONT_AND_BACK, ToOsg(pass->m_Ambient));
    colours->setDiffuse(osg::Material::FRONT_AND_BACK, ToOsg(pass->m_Diffuse));
    colours->setSpecular(osg::Material::FRONT_AND_BACK, ToOsg(pass->m_Specular));
    colours->setEmission(osg::Material::FRONT_AND_BACK, ToOsg(pass->m_Emissive));
    // Shininess is clamped to OpenGL's range of 0 to 128, so 200 becomes 128 and -5 becomes 0.
    colours->setShininess(osg::Material::FRONT_AND_BACK, float(std::min(128.0, std::max(0.0, pass->m_dShininess))));
    // Colours of the vertices, where a mesh has them, stand in for the material's own.
    if (vertexColours)
        colours->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    state.setAttributeAndModes(colours, osg::StateAttribute::ON);
    // At most eight units are filled. A unit whose name, texture or pixels are missing, or that
    // fails to decode, is skipped and left empty, so later units keep their own indices.
    for (size_t unit = 0; unit < pass->m_TextureUnitNames.size() && unit < 8; ++unit) {
        auto texture = pack.m_mapTexture.find(pass->m_TextureUnitNames[unit]);
        if (texture == pack.m_mapTexture.end() || !texture->second.get() || !texture->second.get()->GetTextureData())
            continue;
        osg::ref_ptr<osg::Image> image = TextureDataToImage(*texture->second.get()->GetTextureData());
        if (!image)
            continue;
        osg::ref_ptr<osg::Texture2D> texture2D = new osg::Texture2D(image);
        texture2D->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
        texture2D->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
        state.setTextureAttributeAndModes(unsigned(unit), texture2D, osg::StateAttribute::ON);
    }
    // Transparent passes are blended and moved to the transparent bin, which is drawn after opaque
    // geometry and sorted back to front.
    if (pass->m_bTransparent) {
        state.setMode(GL_BLEND, osg::StateAttribute::ON);
        state.setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    }
}

// Optional arrays are attached only when their count equals the vertex count. The result is null
// when there are no vertices or every index set was dropped, and callers then skip the skeleton.
osg::Geometry* ToGeometry(const KxModelSkeleton& skeleton, const KxModelEMapPack& pack)
{
    const KxVertexDataPackage& data = skeleton.GetRenderDataPack().m_VertexDataPackage;
    unsigned count = data.GetVertexCount();
    if (count == 0)
        return nullptr;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(count);
    for (unsigned i = 0; i < count; ++i) {
        KxVector3d p = data.GetPosition(i);
        (*vertices)[i].set(float(p[0]), float(p[1]), float(p[2]));
    }
    geometry->setVertexArray(vertices);
    // Normals are used only with three components and exactly one per vertex; otherwise the
    // geometry has none.
    if (data.m_nNormalDimension == 3 && data.GetNormalCount() == count) {
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(count);
        for (unsigned i = 0; i < count; ++i)
            (*normals)[i].set(data.m_Normals[3 * i], data.m_Normals[3 * i + 1], data.m_Normals[3 * i + 2]);
        geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    }
    if (data.GetVertexColorCount() == count) {
        // Packed colours hold red in the low byte: in memory R, G, B, A.
        osg::ref_ptr<osg::Vec4ubArray> colours = new osg::Vec4ubArray(count);
        for (unsigned i = 0; i < count; ++i) {
            // For example, c = 0x80FF4020 gives R 0x20, G 0x40, B 0xFF and A 0x80, each normalized
            // to the range 0 to 1 when drawn.
            unsigned c = data.m_VertexColor[i];
            (*colours)[i].set(c & 255u, (c >> 8) & 255u, (c >> 16) & 255u, (c >> 24) & 255u);
        }
        colours->setNormalize(true);
        geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    }
    // Feature ids, as OSGB tiles carry them: a one-component second colour.
    if (data.GetSecondVertexColorCount() == count)
        geometry->setSecondaryColorArray(new osg::UIntArray(data.m_SecondVertexColor.begin(), data.m_SecondVertexColor.end()),
                                         osg::Array::BIND_PER_VERTEX);
    // Only two-component channels that match the vertex count are kept. The channel number becomes
    // the texture unit, which lines up with the units ApplyMaterial fills.
    for (int channel = 0; channel < KxVertexDataPackage::TEXTURE_CHANNELS; ++channel) {
        if (data.m_TexCoordDimension[channel] != 2 || data.GetTexCoordCount(channel) != count)
            continue;
        osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array(count);
        const std::vector<float>& source = data.m_TexCoords[channel];
        for (unsigned i = 0; i < count; ++i)
            (*uv)[i].set(source[2 * i], source[2 * i + 1]);
        geometry->setTexCoordArray(unsigned(channel), uv);
    }
    for (const KxIndexPackage& indices : skeleton.GetRenderDataPack().m_arrIndexPackage) {
        GLenum mode = PrimitiveMode(indices.m_enOperationType);
        // An index set with no indices draws every vertex in order.
        if (indices.m_Indexes.empty()) {
            geometry->addPrimitiveSet(new osg::DrawArrays(mode, 0, GLsizei(count)));
            continue;
        }
        // An index past the vertices would read outside the arrays: such a set is left out.
        bool inside = std::all_of(indices.m_Indexes.begin(), indices.m_Indexes.end(),
                                  [count](unsigned index) { return index < count; });
        if (inside)
            geometry->addPrimitiveSet(new osg::DrawElementsUInt(mode, indices.m_Indexes.begin(), indices.m_Indexes.end()));
    }
    if (geometry->getNumPrimitiveSets() == 0)
        return nullptr;
    // When vertex colours are attached, the material follows them for ambient and diffuse.
    ApplyMaterial(*geometry->getOrCreateStateSet(), skeleton, pack, geometry->getColorArray() != nullptr);
    return geometry.release();
}

osg::Node* ToNode(const KxModelGeode& geode)
{
    // The geode's position places all its skeletons. A skeleton's own matrix adds a nested
    // transform only when it is not the identity, which saves a node per mesh.
    osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform(ToOsg(geode.GetPosition()));
    const KxModelEMapPack& pack = geode.GetEMapPack();
    for (const auto& entry : pack.m_mapSkeleton) {
        const KxModelSkeleton* skeleton = entry.second.get();
        if (!skeleton)
            continue;
        osg::ref_ptr<osg::Geometry> geometry = ToGeometry(*skeleton, pack);
        if (!geometry)
            continue;
        osg::ref_ptr<osg::Geode> drawn = new osg::Geode;
        drawn->addDrawable(geometry);
        if (ToOsg(skeleton->GetMatrix()).isIdentity()) {
            placed->addChild(drawn);
        } else {
            osg::ref_ptr<osg::MatrixTransform> local = new osg::MatrixTransform(ToOsg(skeleton->GetMatrix()));
            local->addChild(drawn);
            placed->addChild(local);
        }
    }
    return placed.release();
}

// Each geode of the patch becomes its own placed node under one group, so a patch with no geodes
// yields an empty group.
osg::Group* PatchGeometry(const KxModelPagedPatch& patch)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    for (const KxModelGeode* geode : patch.GetGeodes())
        group->addChild(ToNode(*geode));
    return group.release();
}

// A patch with finer files: its own geometry until the camera comes near, then the files.
osg::Node* PagedPatch(const KxModelPagedLOD& level, const KxModelPagedPatch& patch, const std::string& folder)
{
    // Only child patches with a non-empty file name are collected as finer files.
    osg::ref_ptr<osg::Group> geometry = PatchGeometry(patch);
    std::vector<std::string> files;
    for (const KxModelPagedPatch* child : patch.GetChildren()) {
        std::string file = child->GetFileName().ToStd();
        if (!file.empty())
            files.push_back(file);
    }
    // Without finer files, the patch's own geometry is drawn at every distance.
    if (files.empty())
        return geometry.release();
    osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
    bool pixels = level.GetRangeMode() == RM_PIXEL_SIZE_ON_SCREEN;
    float distance = patch.GetLODDistance();
    lod->setRangeMode(pixels ? osg::LOD::PIXEL_SIZE_ON_SCREEN : osg::LOD::DISTANCE_FROM_EYE_POINT);
    lod->setDatabasePath(folder);
    // The level's bounding sphere is preferred as the range centre, with the patch's sphere used
    // when the level's radius is not positive. With neither, the node keeps its default centre
    // mode.
    KxBoundingSphere sphere = level.GetBoudingSphere();
    if (sphere.GetRadius() <= 0)
        sphere = patch.GetBoudingSphere();
    if (sphere.GetRadius() > 0) {
        lod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
        lod->setCenter(osg::Vec3d(sphere.GetCenter()[0], sphere.GetCenter()[1], sphere.GetCenter()[2]));
        lod->setRadius(sphere.GetRadius());
    }
    // In pixel mode larger values mean nearer, so the ranges swap. With a distance of 300, the
    // patch geometry shows below 300 pixels and the files from 300 pixels up. In distance mode,
    // the geometry shows beyond 300 units and the files within 300.
    float coarseMin = pixels ? 0.0f : distance, coarseMax = pixels ? distance : FLT_MAX;
    float fineMin = pixels ? distance : 0.0f, fineMax = pixels ? FLT_MAX : distance;
    lod->addChild(geometry, coarseMin, coarseMax);
    for (const std::string& file : files) {
        // The geometry sits at index 0 and each file takes the next slot. All files share the fine
        // range, so they are requested together.
        unsigned index = lod->getNumFileNames();
        lod->setFileName(index, file);
        lod->setRange(index, fineMin, fineMax);
    }
    return lod.release();
}

} // namespace

// Texture rows run from the top down; a scene-graph image's from the bottom up.
// A texture that keeps its image file is decoded here, where it is drawn.
osg::Image* TextureDataToImage(const KxTextureData& texture)
{
    // `decoded` is filled only for an encoded texture, and `data` then refers to whichever of the
    // two holds raw pixels.
    KxTextureData decoded;
    if (texture.IsEncoded() && !KxImageOperator::DecodeTexture(texture, decoded))
        return nullptr;
    const KxTextureData& data = texture.IsEncoded() ? decoded : texture;
    unsigned bytes = KxTextureData::BytesPerPixel(data.m_enFormat);
    // Only formats of 3 or 4 bytes per pixel are accepted, taken as RGB or RGBA bytes. Any other
    // format, or an empty or invalid texture, gives null.
    if (!data.IsValid() || (bytes != 3 && bytes != 4) || data.m_nWidth == 0 || data.m_nHeight == 0)
        return nullptr;
    GLenum format = bytes == 4 ? GL_RGBA : GL_RGB;
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(int(data.m_nWidth), int(data.m_nHeight), 1, format, GL_UNSIGNED_BYTE);
    size_t row = size_t(data.m_nWidth) * bytes;
    // Source row y goes to image row height-1-y, so with a height of 4, row 0 lands in row 3.
    for (unsigned y = 0; y < data.m_nHeight; ++y)
        std::memcpy(image->data(0, int(data.m_nHeight - 1 - y)), data.m_Pixels.data() + y * row, row);
    return image.release();
}

// Paged patches come first, then unpaged geodes, all as children of one group. An empty model
// gives an empty group.
osg::Node* ModelTreeToOsg(const KxModelNode& model, const std::string& folder)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (const KxModelPagedLOD* level : model.GetPagedLODs()) {
        for (int i = 0; i < level->GetPagedPatchCount(); ++i)
            root->addChild(PagedPatch(*level, *level->GetPagedPatch(i), folder));
    }
    for (const KxModelGeode* geode : model.GetGeodes())
        root->addChild(ToNode(*geode));
    return root.release();
}
