// Materials and textures of the b3dm export. A texture that arrived as a PNG or
// JPEG file goes into the glb as it is; others are encoded once per file and
// per texture name, in memory.
#include <tiles3d/GltfBuild.h>

#include <tiles3d/B3DMThread.h>
#include <tiles3d/ExportPaths.h>

#include <base/NerqColor.h>
#include <fileparser/KxImageOperator.h>
#include <gltf/GLTFAsset.h>
#include <gltf/GLTFMaterial.h>
#include <model/KxTextureData.h>

namespace {

GLTF::MaterialCommon::Color ToColor(const KxColorValue3D& c)
{
    return {float(c.r), float(c.g), float(c.b), float(c.a)};
}

} // namespace

std::array<double, 4> DecodePackedColor(unsigned int packed)
{
    return {NERQREDVAL(packed) / 255.0, NERQGREENVAL(packed) / 255.0, NERQBLUEVAL(packed) / 255.0,
            NERQALPHAVAL(packed) / 255.0};
}

bool BuildGltfMaterial(B3DMThread& worker, COLLADA2GLTF::Writer* writer, const KxSharedPtr<KxModelMaterial>& material,
                       int n)
{
    GLTF::MaterialCommon* out = writer->asset->create<GLTF::MaterialCommon>();
    out->name = UnicodeToStdString(material->GetName());
    out->technique = GLTF::MaterialCommon::Technique::PHONG;

    const KxTechnique* technique = material->getTechnique(0);
    const KxPass* found = technique ? technique->getPass(0) : nullptr;
    const KxPass pass = found ? *found : KxPass();
    // A colour that is not opaque is drawn blended, whatever the flag says.
    out->transparent = pass.m_bTransparent || pass.m_Diffuse.a < 1.0;
    out->values.ambient = ToColor(pass.m_Ambient);

    const std::vector<NerqUnicodeString> textureNames = material->GetTextureNames();
    if (!textureNames.empty()) {
        const auto texture = worker.mTexturesByName.find(textureNames.front());
        if (texture != worker.mTexturesByName.end() && texture->second)
            out->values.diffuseTexture = BuildGltfTexture(worker, writer, texture->second);
        else
            RecordExportLog("texture " + textureNames.front().ToStd() + " is missing; material " +
                                material->GetName().ToStd() + " is drawn untextured",
                            __FILE__, __LINE__);
    }
    // The material's own colour; a texture is shown as it is, with the
    // colour's alpha only.
    if (!out->values.diffuseTexture)
        out->values.diffuse = ToColor(pass.m_Diffuse);
    else if (pass.m_Diffuse.a < 1.0)
        out->values.diffuse = GLTF::MaterialCommon::Color{1.0f, 1.0f, 1.0f, float(pass.m_Diffuse.a)};
    out->values.emission = ToColor(pass.m_Emissive);
    out->values.specular = ToColor(pass.m_Specular);
    out->values.shininess = static_cast<float>(pass.m_dShininess);
    out->doubleSided = true;

    const COLLADA2GLTF::UniqueId effectId{kEffectIdKind, static_cast<unsigned long long>(n)};
    writer->materialEffects[effectId] = out;
    writer->effectInstances[{kMaterialIdKind, static_cast<unsigned long long>(n)}] = effectId;
    return true;
}

GLTF::Texture* BuildGltfTexture(B3DMThread& worker, COLLADA2GLTF::Writer* writer,
                                const KxSharedPtr<KxModelTexture>& texture)
{
    GLTF::Image*& image = worker.mImagesByName[texture->GetName()];
    if (!image) {
        const KxTextureData* data = texture->GetTextureData();
        std::vector<unsigned char> bytes;
        if (data && data->IsEncoded())
            bytes = data->m_Encoded;  // the image file as it arrived, byte for byte
        else if (data && data->IsValid())
            bytes = KxTextureData::HasAlpha(data->m_enFormat)
                        ? KxImageOperator::EncodePng(*data, KxImageOperator::kFastPngLevel)
                        : KxImageOperator::EncodeJpeg(*data);
        if (bytes.empty()) {
            RecordExportLog("texture " + texture->GetName().ToStd() + " has no pixels; drawn untextured",
                            __FILE__, __LINE__);
            worker.mImagesByName.erase(texture->GetName());
            return nullptr;
        }
        image = writer->asset->create<GLTF::Image>(std::move(bytes));
    }
    GLTF::Texture* out = writer->asset->create<GLTF::Texture>();
    out->source = image;
    out->sampler = writer->asset->globalSampler;
    return out;
}
