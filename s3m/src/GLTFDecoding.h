// Accessor data and textures out of a glb's binary body, by way of the
// tables of one road (GLTFRoad2 or GLTFRoad1). Everything is checked against
// the body; what cannot be read is reported and comes back empty.
#pragma once

#include "GLTFRoads.h"

#include <gltf/ByteSpan.h>
#include <gltf/ReadReport.h>
#include <model/KxModelTexture.h>
#include <model/KxSharedPtr.h>

#include <map>
#include <vector>

// The entry of a table under key; null when there is none.
template <class Map, class Key>
const typename Map::mapped_type* Find(const Map& map, const Key& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// The accessor's numbers as floats, `components` per element; false (and out
// empty) when it names no data, its type is not SCALAR or VEC2 to VEC4, or
// it does not fit its buffer view and the body.
template <class Road>
bool DecodeAccessor(GLTFTables& tables, GLTF::ByteSpan body, const typename Road::Key& accessor, int& components,
                    std::vector<float>& out, GLTF::ReadReport& report);

// The accessor's indices (unsigned 8-, 16- or 32-bit SCALAR).
template <class Road>
bool DecodeIndices(GLTFTables& tables, GLTF::ByteSpan body, const typename Road::Key& accessor,
                   std::vector<std::uint32_t>& out, GLTF::ReadReport& report);

// Textures already made for one asset, by the name they end with: the key
// of their image's buffer view, or "u" and the image's key for an image
// named by uri.
template <class Road>
using TextureCache = std::map<std::string, KxSharedPtr<KxModelTexture>>;

// The texture that the material shows, decoded from the image bytes of the
// body (or those an image's uri gave) and named namePrefix + the cache key;
// empty when the material
// shows none or the image does not decode. Primitives whose materials lead to
// one image share one texture.
template <class Road>
KxSharedPtr<KxModelTexture> BuildTexture(GLTFTables& tables, GLTF::ByteSpan body, const typename Road::Key& material,
                                         const NerqUnicodeString& namePrefix, TextureCache<Road>& cache,
                                         GLTF::ReadReport& report);
