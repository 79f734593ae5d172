/*
 * Writes synthetic textured OBJ tile sets made of pyramid levels, each level with its own texture,
 * material file and OBJ files, followed by a metadata JSON file. WriteObjTileSet builds the meshes
 * directly: level L splits an n×n grid into cells of n>>L tiles, so a cell at level 0 covers the
 * whole set. WriteObjTileSetFromOsgb first generates an OSGB tile set and then converts each of
 * its files through OpenSceneGraph's OBJ writer. Both use the same ObjTileTitle names and the same
 * metadata writer.
 */
#include <testdata/ObjTileSet.h>

#include "SampleData.h"

#include <testdata/OsgbTileSet.h>
#include <testdata/QuadrantTexture.h>

#include <osgDB/Options>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/prettywriter.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace testdata {

namespace {

// The quadrant mesh with its corner at (x0, y0), in offsets from the origin.
void WriteQuadrantMesh(std::ofstream& obj, double x0, double y0)
{
    // Positions are shifted by x0 and y0, and heights are left unchanged.
    for (const QuadrantVertex& v : QuadrantMesh())
        obj << "v " << x0 + v.position[0] << ' ' << y0 + v.position[1] << ' ' << v.position[2] << '\n';
    for (const QuadrantVertex& v : QuadrantMesh())
        obj << "vt " << v.uv[0] << ' ' << v.uv[1] << '\n';
    obj << "usemtl material_0\n";
    const std::vector<unsigned>& triangles = QuadrantTriangles();
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        obj << 'f';
        for (std::size_t k = 0; k < 3; ++k)
            obj << ' ' << triangles[t + k] + 1 << '/' << triangles[t + k] + 1;
        obj << '\n';
    }
}

// One tile: a textured grid over [x0, x0 + size] x [y0, y0 + size], in offsets from the origin.
bool WriteTile(const ObjTileSetOptions& options, const std::string& title, double x0, double y0, double size,
               int seed, std::string& error)
{
    const std::string folder = options.folder;
    const std::string image = title + "_0.jpg";
    // The texture is written first, and the material names it by its bare file name, so the
    // texture must sit beside the OBJ file.
    if (!(options.quadrantTiles ? WriteQuadrantJpegFile(JoinPath(folder, image))
                                : osgDB::writeImageFile(*MakePatternImage(options.textureSize, 3, seed),
                                                        JoinPath(folder, image)))) {
        error = "cannot write " + image;
        return false;
    }
    std::ofstream mtl(JoinPath(folder, title + ".mtl"));
    mtl << "newmtl material_0\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\nmap_Kd " << image << "\n";
    std::ofstream obj(JoinPath(folder, title + ".obj"));
    obj.precision(9);
    obj << "mtllib " << title << ".mtl\n";
    if (options.quadrantTiles) {
        WriteQuadrantMesh(obj, x0, y0);
        // The quadrant branch ignores size and, when it fails, leaves error unset.
        return static_cast<bool>(mtl) && static_cast<bool>(obj);
    }
    // The grid has n×n cells of two triangles each, with n = round(sqrt(trianglesPerTile / 2)) and
    // at least 1. For example, 200 triangles gives n = 10, which makes 121 vertices and 200
    // triangles.
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(options.trianglesPerTile / 2.0))));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = x0 + size * i / n, y = y0 + size * j / n;
            obj << "v " << x << ' ' << y << ' ' << TerrainHeight(x, y) << '\n';
        }
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj << "vt " << double(i) / n << ' ' << double(j) / n << '\n';
    obj << "vn 0 0 1\nusemtl material_0\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Vertices are numbered row by row from 1, with rows of n + 1. For n = 2 and cell (0,
            // 0), a = 1, b = 2, c = 5 and d = 4. Every corner uses the single normal, index 1.
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj << "f " << a << '/' << a << "/1 " << b << '/' << b << "/1 " << c << '/' << c << "/1\n";
            obj << "f " << a << '/' << a << "/1 " << c << '/' << c << "/1 " << d << '/' << d << "/1\n";
        }
    if (!mtl || !obj) {
        error = "cannot write " + title;
        return false;
    }
    return true;
}

