/*
 * Turns a scene graph read from a tile into the model's paged levels, patches, geodes, skeletons,
 * materials and textures. BuildModelFromOsg makes one Builder, which walks the graph depth first.
 * As it goes, it carries the world matrix and a stack of the state sets above the current node.
 * Each paged LOD becomes a paged level with a patch per child, plus link patches for the finer
 * files it names. Any other geometry goes into one top-level patch, made when first needed.
 * Materials are shared per innermost state set and textures per image, and the first error stops
 * the walk.
 */
#include "OsgModelBuilder.h"

#include "OsgImageConversion.h"
#include "OsgImagePassThrough.h"

#include <base/KxColorValue3D.h>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Notify>
#include <osg/Material>
#include <osg/PagedLOD>
#include <osg/Texture>
#include <osg/Transform>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

namespace {

constexpr int kTextureChannels = KxVertexDataPackage::TEXTURE_CHANNELS;

// Copies osg's m(r, c) element by element, so values holds the matrix row after row.
KxMatrix4d ToKx(const osg::Matrixd& m)
{
    double values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            values[r * 4 + c] = m(r, c);
    return KxMatrix4d(values);
}

KxColorValue3D ToKx(const osg::Vec4& c)
{
    return KxColorValue3D(c.r(), c.g(), c.b(), c.a());
}

// True for an attribute given per vertex, or once for all vertices (it is then
// repeated); attributes per primitive have no place in a vertex package.
bool PerVertex(const osg::Array* array)
{
    return array && (array->getBinding() == osg::Array::BIND_PER_VERTEX ||
                     array->getBinding() == osg::Array::BIND_OVERALL);
}

// Float or double arrays of 1 to 4 components as floats; n vertices when the
// array is bound once.
bool ToFloats(const osg::Array* array, unsigned vertexCount, std::vector<float>& values, unsigned short& dimension)
{
    const GLenum type = array->getDataType();
    const unsigned components = array->getDataSize();
    if ((type != GL_FLOAT && type != GL_DOUBLE) || components < 1 || components > 4)
        return false;
    const unsigned count = array->getNumElements();
    const bool overall = array->getBinding() == osg::Array::BIND_OVERALL;
    // An overall-bound array repeats its one element: with 1 element and vertexCount 100, 100
    // copies of element 0 come out. An empty overall array gives none.
    const unsigned outCount = overall ? (count ? vertexCount : 0) : count;
    values.resize(size_t(outCount) * components);
    // A per-vertex float array is copied as it stands. Double arrays and overall-bound arrays go
    // element by element, with doubles narrowed to float.
    if (type == GL_FLOAT && !overall) {
        std::copy_n(static_cast<const float*>(array->getDataPointer()), values.size(), values.begin());
        dimension = static_cast<unsigned short>(components);
        return true;
    }
    for (unsigned i = 0; i < outCount; ++i) {
        const unsigned source = overall ? 0 : i;
        for (unsigned k = 0; k < components; ++k) {
            const size_t at = size_t(source) * components + k;
            values[size_t(i) * components + k] =
                type == GL_FLOAT ? static_cast<const float*>(array->getDataPointer())[at]
                                 : static_cast<float>(static_cast<const double*>(array->getDataPointer())[at]);
        }
    }
    dimension = static_cast<unsigned short>(components);
    return true;
}

// Colours as packed 32-bit values: float RGB/RGBA, byte RGBA or packed u32.
bool ToPackedColours(const osg::Array* array, unsigned vertexCount, std::vector<unsigned int>& colours)
{
    const unsigned count = array->getNumElements();
    const bool overall = array->getBinding() == osg::Array::BIND_OVERALL;
    const unsigned outCount = overall ? (count ? vertexCount : 0) : count;
    colours.resize(outCount);
    const GLenum type = array->getDataType();
    const unsigned components = array->getDataSize();
    for (unsigned i = 0; i < outCount; ++i) {
        const unsigned s = overall ? 0 : i;
        if (type == GL_UNSIGNED_INT && components == 1) {
            colours[i] = static_cast<const osg::UIntArray*>(array)->at(s);
        } else if (type == GL_UNSIGNED_BYTE && components == 4) {
            const unsigned char* p = static_cast<const unsigned char*>(array->getDataPointer()) + size_t(s) * 4;
            colours[i] = NERQRGBA(p[0], p[1], p[2], p[3]);
        } else if (type == GL_FLOAT && (components == 3 || components == 4)) {
            const float* p = static_cast<const float*>(array->getDataPointer()) + size_t(s) * components;
            // Three-component float colours get an alpha of 1.0.
            colours[i] = KxColorValue3D(p[0], p[1], p[2], components == 4 ? p[3] : 1.0).GetValue();
        } else {
            // An unsupported layout leaves no colours at all, so the caller does not set VO_COLOR.
            colours.clear();
            return false;
        }
    }
    return true;
}

// The modes a tile can hold that the model keeps (as they are or as triangles).
bool IsKnownMode(GLenum mode)
{
    switch (mode) {
    case GL_POINTS: case GL_LINES: case GL_LINE_STRIP: case GL_LINE_LOOP: case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP: case GL_TRIANGLE_FAN: case GL_QUADS: case GL_QUAD_STRIP: case GL_POLYGON:
        return true;
    default:
        return false;
    }
}

KxPrimitiveType KindOf(GLenum mode)
{
    // The default covers GL_TRIANGLES, and also quads, quad strips and polygons, which MakePackage
    // turns into triangle lists. It covers GL_LINE_LOOP too, which MakePackage retypes as a line
    // strip.
    switch (mode) {
    case GL_POINTS: return PT_POINT_LIST;
    case GL_LINES: return PT_LINE_LIST;
    case GL_LINE_STRIP: return PT_LINE_STRIP;
    case GL_TRIANGLE_STRIP: return PT_TRIANGLE_STRIP;
    case GL_TRIANGLE_FAN: return PT_TRIANGLE_FAN;
    default: return PT_TRIANGLE_LIST;
    }
}

// Whether the runs of vertices a set draws by first and count lie within the
// vertices: such a set declares a run of any length in a few bytes, and its
// indices would be made before they are checked. A set of indices holds what
// it draws in the file, and its indices are checked once copied.
bool RunsWithinVertices(const osg::PrimitiveSet& set, unsigned vertexCount)
{
    if (auto* lengths = dynamic_cast<const osg::DrawArrayLengths*>(&set)) {
        // Sums are kept in 64 bits, so a long run of lengths cannot wrap. For example, first 2
        // with lengths {3, 4} and 8 vertices reaches 5, then 9 > 8, which gives false.
        std::int64_t end = lengths->getFirst();
        for (GLsizei length : *lengths) {
            if (length < 0 || end < 0 || (end += length) > vertexCount)
                return false;
        }
        return true;
    }
    // A zero count passes whatever first says. Otherwise first must not be negative, count must be
    // positive, and first + count must stay within vertexCount.
    if (auto* arrays = dynamic_cast<const osg::DrawArrays*>(&set))
        return arrays->getCount() == 0 ||
               (arrays->getFirst() >= 0 && arrays->getCount() > 0 &&
                std::int64_t(arrays->getFirst()) + arrays->getCount() <= vertexCount);
    return true;
}

// One run of indices of one mode as an index package. Kinds the model's readers
// all draw (points, lines, strips, fans, triangles) stay as they are; quads,
// quad strips and polygons become triangles and a line loop a closed strip.
KxIndexPackage MakePackage(GLenum mode, std::vector<unsigned>&& run)
{
    KxIndexPackage package;
    package.m_enOperationType = KindOf(mode);
    std::vector<unsigned>& out = package.m_Indexes;
    switch (mode) {
    case GL_QUADS:
        // Indices 0,1,2,3 give the triangles 0,1,2 and 0,2,3. One to three indices left over at
        // the end are dropped.
        for (size_t i = 0; i + 3 < run.size(); i += 4)
            out.insert(out.end(), {run[i], run[i + 1], run[i + 2], run[i], run[i + 2], run[i + 3]});
        break;
    case GL_QUAD_STRIP:
        // The step is two. Indices 0,1,2,3 give 0,1,3 and 0,3,2, and a run of 6 gives two quads.
        for (size_t i = 0; i + 3 < run.size(); i += 2)
            out.insert(out.end(), {run[i], run[i + 1], run[i + 3], run[i], run[i + 3], run[i + 2]});
        break;
    case GL_POLYGON:
        // Fans out from the first index: 5 indices give 3 triangles.
        for (size_t i = 1; i + 1 < run.size(); ++i)
            out.insert(out.end(), {run[0], run[i], run[i + 1]});
        break;
    case GL_LINE_LOOP:
        // Indices 0,1,2 become the strip 0,1,2,0.
        out = run;
        if (!run.empty())
            out.push_back(run.front());
        package.m_enOperationType = PT_LINE_STRIP;
        break;
    default:
        out = std::move(run);
        break;
    }
    package.FitIndexType();
    return package;
}

class Builder {
public:
    Builder(const OsgModelBuildOptions& options, KxModelNode& node) : m_Options(options), m_Node(node)
    {
        // Every entity name starts with the file name (see Numbered).
        m_strPrefix = options.fileName.ToStd();
    }

