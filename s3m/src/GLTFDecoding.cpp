// Accessor decoding and textures from embedded images, for both roads.
#include "GLTFDecoding.h"

#include <fileparser/KxImageOperator.h>
#include <gltf/AccessorReader.h>

#include <memory>

namespace {

// Type names are compared without regard to case: SCALAR gives 1, and VEC2 to VEC4 give 2 to 4.
// Any other type, such as a matrix type, gives 0, which Layout reports.
int ComponentsOf(const NerqUnicodeString& type)
{
    const char* names[] = {"SCALAR", "VEC2", "VEC3", "VEC4"};
    for (int i = 0; i < 4; ++i)
        if (type.CompareNoCase(names[i]) == 0)
            return i + 1;
    return 0;
}

// The layout of an accessor whose view lies in the body; false with a
// warning otherwise.
template <class Road>
bool Layout(GLTFTables& tables, const typename Road::Key& key, GLTF::AccessorLayout& layout,
            GLTF::ReadReport& report)
{
    const std::string label = "accessor " + Road::Label(key);
    const GLTFAccessorInfo* accessor = Find(Road::Accessors(tables), key);
    if (accessor == nullptr) {
        report.warning(label + " does not exist; its data are left out");
        return false;
    }
    layout.components = ComponentsOf(accessor->type);
    if (layout.components == 0) {
        report.warning(label + " of type " + accessor->type.ToStd() + " is not read");
        return false;
    }
    // The view is looked up only when the accessor names one. An accessor without a view is
    // treated like one whose view lies outside the body.
    const GLTFBufferViewInfo* view =
        Road::None(Road::ViewOf(*accessor)) ? nullptr : Find(Road::Views(tables), Road::ViewOf(*accessor));
    if (view == nullptr || !Road::InBody(*view)) {
        report.warning(label + " has no buffer view in the glb's body; its data are left out");
        return false;
    }
    layout.viewOffset = std::uint64_t(view->byteOffset);
    layout.viewLength = std::uint64_t(view->byteLength);
    // The accessor's own byteStride wins when it is nonzero, otherwise the view's is used; a zero
    // from both passes on as zero.
    layout.viewStride = std::uint64_t(accessor->byteStride != 0 ? accessor->byteStride : view->byteStride);
    layout.offset = std::uint64_t(accessor->byteOffset);
    layout.count = std::uint64_t(accessor->count);
    layout.componentType = accessor->componentType;
    layout.normalized = accessor->normalized;
    return true;
}

} // namespace

template <class Road>
bool DecodeAccessor(GLTFTables& tables, GLTF::ByteSpan body, const typename Road::Key& accessor, int& components,
                    std::vector<float>& out, GLTF::ReadReport& report)
{
    // out is cleared first, so every false return leaves it empty. components is written only on
    // success.
    out.clear();
    GLTF::AccessorLayout layout;
    // A key that names nothing fails quietly. A key that names an accessor that does not exist
    // fails with Layout's warning.
    if (Road::None(accessor) || !Layout<Road>(tables, accessor, layout, report))
        return false;
    std::string error;
    if (!GLTF::readAccessorFloats(body, layout, out, error)) {
        report.warning("accessor " + Road::Label(accessor) + ": " + error);
        return false;
    }
    components = layout.components;
    return true;
}

template <class Road>
bool DecodeIndices(GLTFTables& tables, GLTF::ByteSpan body, const typename Road::Key& accessor,
                   std::vector<std::uint32_t>& out, GLTF::ReadReport& report)
{
    out.clear();
    GLTF::AccessorLayout layout;
    if (Road::None(accessor) || !Layout<Road>(tables, accessor, layout, report))
        return false;
    std::string error;
    // readAccessorIndices checks the layout against the body; its error text is reported under the
    // accessor's label.
    if (!GLTF::readAccessorIndices(body, layout, out, error)) {
        report.warning("indices " + Road::Label(accessor) + ": " + error);
        return false;
    }
    return true;
}

