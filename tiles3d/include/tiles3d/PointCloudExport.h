// OSGB tiles to pnts point clouds: every vertex of every geometry of a tile
// becomes a point, with its colour and normal when the tile carries them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <osg/Matrixd>

namespace osg { class Node; }

// The points gathered from one tile: 3 floats per position and normal, 4 bytes
// (red, green, blue, alpha) per colour.
struct PointAttributes
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<uint8_t> colours;
    // A geometry gave points without one colour (normal) per vertex: the tile
    // is written without colours (normals).
    bool someWithoutColours = false;
    bool someWithoutNormals = false;
};

// Gathers the points of the geometries of every geode below `node`. `toTile`
// is the product of the transforms above `node`; every transform met on the
// way down is applied to positions, its rotation to normals.
void CollectPointAttributes(const osg::Node* node, PointAttributes& points,
                            const osg::Matrixd& toTile = osg::Matrixd());

// Reads one tile and writes its .pnts file. False when the tile could not be
// read, held no point, or the file could not be written (`error` says which).
bool WritePntsFile(const std::string& tilePath, const std::string& pntsPath, std::string* error = nullptr);