    bool Build(osg::Node& scene, std::string& error)
    {
        // One state stack is shared by the whole recursion. Each level pushes its own state set
        // and pops it on the way out.
        std::vector<const osg::StateSet*> states;
        // Patch boxes are left to GetBoundingBox, which derives them from the
        // geometry when asked: most readers of a tile never do.
        Visit(scene, osg::Matrixd::identity(), states, nullptr);
        error = m_strError;
        return m_strError.empty();
    }

private:
    // target: the patch geodes go into; null until the scene's top-level
    // geometry needs one.
    void Visit(osg::Node& node, const osg::Matrixd& matrix, std::vector<const osg::StateSet*>& states,
               KxModelPagedPatch* target)
    {
        // Once an error is set, every remaining node returns at once, so the walk ends with the
        // first error.
        if (!m_strError.empty())
            return;
        const osg::StateSet* state = node.getStateSet();
        if (state)
            states.push_back(state);
        // PagedLOD and Transform are groups as well, so they are tested before the plain group
        // case.
        if (auto* lod = dynamic_cast<osg::PagedLOD*>(&node)) {
            VisitPagedLOD(*lod, matrix, states);
        } else if (osg::Geode* geode = node.asGeode()) {
            AddGeode(*geode, matrix, states, target);
        } else if (osg::Geometry* geometry = node.asGeometry()) {
            // A drawable straight below a group draws as a geode of its own.
            osg::ref_ptr<osg::Geode> single = new osg::Geode;
            single->addDrawable(geometry);
            AddGeode(*single, matrix, states, target);
        } else if (osg::Transform* transform = node.asTransform()) {
            osg::Matrixd local = matrix;
            // Multiplies the transform into the matrix inherited from above, so children get the
            // combined world matrix.
            transform->computeLocalToWorldMatrix(local, nullptr);
            for (unsigned i = 0; i < transform->getNumChildren(); ++i)
                Visit(*transform->getChild(i), local, states, target);
        } else if (osg::Group* group = node.asGroup()) {
            for (unsigned i = 0; i < group->getNumChildren(); ++i)
                Visit(*group->getChild(i), matrix, states, target);
        }
        if (state)
            states.pop_back();
    }

