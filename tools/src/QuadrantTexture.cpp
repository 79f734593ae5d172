/*
 * Builds one textured quadrilateral whose picture has a different colour in each quadrant, so that
 * a misplaced coordinate or a flipped row shows up as a wrong colour. The mesh and colours are
 * defined once and written in several forms. These are a JPEG file; an .osgb tile with a profile,
 * its image stored in one of several places or made unreadable; and a tileset.json with a b3dm
 * tile in glTF 1 or 2 form. The QuadrantImageFile choice decides where the image goes and what its
 * bytes are.
 */
#include <testdata/QuadrantTexture.h>

#include "SampleData.h"

#include <testdata/ClaimingImages.h>
#include <testdata/GltfTiles.h>
#include <testdata/OsgbTileSet.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osgDB/Options>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace testdata {

namespace {

// Corners all at different distances from their centre, so that a corner is
// known by its place; texture coordinates an affine function of the place.
constexpr double kWidth = 14.0, kHeight = 10.0;

QuadrantVertex Corner(double x, double y)
{
    // Corner(12, 1) has uv (0.05 + 0.9 * 12 / 14, 0.05 + 0.9 / 10) = (0.821, 0.14); the 0.05
    // margins keep every corner away from the image edges and from the colour borders at 0.5.
    return {{x, y, 0.0}, {0.05 + 0.9 * x / kWidth, 0.05 + 0.9 * y / kHeight}};
}

// The picture with its rows bottom first, as scene-graph images keep them.
osg::ref_ptr<osg::Image> QuadrantImage(int side)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(side, side, 1, GL_RGB, GL_UNSIGNED_BYTE);
    image->setInternalTextureFormat(GL_RGB);
    for (int row = 0; row < side; ++row) {
        // Row 0 is the bottom row, so vFromBottom grows with row.
        unsigned char* p = image->data(0, row);
        for (int x = 0; x < side; ++x, p += 3) {
            // Each pixel is sampled at its centre: with side 64, column 31 gives u = 0.492 (left)
            // and column 32 gives 0.508 (right).
            const unsigned rgb = QuadrantColour((x + 0.5) / side, (row + 0.5) / side);
            // The colour is packed as 0xRRGGBB: high byte red, then green, then blue.
            p[0] = static_cast<unsigned char>(rgb >> 16);
            p[1] = static_cast<unsigned char>(rgb >> 8);
            p[2] = static_cast<unsigned char>(rgb);
        }
    }
    return image;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Empty bytes count as a failure, which is how a failed image encoding reaches the caller.
    return !bytes.empty() && static_cast<bool>(out);
}

osg::ref_ptr<osg::Geode> MeshNode(osg::Image* image)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> uvs = new osg::Vec2Array;
    for (const QuadrantVertex& v : QuadrantMesh()) {
        vertices->push_back(osg::Vec3(v.position[0], v.position[1], v.position[2]));
        uvs->push_back(osg::Vec2(v.uv[0], v.uv[1]));
    }
    geometry->setVertexArray(vertices);
    geometry->setTexCoordArray(0, uvs, osg::Array::BIND_PER_VERTEX);
    // 16-bit indices suffice for the four corners.
    osg::ref_ptr<osg::DrawElementsUShort> indices = new osg::DrawElementsUShort(GL_TRIANGLES);
    for (unsigned index : QuadrantTriangles())
        indices->push_back(static_cast<unsigned short>(index));
    geometry->addPrimitiveSet(indices);
    geometry->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