bool WriteMetadata(const ObjTileSetOptions& options, const std::string& path)
{
    std::ofstream file(path);
    rapidjson::OStreamWrapper stream(file);
    rapidjson::PrettyWriter<rapidjson::OStreamWrapper> writer(stream);
    writer.StartObject();
    writer.Key("version");
    writer.String("1.0");
    if (!options.latitudeZone.empty()) {
        writer.Key("utm_zone");
        writer.StartObject();
        writer.Key("latitude_zone");
        writer.String(options.latitudeZone.c_str());
        writer.Key("longitude_zone");
        writer.Int(options.longitudeZone);
        writer.EndObject();
    }
    writer.Key("model_transform");
    writer.StartArray();
    // This writes the identity matrix with origin in the last column of the first three rows,
    // which is a pure translation when the matrix is read by rows.
    for (int row = 0; row < 4; ++row) {
        writer.StartArray();
        for (int column = 0; column < 4; ++column) {
            if (column == 3 && row < 3)
                writer.Double(options.origin[row]);
            else
                writer.Int(row == column ? 1 : 0);
        }
        writer.EndArray();
    }
    writer.EndArray();
    writer.Key("tile");
    writer.StartArray();
    // The tile grid is written as [n, n].
    writer.Int(options.tilesPerSide);
    writer.Int(options.tilesPerSide);
    writer.EndArray();
    writer.EndObject();
    file << '\n';
    return static_cast<bool>(file);
}

int LevelsFor(int tilesPerSide)
{
    int levels = 0;
    // Finds the smallest L with 2^L ≥ tilesPerSide: 8 gives 3 and 1 gives 0.
    while ((1 << levels) < tilesPerSide)
        ++levels;
    return levels;
}

// The generated OSGB file covering cell (x, y) of a level of a folder: its
// name holds the quadrants (x + 2 y) that lead to it from the root file.
std::string OsgbFileTitle(const std::string& folderName, int level, int x, int y)
{
    if (level == 0)
        return folderName;
    std::string quadrants;
    for (int k = level - 1; k >= 0; --k)
        quadrants += static_cast<char>('0' + ((x >> k) & 1) + 2 * ((y >> k) & 1));
    return folderName + "_L" + std::to_string(16 + level) + "_" + quadrants;
}

// The working folder is `folder` while this lives: the OBJ writer writes the
// texture files relative to it, as osgconv does where it runs.
class WorkingFolder
{
public:
    // Throws if the folder cannot be entered. The working folder belongs to the whole process, so
    // it changes for every thread.
    explicit WorkingFolder(const std::string& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        // A failed restore is ignored, because a destructor must not throw.
        std::filesystem::current_path(mPrevious, ignored);
    }

private:
    std::filesystem::path mPrevious;
};

} // namespace

std::string ObjTileTitle(int level, int x, int y)
{
    char name[64];
    // y comes before x in the name, so ObjTileTitle(1, 2, 0) gives "tile_1_0_2_tex".
    std::snprintf(name, sizeof name, "tile_%d_%d_%d_tex", level, y, x);
    return name;
}

