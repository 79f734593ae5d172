// Turning an indexed primitive of triangles (a list, a strip or a fan) into a
// list of unshared triangles, three new vertices each, as S3M tiles store
// glTF content.
#pragma once

#include <model/KxIndexPackage.h>
#include <model/KxVertexDataPackage.h>

#include <cstdint>

struct TriangleExpansion
{
    std::uint64_t triangles = 0;  // triangles written
    std::uint64_t dropped = 0;    // triangles left out: an index past the vertices
    bool badIndices = false;      // a point or line primitive names a vertex that does not exist
};

// Triangle lists, strips and fans become a triangle list over 3T new
// vertices (positions, normals, colours, feature ids and texture channel 0
// copied along), with indices 0 to 3T−1, 16-bit below 65536 vertices. A
// triangle whose index lies past the vertices is left out. Points and lines
// are left as they are; an index of theirs past the vertices is reported in
// badIndices.
TriangleExpansion ExpandIndexedTriangles(KxVertexDataPackage& vertices, KxIndexPackage& indices);