    void VisitPagedLOD(osg::PagedLOD& lod, const osg::Matrixd& matrix, std::vector<const osg::StateSet*>& states)
    {
        // Every paged LOD adds its own level, nested ones included. Children reach it through the
        // patch target passed to Visit, not through the level.
        KxModelPagedLOD* level = m_Node.AddPagedLOD();
        const bool pixels = lod.getRangeMode() == osg::LOD::PIXEL_SIZE_ON_SCREEN;
        level->SetRangeMode(pixels ? RM_PIXEL_SIZE_ON_SCREEN : RM_DISTANCE_FROM_EYE_POINT);
        // The centre is moved into world space by the current matrix. The radius is not scaled.
        const osg::Vec3d centre = (lod.getCenterMode() == osg::LOD::USER_DEFINED_CENTER ? osg::Vec3d(lod.getCenter())
                                                                                         : osg::Vec3d(lod.getBound().center())) *
                                  matrix;
        const double radius = lod.getCenterMode() == osg::LOD::USER_DEFINED_CENTER ? lod.getRadius() : lod.getBound().radius();
        // A negative radius leaves the level without a bounding sphere.
        if (radius >= 0)
            level->SetBoudingSphere(KxBoundingSphere(KxVector3d(centre.x(), centre.y(), centre.z()), radius));

        // Each child in the file is a patch; it switches at the edge of its range
        // towards the finer levels (the largest pixel size, the nearest distance).
        KxModelPagedPatch* last = nullptr;
        for (unsigned i = 0; i < lod.getNumChildren(); ++i) {
            // In pixel mode a child switches at its largest range; in distance mode, at its
            // nearest. A child with no range of its own gets 0.
            const float distance = i < lod.getNumRanges() ? (pixels ? lod.getMaxRange(i) : lod.getMinRange(i)) : 0.0f;
            last = level->CreatePagedPatch(distance);
            last->SetFileName(m_Options.fileName);
            // Passing the patch as target puts this child's geodes in it rather than in the
            // top-level patch.
            Visit(*lod.getChild(i), matrix, states, last);
        }
        // The finer files stay links below the last patch of the file. A
        // paged level that stores a folder of its own names them below it,
        // as the scene graph's pager opens them: the links say so, and the
        // roads judge where they lead.
        const std::string stored = StoredFolder(lod);
        // File names past the children in the file name finer tiles that are not loaded. Each
        // becomes a link patch below the last patch.
        for (unsigned i = lod.getNumChildren(); i < lod.getNumFileNames(); ++i) {
            const std::string file = lod.getFileName(i).empty() ? std::string() : stored + lod.getFileName(i);
            if (file.empty())
                continue;
            if (!last) {
                last = level->CreatePagedPatch(i < lod.getNumRanges() ? (pixels ? lod.getMinRange(i) : lod.getMaxRange(i))
                                                                      : 0.0f);
                last->SetFileName(m_Options.fileName);
            }
            KxModelPagedPatch* link = m_Node.CreatePatch();
            link->SetFileName(NerqUnicodeString().FromStd(file));
            last->AddChild(link);
            // Any entry for the link in the node's list for -1 is removed, so the link is reached
            // only through last.
            std::vector<KxModelPagedPatch*>& own = m_Node.GetDataPatches(-1);
            own.erase(std::remove(own.begin(), own.end(), link), own.end());
        }
    }

