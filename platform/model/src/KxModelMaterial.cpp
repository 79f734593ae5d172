/*
 * Builds on KxMaterial3D: the first pass of the first technique carries the material's texture
 * names.
 */
#include <model/KxModelMaterial.h>

void KxModelMaterial::MakeDefault()
{
    // Assigning a fresh KxMaterial3D drops all techniques and passes but keeps the name.
    static_cast<KxMaterial3D&>(*this) = KxMaterial3D(GetName());
    createTechnique()->createPass();
}

KxPass& KxModelMaterial::FirstPass()
{
    // Missing technique or pass is created, so the setter always finds a pass to write.
    KxTechnique* technique = getTechnique(0);
    if (!technique)
        technique = createTechnique();
    KxPass* pass = technique->getPass(0);
    return pass ? *pass : *technique->createPass();
}

void KxModelMaterial::SetTextureName(const std::vector<NerqUnicodeString>& names)
{
    FirstPass().m_TextureUnitNames = names;
}

std::vector<NerqUnicodeString> KxModelMaterial::GetTextureNames() const
{
    // The getter creates nothing; without a first pass it returns an empty list.
    const KxTechnique* technique = getTechnique(0);
    const KxPass* pass = technique ? technique->getPass(0) : nullptr;
    return pass ? pass->m_TextureUnitNames : std::vector<NerqUnicodeString>();
}