template <class Road>
KxSharedPtr<KxModelTexture> BuildTexture(GLTFTables& tables, GLTF::ByteSpan body, const typename Road::Key& material,
                                         const NerqUnicodeString& namePrefix, TextureCache<Road>& cache,
                                         GLTF::ReadReport& report)
{
    // Each link from material to texture to image stops the build with an empty pointer and no
    // report when it is absent.
    if (Road::None(material))
        return {};
    const GLTFMaterialInfo* materialInfo = Find(Road::Materials(tables), material);
    if (materialInfo == nullptr || Road::None(Road::TextureOf(*materialInfo)))
        return {};
    const GLTFTextureInfo* texture = Find(Road::Textures(tables), Road::TextureOf(*materialInfo));
    if (texture == nullptr || Road::None(Road::SourceOf(*texture)))
        return {};
    const GLTFImageInfo* image = Find(Road::Images(tables), Road::SourceOf(*texture));
    // An image is usable only with a buffer view or with bytes already loaded from its uri.
    if (image == nullptr || (Road::None(Road::ViewOf(*image)) && image->bytes.empty()))
        return {};
    const bool inView = !Road::None(Road::ViewOf(*image));
    // View images are keyed by their view and uri images by "u" plus the texture's source key.
    // Materials whose images share a view, or share a source image, therefore get one texture.
    const std::string key = inView ? Road::Text(Road::ViewOf(*image)) : "u" + Road::Text(Road::SourceOf(*texture));
    if (const auto cached = cache.find(key); cached != cache.end())
        return cached->second;

    // The cache slot exists before decoding starts, so an image that fails stays cached as an
    // empty pointer and is reported only once for its key.
    KxSharedPtr<KxModelTexture>& made = cache[key];
    const std::string label = inView ? "image in buffer view " + Road::Label(Road::ViewOf(*image))
                                     : "image " + Road::Label(Road::SourceOf(*texture));
    const unsigned char* bytes = image->bytes.data();
    std::uint64_t size = image->bytes.size();
    if (inView) {
        const GLTFBufferViewInfo* view = Find(Road::Views(tables), Road::ViewOf(*image));
        if (view == nullptr || !Road::InBody(*view) ||
            !body.contains(std::uint64_t(view->byteOffset), std::uint64_t(view->byteLength))) {
            report.loss(label + " lies outside the glb's body; the default material is used");
            return made;
        }
        bytes = body.data + view->byteOffset;
        size = std::uint64_t(view->byteLength);
    }
    // Decoded once to be sure the image can be drawn; a PNG or JPEG is then
    // kept as the file it arrived as, so it leaves in the tile byte for byte.
    auto pixels = std::make_unique<KxTextureData>();
    if (!KxImageOperator::DecodeImageFile(bytes, size, *pixels)) {
        report.loss(label + " does not decode; the default material is used");
        return made;
    }
    // The undecoded file bytes are handed over together with the decoded pixels.
    KxImageOperator::MakeEncodedTexture(std::vector<unsigned char>(bytes, bytes + size), *pixels);
    NerqUnicodeString name = namePrefix;
    name += NerqUnicodeString().FromStd(key);
    // Ownership of the pixel data passes to the new texture.
    made.reset(new KxModelTexture(name, pixels.release()));
    made->UpdateTextureTier();
    return made;
}

// Explicit instantiations for both roads: GLTFRoad2 keys its tables by 32-bit index, GLTFRoad1 by
// string.
template bool DecodeAccessor<GLTFRoad2>(GLTFTables&, GLTF::ByteSpan, const std::int32_t&, int&, std::vector<float>&,
                                        GLTF::ReadReport&);
template bool DecodeAccessor<GLTFRoad1>(GLTFTables&, GLTF::ByteSpan, const NerqUnicodeString&, int&,
                                        std::vector<float>&, GLTF::ReadReport&);
template bool DecodeIndices<GLTFRoad2>(GLTFTables&, GLTF::ByteSpan, const std::int32_t&, std::vector<std::uint32_t>&,
                                       GLTF::ReadReport&);
template bool DecodeIndices<GLTFRoad1>(GLTFTables&, GLTF::ByteSpan, const NerqUnicodeString&,
                                       std::vector<std::uint32_t>&, GLTF::ReadReport&);
template KxSharedPtr<KxModelTexture> BuildTexture<GLTFRoad2>(GLTFTables&, GLTF::ByteSpan, const std::int32_t&,
                                                             const NerqUnicodeString&, TextureCache<GLTFRoad2>&,
                                                             GLTF::ReadReport&);
template KxSharedPtr<KxModelTexture> BuildTexture<GLTFRoad1>(GLTFTables&, GLTF::ByteSpan, const NerqUnicodeString&,
                                                             const NerqUnicodeString&, TextureCache<GLTFRoad1>&,
                                                             GLTF::ReadReport&);