    // The folder a paged level stores for its finer files; empty when it is
    // the tile's own, which the reader gives every level that stores none.
    std::string StoredFolder(const osg::PagedLOD& lod) const
    {
        // Folders are compared with trailing separators trimmed, so "tiles/" and "tiles" match and
        // give an empty result. The size > 1 test keeps a lone "/". When they differ, the path is
        // returned untrimmed.
        std::string stored = lod.getDatabasePath();
        if (m_Options.folder.empty() || stored.empty())
            return {};
        std::string own = m_Options.folder;
        for (std::string* text : {&stored, &own}) {
            while (text->size() > 1 && (text->back() == '/' || text->back() == '\\'))
                text->pop_back();
        }
        return stored == own ? std::string() : lod.getDatabasePath();
    }

    KxModelPagedPatch* TopLevelPatch()
    {
        if (m_pTopLevel)
            return m_pTopLevel;
        // Made once, on the first geometry outside any paged LOD, and reused for all such geometry
        // after that.
        m_pTopLevel = m_Node.CreatePatch();
        m_pTopLevel->SetFileName(m_Options.fileName);
        return m_pTopLevel;
    }

    void AddGeode(osg::Geode& source, const osg::Matrixd& matrix, std::vector<const osg::StateSet*>& states,
                  KxModelPagedPatch* target)
    {
        auto geode = std::make_unique<KxModelGeode>();
        // The geode carries the world matrix, while its vertices stay in the geometry's own space.
        geode->SetPosition(ToKx(matrix));
        KxModelEMapPack& pack = geode->GetEMapPack();
        for (unsigned i = 0; i < source.getNumDrawables(); ++i) {
            osg::Geometry* geometry = source.getDrawable(i) ? source.getDrawable(i)->asGeometry() : nullptr;
            if (!geometry || !geometry->getVertexArray())
                continue;
            // A geometry's own state set is innermost only while its material is chosen.
            if (geometry->getStateSet())
                states.push_back(geometry->getStateSet());
            KxSharedPtr<KxModelMaterial> material = MaterialFor(states, pack);
            if (geometry->getStateSet())
                states.pop_back();
            KxModelSkeleton* skeleton = BuildSkeleton(*geometry, material->GetName());
            // A null skeleton means m_strError is set. The whole geode is dropped, and unique_ptr
            // frees it and any skeletons already added.
            if (!skeleton)
                return;
            pack.AddSkeleton(skeleton);
        }
        // A geode whose drawables all lacked vertices adds nothing.
        if (pack.m_mapSkeleton.empty())
            return;
        (target ? target : TopLevelPatch())->AddGeode(geode.release());
    }

