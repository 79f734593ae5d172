// Builders of small 3D Tiles fixtures: the b3dm, glb (glTF 2.0 and the
// KHR_binary_glTF form of glTF 1.0) and pnts containers around given bytes,
// and a glTF asset builder whose buffer views, accessors, images and
// materials a test adds one by one, while it writes meshes, nodes and
// scenes as JSON text itself. Containers are laid out as the 3D Tiles and
// glTF specifications say (chunks padded to 4 bytes, tables to 8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

using Bytes = std::vector<unsigned char>;

// glb of glTF 2.0: header, JSON chunk, and a BIN chunk when bin is not empty.
Bytes WrapGlb2(const std::string& json, const Bytes& bin);
// glb of glTF 1.0 (KHR_binary_glTF): 20-byte header, JSON content, body.
Bytes WrapGlb1(const std::string& json, const Bytes& body);
// b3dm around a glb; the feature-table JSON is padded with blanks so the
// glb starts at a multiple of 8.
Bytes WrapB3dm(const Bytes& glb, const std::string& featureJson = std::string(), const Bytes& featureBinary = Bytes(),
               const std::string& batchJson = std::string(), const Bytes& batchBinary = Bytes());
// b3dm with the header of early 3D Tiles writers, as they laid it out:
// headerLength 20 (batch length, batch table JSON length; no binary part) or
// 24 (batch table JSON and binary lengths, batch length), then the batch
// table as given, unpadded, then the glb.
Bytes WrapLegacyB3dm(int headerLength, const Bytes& glb, std::uint32_t batchLength = 0,
                     const std::string& batchJson = std::string(), const Bytes& batchBinary = Bytes());
// pnts of a feature table and its binary body.
Bytes WrapPnts(const std::string& featureJson, const Bytes& featureBinary);

// Little-endian bytes of numbers.
Bytes FloatBytes(const std::vector<float>& values);
Bytes UintBytes(const std::vector<std::uint32_t>& values, int componentType);

// A glTF asset in the making. Objects are numbered in the order they are
// added; glTF 1.0 output names them "<kind>_<number>" ("accessor_0",
// "bufferView_2", "material_1" ...).
class GltfAssetBuilder {
public:
    // Appends bytes to the body as a buffer view (starting at a multiple of
    // 4); stride 0 writes no "byteStride".
    int AddView(const Bytes& bytes, int stride = 0);
    // An accessor on a view. type: "SCALAR", "VEC2", "VEC3", "VEC4".
    int AddAccessor(int view, int componentType, std::uint32_t count, const std::string& type,
                    std::uint32_t byteOffset = 0, bool normalized = false);
    // A view and a FLOAT accessor of the values.
    int AddFloats(const std::vector<float>& values, const std::string& type);
    // A view and a SCALAR accessor of indices (5121, 5123 or 5125).
    int AddIndices(const std::vector<std::uint32_t>& values, int componentType = 5123);
    // An image stored in a view, a texture showing it and a material
    // showing the texture; returns the material.
    int AddTexturedMaterial(const Bytes& imageBytes, const std::string& mimeType);
    // The same for an image named by uri (a data URI or a file's path).
    int AddUriTexturedMaterial(const std::string& uri);
    // Raw JSON of one more accessor / view (for broken cases); returns its number.
    int AddRawAccessor(const std::string& json);
    int AddRawView(const std::string& json);

    // glTF 2.0 JSON: the objects added, plus `members` (text such as
    // "\"nodes\":[...],\"meshes\":[...],\"scene\":0,\"scenes\":[...]").
    std::string Json2(const std::string& members) const;
    // glTF 1.0 JSON with the objects keyed by id, plus `members`; meshes,
    // nodes and scenes name objects by those ids, and "extensionsUsed"
    // comes with the members.
    std::string Json1(const std::string& members) const;
    Bytes Glb2(const std::string& members) const { return WrapGlb2(Json2(members), body); }
    Bytes Glb1(const std::string& members) const { return WrapGlb1(Json1(members), body); }

    Bytes body;

private:
    struct Accessor {
        int view = -1;
        int componentType = 0;
        std::uint32_t count = 0, byteOffset = 0;
        std::string type, raw;
        bool normalized = false;
    };
    struct View {
        std::size_t offset = 0, length = 0;
        int stride = 0;
        std::string raw;
    };
    struct Image {
        int view = -1;  // -1: named by uri
        std::string mimeType, uri;
    };
    std::vector<Accessor> m_accessors;
    std::vector<View> m_views;
    std::vector<Image> m_images;
};

// A glTF 1.0 b3dm as older converters wrote them: one mesh of one
// triangle-list primitive (positions, normals, texture coordinates,
// 16-bit indices of two triangles) textured with the given PNG; CESIUM_RTC
// with `rtc`; the scene has two roots: a "Y_UP_Transform" node whose matrix
// turns Y up into Z up and shows the mesh, and a plain node showing it again,
// translated by (100, 0, 0).
Bytes MakeGltf1B3dm(const Bytes& png, const double rtc[3]);
// A glTF 1.0 b3dm as older converters wrote them: a square of 2 × `half`
// metres lying on the WGS84 ellipsoid at (lon, lat) degrees, textured with
// the PNG (texture coordinates (0,0) at its south-west corner, (1,1) at its
// north-east one). CESIUM_RTC holds the Earth-centred point of the place;
// the one root, node "Y_UP_Transform" (no "name" member: glTF 1.0 names a
// node by its id), turns Y up into Z up, and the corners are stored Y up
// around the centre.
Bytes MakeGltf1GroundB3dm(const Bytes& png, double lon, double lat, double half);

} // namespace testdata
