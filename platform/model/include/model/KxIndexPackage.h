// One primitive set of a mesh: its kind, the indices into the vertex arrays
// and the names of the material passes it is drawn with. Indices are held as
// u32 whatever their width; the width says how they are stored in files.
#pragma once

#include <base/NerqUnicodeString.h>

#include <vector>

enum KxIndexType {
    IT_16BIT = 0,
    IT_32BIT = 1,
};

enum KxPrimitiveType {
    PT_POINT_LIST = 1,
    PT_LINE_LIST = 2,
    PT_LINE_STRIP = 3,
    PT_TRIANGLE_LIST = 4,
    PT_TRIANGLE_STRIP = 5,
    PT_TRIANGLE_FAN = 6,
    PT_QUAD_LIST = 7,
    PT_QUAD_STRIP = 8,
    PT_LINE_LOOP = 9,
    PT_POLYGON = 10,
};

struct KxIndexPackage {
    KxIndexType m_enIndexType = IT_16BIT;
    KxPrimitiveType m_enOperationType = PT_TRIANGLE_LIST;
    std::vector<unsigned int> m_Indexes;
    std::vector<NerqUnicodeString> m_strPassName;

    unsigned int GetVIndexCount() const { return static_cast<unsigned int>(m_Indexes.size()); }
    // Triangles the indices describe: strips, fans, quads and polygons count
    // as the triangles they split into; points and lines count 0.
    unsigned int GetTriangelCount() const;
    // IT_16BIT when every index fits in 16 bits, else IT_32BIT.
    void FitIndexType();
};