    // Entity names sort in the order the entities were made.
    NerqUnicodeString Numbered(const char* kind, size_t number) const
    {
        char digits[16];
        // With file name "a.osgb", kind "_s" and number 7, the name is "a.osgb_s000007". The zero
        // padding keeps names up to 999999 sorted as numbers.
        std::snprintf(digits, sizeof digits, "%06zu", number);
        return NerqUnicodeString().FromStd(m_strPrefix + kind + digits);
    }

    KxModelSkeleton* BuildSkeleton(const osg::Geometry& geometry, const NerqUnicodeString& materialName)
    {
        // The skeleton count runs across the whole build, so names are unique within the tile.
        auto skeleton = std::make_unique<KxModelSkeleton>(Numbered("_s", m_nSkeletons++));
        skeleton->SetMaterialName(materialName);
        KxRenderDataPackage& data = skeleton->GetRenderDataPack();
        KxVertexDataPackage& v = data.m_VertexDataPackage;
        const osg::Array* vertices = geometry.getVertexArray();
        // The vertex array sets the count that every other array and every index is measured
        // against.
        if (!ToFloats(vertices, 0, v.m_Vertices, v.m_nVertexDimension)) {
            m_strError = "a geometry has vertices of an unsupported type";
            return nullptr;
        }
        const unsigned count = vertices->getNumElements();
        v.m_nVertexOptions = VO_POSITION;
        // An optional array that is not per vertex, or fails to convert, is simply left out, and
        // its option bit stays off.
        if (PerVertex(geometry.getNormalArray()) && ToFloats(geometry.getNormalArray(), count, v.m_Normals, v.m_nNormalDimension))
            v.m_nVertexOptions |= VO_NORMAL;
        if (PerVertex(geometry.getColorArray()) && ToPackedColours(geometry.getColorArray(), count, v.m_VertexColor))
            v.m_nVertexOptions |= VO_COLOR;
        // Secondary colours are kept only when they are stored as unsigned ints.
        if (auto* ids = dynamic_cast<const osg::UIntArray*>(geometry.getSecondaryColorArray())) {
            if (PerVertex(ids) && ToPackedColours(ids, count, v.m_SecondVertexColor))
                v.m_nVertexOptions |= VO_SECOND_COLOR;
        }
        // Any channel sets the one VO_TEXTURE_COORD bit. Each channel keeps its own dimension.
        for (int channel = 0; channel < kTextureChannels; ++channel) {
            const osg::Array* uv = geometry.getTexCoordArray(channel);
            if (PerVertex(uv) && ToFloats(uv, count, v.m_TexCoords[channel], v.m_TexCoordDimension[channel]))
                v.m_nVertexOptions |= VO_TEXTURE_COORD;
        }
        // One failing primitive set drops the whole skeleton.
        for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i)
            if (!AddPrimitiveSet(*geometry.getPrimitiveSet(i), count, materialName, data.m_arrIndexPackage))
                return nullptr;
        return skeleton.release();
    }

