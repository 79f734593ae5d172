// Material of the model tree. Its texture names live in the first pass of
// its first technique, which SetTextureName creates when missing.
#pragma once

#include <model/KxMaterial3D.h>

#include <vector>

class KxModelMaterial : public KxMaterial3D {
public:
    explicit KxModelMaterial(NerqUnicodeString name = NerqUnicodeString()) : KxMaterial3D(std::move(name)) {}
    KxModelMaterial(const KxModelMaterial&) = default;
    KxModelMaterial& operator=(const KxModelMaterial&) = default;

    // One technique with one default pass (white, opaque, untextured); the
    // name stays.
    void MakeDefault();
    void SetTextureName(const std::vector<NerqUnicodeString>& names);
    // Empty when the material has no pass.
    std::vector<NerqUnicodeString> GetTextureNames() const;

    // The first pass, created with its technique when missing.
    KxPass& FirstPass();
};
