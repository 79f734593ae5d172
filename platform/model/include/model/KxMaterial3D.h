// Material description as the renderer sees it: techniques of passes, each
// pass with its colours, shininess, transparency and texture unit names.
#pragma once

#include <model/KxModelEntity.h>

#include <base/KxColorValue3D.h>
#include <base/NerqUnicodeString.h>

#include <vector>

struct KxPass {
    KxColorValue3D m_Ambient{1.0, 1.0, 1.0, 1.0};
    KxColorValue3D m_Diffuse{1.0, 1.0, 1.0, 1.0};
    KxColorValue3D m_Specular{0.0, 0.0, 0.0, 1.0};
    KxColorValue3D m_Emissive{0.0, 0.0, 0.0, 1.0};
    double m_dShininess = 0.0;
    bool m_bTransparent = false;
    // Names of the textures, one per texture unit, in unit order.
    std::vector<NerqUnicodeString> m_TextureUnitNames;
};

class KxTechnique {
public:
    // Null when index is out of range.
    KxPass* getPass(int index);
    const KxPass* getPass(int index) const;
    int getNumPasses() const { return static_cast<int>(m_Passes.size()); }
    KxPass* createPass();

private:
    std::vector<KxPass> m_Passes;
};

class KxMaterial3D : public KxModelEntity {
public:
    explicit KxMaterial3D(NerqUnicodeString name = NerqUnicodeString()) : KxModelEntity(std::move(name)) {}
    KxMaterial3D(const KxMaterial3D&) = default;
    KxMaterial3D& operator=(const KxMaterial3D&) = default;

    KxModelEntityType GetType() const override { return ET_MATERIAL; }

    // Null when index is out of range.
    KxTechnique* getTechnique(int index);
    const KxTechnique* getTechnique(int index) const;
    int getNumTechniques() const { return static_cast<int>(m_Techniques.size()); }
    KxTechnique* createTechnique();

private:
    std::vector<KxTechnique> m_Techniques;
};