    bool AddPrimitiveSet(const osg::PrimitiveSet& set, unsigned vertexCount, const NerqUnicodeString& pass,
                         std::vector<KxIndexPackage>& packages)
    {
        // Drawn as triangles, adjacency or patch indices would be garbage: such a set is left out.
        if (!IsKnownMode(set.getMode())) {
            OSG_WARN << "a primitive set of unknown mode " << set.getMode() << " is left out" << std::endl;
            return true;
        }
        if (!RunsWithinVertices(set, vertexCount)) {
            m_strError = "a primitive set has an index past its vertices";
            return false;
        }
        std::vector<std::vector<unsigned>> runs;
        if (auto* lengths = dynamic_cast<const osg::DrawArrayLengths*>(&set)) {
            // Every length is a strip, fan or polygon of its own.
            unsigned first = static_cast<unsigned>(lengths->getFirst());
            for (GLsizei length : *lengths) {
                runs.emplace_back();
                // With first 4 and lengths {3, 2}, the runs are {4, 5, 6} and {7, 8}.
                for (GLsizei k = 0; k < length; ++k)
                    runs.back().push_back(first + unsigned(k));
                first += unsigned(length);
            }
        } else {
            // The run is sized to the set's index count first; each branch below then fills it.
            runs.emplace_back(set.getNumIndices());
            std::vector<unsigned>& run = runs.back();
            if (auto* u16 = dynamic_cast<const osg::DrawElementsUShort*>(&set))
                std::copy(u16->begin(), u16->end(), run.begin());
            else if (auto* u32 = dynamic_cast<const osg::DrawElementsUInt*>(&set))
                std::copy(u32->begin(), u32->end(), run.begin());
            else
                for (unsigned k = 0; k < set.getNumIndices(); ++k)
                    run[k] = set.index(k);
        }
        for (std::vector<unsigned>& run : runs) {
            if (run.empty())
                continue;
            // Checked on every run before it is packaged, so no package holds an index past the
            // vertices.
            if (*std::max_element(run.begin(), run.end()) >= vertexCount) {
                m_strError = "a primitive set has an index past its vertices";
                return false;
            }
            packages.push_back(MakePackage(set.getMode(), std::move(run)));
            // The pass name is the material's name.
            packages.back().m_strPassName.push_back(pass);
        }
        return true;
    }

    // The material of the innermost state that sets one, shared by every
    // geometry drawn with the same states.
    KxSharedPtr<KxModelMaterial> MaterialFor(const std::vector<const osg::StateSet*>& states, KxModelEMapPack& pack)
    {
        // The key is only the innermost state set, not the whole stack; with no states at all, it
        // is null.
        const osg::StateSet* key = states.empty() ? nullptr : states.back();
        auto found = m_Materials.find(key);
        KxSharedPtr<KxModelMaterial> material;
        if (found != m_Materials.end()) {
            material = found->second;
        } else {
            material = MakeMaterial(states);
            m_Materials[key] = material;
        }
        // The material, and those of its textures already made, are entered into every pack that
        // uses them.
        pack.m_mapMaterial[material->GetName()] = material;
        for (const NerqUnicodeString& name : material->GetTextureNames()) {
            auto texture = m_TexturesByName.find(name);
            if (texture != m_TexturesByName.end())
                pack.m_mapTexture[name] = texture->second;
        }
        return material;
    }

    template <class T>
    static const T* Find(const std::vector<const osg::StateSet*>& states, osg::StateAttribute::Type type)
    {
        // Searches from the innermost state outwards. If the nearest attribute of this type is not
        // a T, the result is null and the search does not go on outwards.
        for (auto s = states.rbegin(); s != states.rend(); ++s)
            if (const osg::StateAttribute* a = (*s)->getAttribute(type))
                return dynamic_cast<const T*>(a);
        return nullptr;
    }

