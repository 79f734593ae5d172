/*
 * Counts the triangles an index list draws for each primitive type, and picks the narrowest index
 * width that holds every index.
 */
#include <model/KxIndexPackage.h>

#include <algorithm>

unsigned int KxIndexPackage::GetTriangelCount() const
{
    const unsigned int n = GetVIndexCount();
    switch (m_enOperationType) {
    case PT_TRIANGLE_LIST:
        return n / 3;
    case PT_TRIANGLE_STRIP:
    case PT_TRIANGLE_FAN:
    case PT_POLYGON:
        // Strips, fans and polygons add one triangle per index after the first two: 5 indices give
        // 3 triangles.
        return n >= 3 ? n - 2 : 0;
    case PT_QUAD_LIST:
        // Each whole quad gives two triangles and leftover indices are dropped: 8 or 9 indices
        // give 4.
        return n / 4 * 2;
    case PT_QUAD_STRIP:
        // Each pair of indices after the first two adds one quad, which is two triangles: 6 or 7
        // indices give 4.
        return n >= 4 ? (n - 2) / 2 * 2 : 0;
    default:
        return 0;
    }
}

void KxIndexPackage::FitIndexType()
{
    // An empty list passes all_of and is given 16-bit indices.
    const bool fits = std::all_of(m_Indexes.begin(), m_Indexes.end(), [](unsigned int i) { return i <= 0xFFFFu; });
    m_enIndexType = fits ? IT_16BIT : IT_32BIT;
}