bool WriteObjTileSet(const ObjTileSetOptions& options, ObjTileSet& result, std::string& error)
{
    result = ObjTileSet();
    const int n = options.tilesPerSide;
    // n & (n − 1) is zero only for powers of two: 8 & 7 is 0, while 6 & 5 is 4.
    if (n < 1 || (n & (n - 1)) != 0) {
        error = "the number of tiles per side must be a power of two";
        return false;
    }
    if (!MakeFolder(options.folder)) {
        error = "cannot create " + options.folder;
        return false;
    }
    const int levels = LevelsFor(n);
    // Levels 0 to the finest; a single-tile set still has the level-1 tile its root refers to.
    const int lastLevel = std::max(levels, 1);
    int seed = 0;
    for (int level = 0; level <= lastLevel; ++level) {
        // At each level the grid steps by n >> level tiles, at least 1. Corners are given in tile
        // units times tileSize, and each cell covers tileSize·n/2^level. With n = 1 there are two
        // levels: a full-size tile and then a half-size tile at the same corner.
        const int step = std::max(1, n >> level);
        const double size = options.tileSize * n / double(1 << level);
        for (int x = 0; x < n; x += step)
            for (int y = 0; y < n; y += step) {
                const std::string title = ObjTileTitle(level, x, y);
                // Each tile takes the next seed. Tiles are written level by level, with x in the
                // outer loop and y in the inner loop.
                if (!WriteTile(options, title, x * options.tileSize, y * options.tileSize, size, seed++, error))
                    return false;
                result.tiles.push_back(JoinPath(options.folder, title + ".obj"));
            }
    }
    result.metadataPath = JoinPath(options.folder, options.metadataName);
    if (!WriteMetadata(options, result.metadataPath)) {
        error = "cannot write " + result.metadataPath;
        return false;
    }
    return true;
}

bool WriteObjTileSetFromOsgb(const ObjTileSetOptions& options, ObjTileSet& result, std::string& error)
{
    result = ObjTileSet();
    const int n = options.tilesPerSide;
    if (n < 2 || (n & (n - 1)) != 0) {
        error = "the number of tiles per side must be a power of two of at least 2";
        return false;
    }
    // The folder is made absolute before WorkingFolder changes the current path, so later relative
    // lookups cannot shift.
    const std::string folder = std::filesystem::absolute(options.folder).string();
    if (!MakeFolder(folder)) {
        error = "cannot create " + folder;
        return false;
    }
    const int levels = LevelsFor(n);
    OsgbTileSetOptions source;
    source.folder = JoinPath(folder, "source");
    source.depth = levels;
    source.childrenPerTile = 4;
    source.trianglesPerFile = options.trianglesPerTile;
    source.largeTile = false;
    source.tileSize = options.tileSize * n;
    // The OSGB source covers the whole set, tileSize·n on a side, at the same origin. Its depth
    // equals the number of levels, with four children per tile, so file (x, y) of level L matches
    // OBJ cell (x·step, y·step).
    std::copy(options.origin, options.origin + 3, source.position);
    source.textureSize = options.textureSize;
    source.jpegFiles = true;
    OsgbTileSet osgb;
    if (!WriteOsgbTileSet(source, osgb, error))
        return false;

    const std::string folderName = TileFolderName(0, 1);
    const std::string osgbFolder = JoinPath(source.folder, "Data/" + folderName);
    osg::ref_ptr<osgDB::Options> objOptions = new osgDB::Options("OutputTextureFiles");
    // The working folder is changed only after the OSGB source is written, and it stays changed
    // until the function returns.
    WorkingFolder here(folder);
    for (int level = 0; level <= levels; ++level) {
        const int step = n >> level;
        for (int x = 0; x < (1 << level); ++x)
            for (int y = 0; y < (1 << level); ++y) {
                const std::string from = JoinPath(osgbFolder, OsgbFileTitle(folderName, level, x, y) + ".osgb");
                osg::ref_ptr<osg::Node> scene = osgDB::readNodeFile(from);
                if (!scene) {
                    error = "cannot read " + from;
                    return false;
                }
                const std::string to = JoinPath(folder, ObjTileTitle(level, x * step, y * step) + ".obj");
                if (!osgDB::writeNodeFile(*scene, to, objOptions.get())) {
                    error = "cannot write " + to;
                    return false;
                }
                result.tiles.push_back(to);
                // sources stays parallel to tiles, one entry per converted file.
                result.sources.push_back(from);
            }
    }
    result.metadataPath = JoinPath(folder, options.metadataName);
    if (!WriteMetadata(options, result.metadataPath)) {
        error = "cannot write " + result.metadataPath;
        return false;
    }
    return true;
}

} // namespace testdata