    KxSharedPtr<KxModelMaterial> MakeMaterial(const std::vector<const osg::StateSet*>& states)
    {
        // Named by the count before this one is inserted, so the first material is _m000000.
        KxSharedPtr<KxModelMaterial> material(
            new KxModelMaterial(Numbered("_m", m_Materials.size())));
        material->MakeDefault();
        KxPass& pass = material->FirstPass();
        if (const osg::Material* m = Find<osg::Material>(states, osg::StateAttribute::MATERIAL)) {
            pass.m_Ambient = ToKx(m->getAmbient(osg::Material::FRONT));
            pass.m_Diffuse = ToKx(m->getDiffuse(osg::Material::FRONT));
            pass.m_Specular = ToKx(m->getSpecular(osg::Material::FRONT));
            pass.m_Emissive = ToKx(m->getEmission(osg::Material::FRONT));
            pass.m_dShininess = m->getShininess(osg::Material::FRONT);
        }
        // The material is transparent when any state in the stack turns blending on, asks for the
        // transparent bin, or sets a blend function.
        for (auto s = states.rbegin(); s != states.rend(); ++s) {
            if ((*s)->getMode(GL_BLEND) & osg::StateAttribute::ON ||
                (*s)->getRenderingHint() == osg::StateSet::TRANSPARENT_BIN ||
                (*s)->getAttribute(osg::StateAttribute::BLENDFUNC)) {
                pass.m_bTransparent = true;
                break;
            }
        }
        std::vector<NerqUnicodeString> textures;
        for (int unit = 0; unit < kTextureChannels; ++unit) {
            const osg::Texture* texture = nullptr;
            // Each unit takes the innermost texture, and only that texture's first image.
            for (auto s = states.rbegin(); s != states.rend() && !texture; ++s)
                texture = dynamic_cast<const osg::Texture*>((*s)->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            const osg::Image* image = texture && texture->getNumImages() ? texture->getImage(0) : nullptr;
            if (image) {
                const NerqUnicodeString name = TextureFor(*image);
                if (!name.IsEmpty())
                    textures.push_back(name);
            }
        }
        if (!textures.empty())
            material->SetTextureName(textures);
        return material;
    }

    // The texture made from an image, made once per image; empty when the image
    // holds no pixels the program can decode. An embedded image file kept by the
    // reader stays as it is.
    NerqUnicodeString TextureFor(const osg::Image& image)
    {
        auto found = m_Textures.find(&image);
        if (found != m_Textures.end())
            return found->second;
        NerqUnicodeString name;
        auto data = std::make_unique<KxTextureData>();
        const auto* encoded = dynamic_cast<const KxEncodedOsgImage*>(&image);
        // A kept image file copies its encoded texture as it is. Any other image is decoded here.
        if (encoded ? (*data = encoded->Texture(), true) : OsgImageToTextureData(image, *data)) {
            // Named by the count of textures made so far, so images that fail to decode take no
            // number.
            name = Numbered("_t", m_TexturesByName.size());
            KxSharedPtr<KxModelTexture> texture(new KxModelTexture(name, data.release()));
            texture->UpdateTextureTier();
            m_TexturesByName[name] = texture;
        } else if (m_Options.imagesLeftOut) {
            m_Options.imagesLeftOut->push_back(
                "the image " + (image.getFileName().empty() ? std::string("without a name") : image.getFileName()) +
                " is left out: no texture can be made of its pixels");
        }
        m_Textures[&image] = name;
        return name;
    }

    const OsgModelBuildOptions& m_Options;
    KxModelNode& m_Node;
    std::string m_strPrefix;
    std::string m_strError;
    KxModelPagedPatch* m_pTopLevel = nullptr;
    int m_nSkeletons = 0;
    // Keyed by the innermost state set.
    std::map<const osg::StateSet*, KxSharedPtr<KxModelMaterial>> m_Materials;
    // Keyed by image address, so a shared image becomes one texture; an empty name marks an image
    // that failed.
    std::map<const osg::Image*, NerqUnicodeString> m_Textures;
    std::map<NerqUnicodeString, KxSharedPtr<KxModelTexture>> m_TexturesByName;
};

} // namespace

bool BuildModelFromOsg(osg::Node& scene, const OsgModelBuildOptions& options, KxModelNode& node, std::string& error)
{
    // The builder lives for this one call. Anything added to node before an error stays there.
    return Builder(options, node).Build(scene, error);
}
