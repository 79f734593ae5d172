// Test helpers for the glTF roads: reading fixture bytes into a model node,
// and looking at what the builder made.
#pragma once

#include <s3m/B3DMReader.h>
#include <s3m/S3MBTool.h>

#include <fileparser/KxImageOperator.h>
#include <model/KxModelNode.h>
#include <testdata/GltfTiles.h>

#include <proj.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace gltfroad {

using testdata::Bytes;

// A PNG file of one grey, for tiles whose image must decode.
inline Bytes Png(unsigned width, unsigned height)
{
    KxTextureData pixels;
    pixels.m_nWidth = width;
    pixels.m_nHeight = height;
    pixels.m_enFormat = PF_RGBA8;
    pixels.m_Pixels.assign(std::size_t(width) * height * 4, 90);
    return KxImageOperator::EncodePng(pixels);
}

// Reads b3dm bytes as the tile "tile.b3dm" (output "/nowhere/tile.s3mb")
// through the road of glTF `version`.
inline B3DMReadResult Read(S3MBTool& tool, KxModelNode& node, const Bytes& b3dm, int version = 2,
                           bool ownContent = true, const std::string& outputFolder = "/nowhere/")
{
    if (node.GetPagedLOD(0) == nullptr)
        node.AddPagedLOD();
    return ReadB3DMBytes(tool, GLTF::ByteSpan(b3dm.data(), b3dm.size()), NerqUnicodeString("/in/tile.b3dm"),
                         NerqUnicodeString(outputFolder.c_str()), node, NerqUnicodeString("tile.s3mb"), ownContent,
                         version);
}

struct Placed
{
    KxModelGeode* geode;
    KxSharedPtr<KxModelSkeleton> skeleton;
};

// Every skeleton of the node's first level, geode by geode.
inline std::vector<Placed> Skeletons(const KxModelNode& node)
{
    std::vector<Placed> all;
    for (KxModelGeode* geode : node.GetPagedLOD(0)->GetGeodes())
        for (const auto& entry : geode->GetEMapPack().m_mapSkeleton)
            all.push_back({geode, entry.second});
    return all;
}

inline std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The errors, losses and warnings of a read, a line each.
inline std::string Problems(const B3DMReadResult& result)
{
    return Lines(result.report.errors) + Lines(result.report.losses) + Lines(result.report.warnings);
}

// Longitude, latitude (degrees) and height of an Earth-centred point, by
// PROJ (EPSG:4978 to EPSG:4979): a check apart from the program's geodesy.
inline NerqPoint3D GeodeticByProj(const double ecef[3])
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* transform = proj_create_crs_to_crs(context, "EPSG:4978", "EPSG:4979", nullptr);
    PJ* normalized = proj_normalize_for_visualization(context, transform);
    const PJ_COORD out = proj_trans(normalized, PJ_FWD, proj_coord(ecef[0], ecef[1], ecef[2], 0));
    proj_destroy(normalized);
    proj_destroy(transform);
    proj_context_destroy(context);
    return NerqPoint3D(out.lpz.lam, out.lpz.phi, out.lpz.z);
}

// The east, north and up parts of an Earth-centred direction at a place
// (longitude and latitude in degrees), worked out by hand.
inline KxVector3d Enu(const NerqPoint3D& place, const KxVector3d& d)
{
    const double lon = place.x * 0.017453292519943295, lat = place.y * 0.017453292519943295;
    return KxVector3d(-std::sin(lon) * d.x + std::cos(lon) * d.y,
                      -std::sin(lat) * std::cos(lon) * d.x - std::sin(lat) * std::sin(lon) * d.y + std::cos(lat) * d.z,
                      std::cos(lat) * std::cos(lon) * d.x + std::cos(lat) * std::sin(lon) * d.y + std::sin(lat) * d.z);
}

// A glTF 2.0 scene of one node showing mesh 0, which has one primitive.
inline std::string OneNode(const std::string& primitive)
{
    return "\"meshes\":[{\"primitives\":[" + primitive +
           "]}],\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]";
}

} // namespace gltfroad
