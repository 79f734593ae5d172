// A textured tile that shows every flip and swap of its texture: a picture of
// four plain quadrants of different colours on a small mesh whose corners are
// all at different distances from its centre, so that a vertex is known by
// its place in any frame. Written as the sources of each conversion road: an
// OSGB tile set (JPEG embedded in the tile), a 3D Tiles tileset of glTF 2.0 or
// glTF 1.0 b3dm (JPEG in the body) and, through ObjTileSetOptions, OBJ tiles.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testdata {

struct QuadrantVertex
{
    std::array<double, 3> position;  // metres, x east, y north, z up
    std::array<double, 2> uv;        // v counted from the picture's bottom row, as OpenGL counts it
};

// The mesh: four corners, two triangles (QuadrantTriangles), texture
// coordinates an affine function of the place, each well inside a quadrant.
const std::vector<QuadrantVertex>& QuadrantMesh();
const std::vector<unsigned>& QuadrantTriangles();

// Colours (0xRRGGBB) of the quadrants as the picture is seen: top left, top
// right, bottom left, bottom right.
constexpr unsigned kQuadrantTopLeft = 0xe01e1e, kQuadrantTopRight = 0x1ec81e, kQuadrantBottomLeft = 0x1e1ee0,
                   kQuadrantBottomRight = 0xe01ee0;
// The colour at (u, v), v counted from the bottom row.
unsigned QuadrantColour(double u, double vFromBottom);

// The picture as a JPEG file, `side` pixels a side.
std::vector<unsigned char> QuadrantJpeg(int side = 64);
// Writes it to a file.
bool WriteQuadrantJpegFile(const std::string& path);

// How the OSGB tile keeps its picture.
enum class QuadrantImageFile
{
    Embedded,        // a JPEG file inside the tile
    Undecodable,     // a file inside the tile, named quadrants.jpg, that is no JPEG
    InSetFolder,     // ../../Textures/quadrants.jpg: a folder of the set, beside Data
    OutsideSet,      // ../../../outside/quadrants.jpg: beside the set's folder
    LinkedOutOfSet,  // ../../Textures/quadrants.jpg, a symbolic link to that file beside the set's folder
    PastSideCap,     // raw pixels inside the tile, named quadrants.jpg, 16385 wide: past any texture's side
    BmpInSetFolder,  // ../../Textures/quadrants.bmp: a BMP file, which no texture keeps as it is
    PipeInSetFolder, // ../../Textures/quadrants.jpg, a named pipe
    HeaderOf20000,   // ../../Textures/quadrants.jpg, a JPEG file whose header claims 20000 x 20000
    CutShortInSideCap, // ../../Textures/quadrants.jpg, a JPEG file of 629 bytes whose header claims 14000 x 14000
};

// The tile's name in the set, and the name of its picture.
constexpr const char* kQuadrantTile = "Data/Tile_+000_+000/Tile_+000_+000.osgb";
constexpr const char* kQuadrantImageName = "quadrants.jpg";

// An OSGB tile set of one tile folder holding the mesh as its one file
// (kQuadrantTile), at (lon, lat, height) on the local ellipsoid frame, with
// its XML cache profile; the profile's path in `profile`.
bool WriteQuadrantOsgbSet(const std::string& folder, const double position[3], std::string& profile,
                          std::string& error, QuadrantImageFile image = QuadrantImageFile::Embedded);

// A tileset.json of one b3dm tile (tile.b3dm) of glTF `version` (2, or 1
// with KHR_binary_glTF) holding the mesh, stored Y up as glTF has it, placed
// at (lon, lat) by the tile's transform; the tileset's path in `tileset`. The
// picture is embedded, or (Undecodable) bytes that are no JPEG stand for it.
bool WriteQuadrantTileset(const std::string& folder, int version, double lon, double lat, std::string& tileset,
                          std::string& error, QuadrantImageFile image = QuadrantImageFile::Embedded);

} // namespace testdata