// Column-major east-north-up frame at (lon, lat) on the WGS84 ellipsoid,
// worked out here rather than taken from the program's geodesy.
std::string EastNorthUp(double lon, double lat)
{
    const double a = 6378137.0, e2 = 6.69437999014e-3;
    const double lo = lon * M_PI / 180.0, la = lat * M_PI / 180.0;
    // n is the prime vertical radius of curvature at the latitude.
    const double n = a / std::sqrt(1.0 - e2 * std::sin(la) * std::sin(la));
    // The columns are the east, north and up unit vectors in Earth-centred coordinates, then the
    // point on the ellipsoid at height zero; at lon = lat = 0 they are (0,1,0), (0,0,1), (1,0,0)
    // and (6378137,0,0).
    const double m[16] = {-std::sin(lo), std::cos(lo), 0, 0,
                          -std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la), 0,
                          std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la), 0,
                          n * std::cos(la) * std::cos(lo), n * std::cos(la) * std::sin(lo), n * (1.0 - e2) * std::sin(la), 1};
    std::string text;
    char number[40];
    for (double value : m) {
        // %.17g keeps enough digits for each double to read back exactly.
        std::snprintf(number, sizeof number, "%.17g", value);
        text += (text.empty() ? "" : ",") + std::string(number);
    }
    return "[" + text + "]";
}

// Bytes that start as a JPEG file does and are none.
const Bytes kNoJpeg = {0xFF, 0xD8, 'n', 'o', ' ', 'J', 'P', 'E', 'G'};

Bytes QuadrantB3dm(int version, QuadrantImageFile image)
{
    // glTF keeps Y up and counts v from the picture's top row.
    std::vector<float> positions, uvs;
    for (const QuadrantVertex& v : QuadrantMesh()) {
        // Z-up (x, y, z) becomes Y-up (x, z, -y), and v is flipped: a corner with v = 0.05 from
        // the bottom gets 0.95.
        positions.insert(positions.end(), {float(v.position[0]), float(v.position[2]), float(-v.position[1])});
        uvs.insert(uvs.end(), {float(v.uv[0]), float(1.0 - v.uv[1])});
    }
    GltfAssetBuilder asset;
    const int position = asset.AddFloats(positions, "VEC3");
    const int uv = asset.AddFloats(uvs, "VEC2");
    const int indices = asset.AddIndices(QuadrantTriangles(), 5123);
    const int material = asset.AddTexturedMaterial(
        image == QuadrantImageFile::Undecodable ? kNoJpeg : QuadrantJpeg(), "image/jpeg");
    // glTF 1 refers to objects by string ids such as accessor_0 and declares the binary extension;
    // glTF 2 uses array indices. Both are wrapped with a batch length of zero.
    if (version == 1) {
        auto id = [](const char* kind, int n) { return std::string("\"") + kind + "_" + std::to_string(n) + "\""; };
        return WrapB3dm(asset.Glb1("\"meshes\":{\"mesh_0\":{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                                   id("accessor", position) + ",\"TEXCOORD_0\":" + id("accessor", uv) +
                                   "},\"indices\":" + id("accessor", indices) + ",\"material\":" +
                                   id("material", material) + ",\"mode\":4}]}},"
                                   "\"nodes\":{\"node_0\":{\"meshes\":[\"mesh_0\"]}},"
                                   "\"scene\":\"scene_0\",\"scenes\":{\"scene_0\":{\"nodes\":[\"node_0\"]}},"
                                   "\"extensionsUsed\":[\"KHR_binary_glTF\"]"),
                        "{\"BATCH_LENGTH\":0}");
    }
    return WrapB3dm(asset.Glb2("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                               std::to_string(position) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
                               "},\"indices\":" + std::to_string(indices) + ",\"material\":" +
                               std::to_string(material) + ",\"mode\":4}]}],"
                               "\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]"),
                    "{\"BATCH_LENGTH\":0}");
}

// The picture as the library's plugin for `extension` writes it.
std::vector<unsigned char> QuadrantPictureFile(int side, const char* extension, const char* options)
{
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    // No plugin for the extension, or a failed write, gives empty bytes, which WriteFile then
    // reports as a failure.
    if (!writer)
        return {};
    std::ostringstream out;
    const osg::ref_ptr<osgDB::Options> writing = new osgDB::Options(options);
    if (!writer->writeImage(*QuadrantImage(side), out, writing.get()).success())
        return {};
    const std::string bytes = out.str();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The image file of the set's Textures folder for the kinds that lie there.
std::vector<unsigned char> SetFolderImageBytes(QuadrantImageFile imageFile)
{
    switch (imageFile) {
    case QuadrantImageFile::BmpInSetFolder: return QuadrantPictureFile(64, "bmp", "");
    case QuadrantImageFile::HeaderOf20000: return JpegFileClaiming(20000, 20000);
    case QuadrantImageFile::CutShortInSideCap: return JpegFileClaiming(14000, 14000);
    // Every other kind gets the 64-pixel JPEG at quality 95, as QuadrantJpeg makes it.
    default: return QuadrantPictureFile(64, "jpg", "JPEG_QUALITY 95");
    }
}

} // namespace

