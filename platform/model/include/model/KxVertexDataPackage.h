// Per-vertex arrays of one mesh: positions, normals, packed colours, a second
// colour array holding u32 feature (batch) ids, and eight texture-coordinate
// channels. Arrays are tightly packed with the given dimension as stride.
#pragma once

#include <math/KxVector3d.h>

#include <cstddef>
#include <vector>

// Which arrays a package is meant to carry; informational, the arrays
// themselves say what is present.
enum KxVertexDeclaration : unsigned int {
    VO_POSITION = 1,
    VO_NORMAL = 2,
    VO_COLOR = 4,
    VO_SECOND_COLOR = 8,
    VO_TEXTURE_COORD = 16,
};

template <typename T>
struct KxVertexDataPackageTemplate {
    static constexpr int TEXTURE_CHANNELS = 8;

    unsigned int m_nVertexOptions = VO_POSITION | VO_NORMAL | VO_COLOR;
    unsigned short m_nVertexDimension = 3;
    std::vector<T> m_Vertices;
    unsigned short m_nNormalDimension = 3;
    std::vector<T> m_Normals;
    // Packed colours, one per vertex (NERQRGBA of <base/NerqColor.h>).
    std::vector<unsigned int> m_VertexColor;
    // Feature ids, one per vertex (read as _BATCHID by the 3D Tiles export).
    std::vector<unsigned int> m_SecondVertexColor;
    unsigned short m_TexCoordDimension[TEXTURE_CHANNELS] = {2, 2, 2, 2, 2, 2, 2, 2};
    std::vector<T> m_TexCoords[TEXTURE_CHANNELS];

    unsigned int GetVertexCount() const { return Count(m_Vertices, m_nVertexDimension); }
    unsigned int GetNormalCount() const { return Count(m_Normals, m_nNormalDimension); }
    unsigned int GetVertexColorCount() const { return static_cast<unsigned int>(m_VertexColor.size()); }
    unsigned int GetSecondVertexColorCount() const { return static_cast<unsigned int>(m_SecondVertexColor.size()); }
    unsigned int GetTexCoordCount(int channel) const
    {
        return channel >= 0 && channel < TEXTURE_CHANNELS ? Count(m_TexCoords[channel], m_TexCoordDimension[channel]) : 0;
    }

    // Position i; coordinates beyond the dimension read as 0. The caller
    // keeps i below GetVertexCount().
    KxVector3d GetPosition(unsigned int i) const
    {
        KxVector3d v;
        const T* p = m_Vertices.data() + std::size_t(i) * m_nVertexDimension;
        for (int k = 0; k < 3 && k < m_nVertexDimension; ++k)
            v[k] = static_cast<double>(p[k]);
        return v;
    }
    // Writes as many coordinates as the dimension holds; same bound as above.
    void SetPosition(unsigned int i, const KxVector3d& v)
    {
        T* p = m_Vertices.data() + std::size_t(i) * m_nVertexDimension;
        for (int k = 0; k < 3 && k < m_nVertexDimension; ++k)
            p[k] = static_cast<T>(v[k]);
    }

private:
    static unsigned int Count(const std::vector<T>& values, unsigned short dimension)
    {
        return dimension ? static_cast<unsigned int>(values.size() / dimension) : 0;
    }
};

using KxVertexDataPackage = KxVertexDataPackageTemplate<float>;
