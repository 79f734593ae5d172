/*
 * Gives index-checked access to a material's techniques and a technique's passes, and appends new
 * ones.
 */
#include <model/KxMaterial3D.h>

KxPass* KxTechnique::getPass(int index)
{
    // A negative or too-large index gives null instead of reading outside the list.
    return index >= 0 && index < getNumPasses() ? &m_Passes[index] : nullptr;
}

const KxPass* KxTechnique::getPass(int index) const
{
    return index >= 0 && index < getNumPasses() ? &m_Passes[index] : nullptr;
}

KxPass* KxTechnique::createPass()
{
    // The new pass is default-constructed and returned for the caller to fill in.
    m_Passes.emplace_back();
    return &m_Passes.back();
}

KxTechnique* KxMaterial3D::getTechnique(int index)
{
    return index >= 0 && index < getNumTechniques() ? &m_Techniques[index] : nullptr;
}

const KxTechnique* KxMaterial3D::getTechnique(int index) const
{
    return index >= 0 && index < getNumTechniques() ? &m_Techniques[index] : nullptr;
}

KxTechnique* KxMaterial3D::createTechnique()
{
    // Like createPass, the new technique is appended at the end, so its index is the old technique
    // count.
    m_Techniques.emplace_back();
    return &m_Techniques.back();
}