const std::vector<QuadrantVertex>& QuadrantMesh()
{
    // Corners in counter-clockwise order seen from +z; the quad is not a rectangle, so swapped
    // corners change its shape.
    static const std::vector<QuadrantVertex> mesh = {Corner(0, 0), Corner(12, 1), Corner(14, 10), Corner(0, 9)};
    return mesh;
}

const std::vector<unsigned>& QuadrantTriangles()
{
    // Two triangles split the quad along the diagonal from corner 0 to corner 2.
    static const std::vector<unsigned> triangles = {0, 1, 2, 0, 2, 3};
    return triangles;
}

unsigned QuadrantColour(double u, double vFromBottom)
{
    // A coordinate of exactly 0.5 counts as right or top.
    const bool right = u >= 0.5, top = vFromBottom >= 0.5;
    return top ? (right ? kQuadrantTopRight : kQuadrantTopLeft) : (right ? kQuadrantBottomRight : kQuadrantBottomLeft);
}

std::vector<unsigned char> QuadrantJpeg(int side)
{
    return QuadrantPictureFile(side, "jpg", "JPEG_QUALITY 95");
}

bool WriteQuadrantJpegFile(const std::string& path)
{
    return WriteFile(path, QuadrantJpeg());
}

bool WriteQuadrantOsgbSet(const std::string& folder, const double position[3], std::string& profile,
                          std::string& error, QuadrantImageFile imageFile)
{
    OsgbTileSetOptions options;
    options.folder = folder;
    std::copy(position, position + 3, options.position);
    // The single tile folder is named as folder 0 of a set of one, Tile_+000_+000.
    const std::string title = TileFolderName(0, 1);
    const std::string tileFolder = JoinPath(folder, "Data/" + title);
    if (!MakeFolder(tileFolder)) {
        error = "cannot create " + tileFolder;
        return false;
    }
    // "Include file" mode copies the image file beside the tile into it; the
    // other modes name a file the tile's reader finds on its own.
    std::string name = kQuadrantImageName, hint = "WriteImageHint=IncludeFile", imageFolder = tileFolder;
    // These kinds keep the image in the set's Textures folder; ../../Textures/ leads there from
    // the tile folder Data/<tile>.
    const bool inSetFolder = imageFile == QuadrantImageFile::InSetFolder ||
                             imageFile == QuadrantImageFile::BmpInSetFolder ||
                             imageFile == QuadrantImageFile::PipeInSetFolder ||
                             imageFile == QuadrantImageFile::HeaderOf20000 ||
                             imageFile == QuadrantImageFile::CutShortInSideCap;
    const std::string fileName = imageFile == QuadrantImageFile::BmpInSetFolder ? "quadrants.bmp" : kQuadrantImageName;
    if (inSetFolder) {
        name = "../../Textures/" + fileName;
        hint = "WriteImageHint=UseExternal";
        imageFolder = JoinPath(folder, "Textures");
    } else if (imageFile == QuadrantImageFile::OutsideSet || imageFile == QuadrantImageFile::LinkedOutOfSet) {
        name = std::string("../../../outside/") + kQuadrantImageName;
        hint = "WriteImageHint=UseExternal";
        imageFolder = JoinPath(folder, "../outside");
    }
    const std::string imagePath = JoinPath(imageFolder, fileName);
    // The pipe kind makes a named pipe in place of the file; opening it for reading blocks until a
    // writer opens the other end.
    const bool pipe = imageFile == QuadrantImageFile::PipeInSetFolder;
    if (!MakeFolder(imageFolder) ||
        !(pipe ? mkfifo(imagePath.c_str(), 0644) == 0
               : WriteFile(imagePath, imageFile == QuadrantImageFile::Undecodable ? kNoJpeg
                                                                                   : SetFolderImageBytes(imageFile)))) {
        error = "cannot write " + imagePath;
        return false;
    }
    // The image stays outside the set; a symbolic link in Textures points at its absolute path,
    // and the tile names the link.
    if (imageFile == QuadrantImageFile::LinkedOutOfSet) {
        name = std::string("../../Textures/") + kQuadrantImageName;
        std::error_code failed;
        std::filesystem::create_directories(JoinPath(folder, "Textures"), failed);
        std::filesystem::create_symlink(std::filesystem::absolute(imagePath),
                                        JoinPath(folder, std::string("Textures/") + kQuadrantImageName), failed);
        if (failed) {
            error = "cannot link the image into " + folder;
            return false;
        }
    }
    osg::ref_ptr<osg::Image> image = QuadrantImage(64);
    // This kind replaces the picture with a 16385 by 1 image whose bytes are all 0x80 and embeds
    // its pixels, so the tile names no image file.
    if (imageFile == QuadrantImageFile::PastSideCap) {
        image->allocateImage(16385, 1, 1, GL_RGB, GL_UNSIGNED_BYTE);
        std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 0x80);
        hint = "WriteImageHint=IncludeData";
    }
    image->setFileName(name);
    osg::ref_ptr<osgDB::Options> write = new osgDB::Options(hint);
    // The tile folder is where include-file mode looks up the image's name.
    write->getDatabasePathList().push_back(tileFolder);
    const std::string tile = JoinPath(folder, kQuadrantTile);
    const bool written = osgDB::writeNodeFile(*MeshNode(image.get()), tile, write.get());
    // Only the include-file copy beside the tile is removed; every other kind leaves the file it
    // wrote where it is.
    if (hint == "WriteImageHint=IncludeFile")
        std::remove(imagePath.c_str());
    if (!written) {
        error = "cannot write " + tile;
        return false;
    }
    // The profile box is the mesh's own extent: x from 0 to 14, y from 0 to 10, z at 0.
    osg::BoundingBoxd box;
    for (const QuadrantVertex& v : QuadrantMesh())
        box.expandBy(osg::Vec3d(v.position[0], v.position[1], v.position[2]));
    // Apart from folder and position, the options keep their defaults, so profileName comes from
    // them.
    profile = JoinPath(folder, options.profileName);
    if (!WriteOsgbProfile(options, {kQuadrantTile}, {box}, profile)) {
        error = "cannot write " + profile;
        return false;
    }
    return true;
}

bool WriteQuadrantTileset(const std::string& folder, int version, double lon, double lat, std::string& tileset,
                          std::string& error, QuadrantImageFile image)
{
    if (!MakeFolder(folder) || !WriteFile(JoinPath(folder, "tile.b3dm"), QuadrantB3dm(version, image))) {
        error = "cannot write the tile in " + folder;
        return false;
    }
    char box[96];
    // An oriented box centred on the quad's middle (7, 5, 0), with half-axes 7, 5 and 1 along x, y
    // and z.
    std::snprintf(box, sizeof box, "[%g,%g,0,%g,0,0,0,%g,0,0,0,1]", kWidth / 2, kHeight / 2, kWidth / 2,
                  kHeight / 2);
    tileset = JoinPath(folder, "tileset.json");
    std::ofstream out(tileset);
    // Version 1 writes asset version 0.0 and a content url; any other version writes 1.0 and uri.
    out << "{\"asset\":{\"version\":\"" << (version == 1 ? "0.0" : "1.0") << "\"},\"geometricError\":100,"
        << "\"root\":{\"transform\":" << EastNorthUp(lon, lat) << ",\"boundingVolume\":{\"box\":" << box
        << "},\"geometricError\":0,\"refine\":\"REPLACE\",\"content\":{\"" << (version == 1 ? "url" : "uri")
        << "\":\"tile.b3dm\"}}}\n";
    // The stream state covers the open and every write.
    if (!out) {
        error = "cannot write " + tileset;
        return false;
    }
    return true;
}

} // namespace testdata
