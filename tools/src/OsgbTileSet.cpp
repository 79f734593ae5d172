/*
 * Generates a synthetic tile set of .osgb files on disk plus an XML profile that lists each
 * folder's root file. WriteOsgbTileSet lays the folders out on a square grid and hands each one to
 * a FolderWriter. The writer saves the root file of its area and then, depth first, the finer
 * files of its quadrants, linking them through paged LOD nodes. Each writer gathers the paths it
 * wrote, the links it left unwritten and the bounding box of all its geometry. These are copied
 * into the result, and the boxes feed the profile's height range and spheres.
 */
#include <testdata/OsgbTileSet.h>

#include "SampleData.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osg/Texture2D>
#include <osgDB/Options>
#include <osgDB/WriteFile>

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace testdata {

namespace {

// Cells per side of the mesh that holds more vertices than 16-bit indices reach.
constexpr int kLargeMeshCells = 256;
constexpr int kFirstLevelNumber = 17;  // oblique exports count levels from their own base

// A square on the ground: x0, y0 is its minimum corner and size its side.
struct Area
{
    double x0, y0, size;
    // Quadrant q takes bit 0 as the x half and bit 1 as the y half: with x0 = y0 = 0 and size 8,
    // quadrant 3 is {4, 4, 4}.
    Area Quadrant(int q) const { return {x0 + (q % 2) * size / 2, y0 + (q / 2) * size / 2, size / 2}; }
    double CenterX() const { return x0 + size / 2; }
    double CenterY() const { return y0 + size / 2; }
};

std::string Format(const char* format, double value)
{
    // snprintf cuts texts longer than 63 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Writes the files of one tile folder. Its textures, write options and JPEG list live as long as
// the writer, so every file of the folder goes through one writer, and the JPEG files it wrote are
// deleted when it is destroyed.
class FolderWriter
{
public:
    FolderWriter(const OsgbTileSetOptions& options, int folderIndex, const std::string& folderPath,
                 const std::string& tileName)
        : mOptions(options), mFolderIndex(folderIndex), mFolderPath(folderPath), mTileName(tileName)
    {
        // In "include file" mode the writer copies each image's file into the
        // .osgb; the files are written next to it and removed afterwards.
        mWriteOptions = new osgDB::Options(options.jpegFiles ? "WriteImageHint=IncludeFile" : "WriteImageHint=IncludeData");
        mWriteOptions->getDatabasePathList().push_back(folderPath);
        mMeshTexture = MakeTexture(MeshImage(options.textureSize, folderIndex, 0));
        mRoofTexture = MakeTexture(MakePatternImage(options.textureSize, options.jpegFiles ? 3 : 4, folderIndex + 7));
        // A failed roof write is only recorded here; WriteFile then refuses every file of the
        // folder at its error check.
        if (options.jpegFiles && !WriteJpeg(*mRoofTexture->getImage(), tileName + "_roof.jpg"))
            mError = "cannot write the roof texture of " + tileName;
    }

    ~FolderWriter()
    {
        // This runs after all writes; in include-file mode each .osgb already holds a copy of its
        // JPEG.
        for (const std::string& file : mImageFiles)
            std::remove(file.c_str());
    }

    // Writes the file covering the area and, below it, its finer files.
    bool WriteFile(const std::string& name, const Area& area, int level, bool large)
    {
        // The root file lies in the tile folder; every finer file, whatever its level, lies in
        // ChildFolder.
        const std::string folder = level == 0 ? mFolderPath : ChildFolder();
        if (!MakeFolder(folder)) {
            mError = "cannot create " + folder;
            return false;
        }
        const std::string path = JoinPath(folder, name + ".osgb");
        osg::ref_ptr<osg::Group> root = new osg::Group;
        root->setName(name);
        // Clamped to 1..4 because a file splits into at most its four quadrants.
        const int children = std::max(1, std::min(4, mOptions.childrenPerTile));
        std::vector<std::pair<std::string, Area>> finer;
        // With level colours, each level's mesh texture is replaced before its meshes are built;
        // in JPEG mode the texture is replaced further down instead.
        if (mOptions.levelColours && !mOptions.jpegFiles)
            mMeshTexture = MakeTexture(MeshImage(mOptions.textureSize, 0, level));
        // At the last level, unwrittenFinerFiles still adds the links, but the recursion never
        // writes their targets, and their paths go to unwrittenFiles.
        if (level < mOptions.depth || mOptions.unwrittenFinerFiles) {
            // The file's triangle budget is shared among its children and is never under 2: 8000
            // over 4 children gives 2000 each, which CellsFor turns into 32 cells per side.
            const int triangles = std::max(2, mOptions.trianglesPerFile / children);
            for (int q = 0; q < children; ++q) {
                const Area part = area.Quadrant(q);
                const std::string childName = ChildName(name, level, q);
                osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
                // Only the first quadrant of the large tile gets the oversized mesh.
                lod->addChild(MakeTransform(part, large && q == 0 ? kLargeMeshCells : CellsFor(triangles)));
                lod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
                // Ranges are in screen pixels: the coarse mesh shows below 256, and the finer file
                // is paged in from 256 up.
                lod->setRange(0, 0.0f, 256.0f);
                lod->setFileName(1, LinkText(level, childName));
                lod->setRange(1, 256.0f, 1e30f);
                lod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
                lod->setCenter(osg::Vec3(part.CenterX(), part.CenterY(), 0.0f));
                // 0.75 of the side exceeds the half-diagonal (about 0.707 of the side), so the
                // sphere encloses the quadrant.
                lod->setRadius(static_cast<float>(part.size * 0.75));
                root->addChild(lod);
                // Only recorded here: finer files are written after this file is saved, so
                // files.front() stays the root.
                if (level < mOptions.depth)
                    finer.emplace_back(childName, part);
                else
                    unwrittenFiles.push_back(JoinPath(ChildFolder(), childName + ".osgb"));
            }
        } else {
            // A leaf file holds one mesh over its whole area at the full triangle budget.
            root->addChild(MakeTransform(area, large ? kLargeMeshCells : CellsFor(mOptions.trianglesPerFile)));
        }
        if (mOptions.jpegFiles) {
            // The side doubles with the number of files written so far, cycling through 1, 2 and 4
            // times: with textureSize 512, the third file (two written) gets 2048.
            const int side = mOptions.textureSize << (files.size() % 3);
            mMeshTexture = MakeTexture(MeshImage(side, mFolderIndex + int(files.size()), level));
            // The JPEG must exist before the .osgb is written, because include-file mode copies it
            // from the database path.
            if (!WriteJpeg(*mMeshTexture->getImage(), name + ".jpg")) {
                mError = "cannot write the texture of " + path;
                return false;
            }
            // The meshes were built with the previous texture, so they are pointed at the new one
            // here.
            SetMeshTexture(*root);
        }
        // An earlier error, such as the roof JPEG failing in the constructor, also blocks this
        // write.
        if (!mError.empty() || !osgDB::writeNodeFile(*root, path, mWriteOptions.get())) {
            mError = "cannot write " + path;
            return false;
        }
        files.push_back(path);
        // Only the root call can pass large as true, so largeTile is the folder's root file.
        if (large)
            largeTile = path;
        // Depth first: a failure anywhere returns false without writing the remaining siblings.
        for (const auto& [childName, part] : finer)
            if (!WriteFile(childName, part, level + 1, false))
                return false;
        return true;
    }

    const std::string& Error() const { return mError; }

    std::vector<std::string> files;
    std::vector<std::string> unwrittenFiles;
    std::string largeTile;
    // Grows with every mesh and roof vertex, in world coordinates, before the transform's offset
    // is taken out.
    osg::BoundingBoxd box;

private:
    osg::ref_ptr<osg::Image> MeshImage(int side, int seed, int level) const
    {
        // Level colours give a plain image per level; otherwise the image is a pattern built from
        // the seed.
        return mOptions.levelColours ? MakePlainImage(side, LevelColour(level)) : MakePatternImage(side, 3, seed);
    }

    static osg::ref_ptr<osg::Texture2D> MakeTexture(osg::ref_ptr<osg::Image> image)
    {
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
        texture->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
        texture->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
        return texture;
    }

    // Writes the image as a JPEG file in the folder and names it by that file.
    bool WriteJpeg(osg::Image& image, const std::string& name)
    {
        const std::string path = JoinPath(mFolderPath, name);
        // The path is listed before the write, so a partly written file is deleted too.
        mImageFiles.push_back(path);
        // The bare name is what include-file mode looks up in the database path folder.
        image.setFileName(name);
        return osgDB::writeImageFile(image, path);
    }

    // The terrain meshes of a file built before its texture was chosen get it now.
    void SetMeshTexture(osg::Node& node)
    {
        struct Visitor : osg::NodeVisitor {
            explicit Visitor(osg::Texture2D* t) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), texture(t) {}
            void apply(osg::Geode& geode) override
            {
                // Only drawables named terrain are retextured; the roofs keep their own texture.
                for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
                    if (geode.getDrawable(i)->getName() == "terrain")
                        geode.getDrawable(i)->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture);
            }
            osg::Texture2D* texture;
        } visitor(mMeshTexture.get());
        node.accept(visitor);
    }

    // The folder of the finer files.
    std::string ChildFolder() const
    {
        if (mOptions.childFolder.empty())
            return mFolderPath;
        // With childFolderPerTile the tile name is appended to the folder name, so children and
        // Tile_+000_+000 give childrenTile_+000_+000; lexically_normal then removes any dot
        // segments in the option.
        const std::string folder =
            JoinPath(mFolderPath, mOptions.childFolder + (mOptions.childFolderPerTile ? mTileName : ""));
        return std::filesystem::path(folder).lexically_normal().string();
    }

    // The link from a file of `level` to its finer file `childName`.
    std::string LinkText(int level, const std::string& childName) const
    {
        std::string text = childName + ".osgb";
        // Only the root's links reach into the child folder; finer files already lie there, so
        // their links are bare names.
        if (level == 0 && !mOptions.childFolder.empty())
            text = mOptions.childFolder + (mOptions.childFolderPerTile ? mTileName : "") + "/" + text;
        // Lowercasing the whole link makes it differ in case from the file name:
        // Tile_+000_+000_L17_0.osgb becomes tile_+000_+000_l17_0.osgb.
        if (mOptions.linksInOtherCase)
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Picks cells per side so that twice the cells squared is near the budget: 8000 triangles give
    // lround(sqrt 4000) = 63, that is 7938 triangles, and any budget of 2 or less gives 1.
    static int CellsFor(int triangles) { return std::max(1, static_cast<int>(std::lround(std::sqrt(triangles / 2.0)))); }

    std::string ChildName(const std::string& parent, int level, int q) const
    {
        // The quadrant digits after the parent's last underscore are kept, so names carry the
        // whole quadrant path: child 2 of root Tile_+000_+000 is Tile_+000_+000_L17_2, and its
        // child 1 is Tile_+000_+000_L18_21.
        std::string path = level == 0 ? std::string() : parent.substr(parent.rfind('_') + 1);
        return mTileName + "_L" + std::to_string(kFirstLevelNumber + level) + "_" + path + std::to_string(q);
    }

    // A transform to the area's centre above a geode whose vertices are relative to it.
    osg::ref_ptr<osg::MatrixTransform> MakeTransform(const Area& area, int cells)
    {
        osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
        // The offset lives in this double-precision matrix, so the float vertices only hold
        // distances within the area.
        transform->setMatrix(osg::Matrixd::translate(area.CenterX(), area.CenterY(), 0.0));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(MakeMesh(area, cells));
        geode->addDrawable(MakeRoof(area));
        transform->addChild(geode);
        return transform;
    }

    osg::ref_ptr<osg::Geometry> MakeMesh(const Area& area, int n)
    {
        // An n-cell grid has n + 1 vertices per side; rows run in y and each row in x, so vertex
        // (i, j) has index j * side + i.
        const int side = n + 1;
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec2Array> uvs = new osg::Vec2Array;
        osg::ref_ptr<osg::UIntArray> ids = new osg::UIntArray;
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const double x = area.x0 + area.size * i / n;
                const double y = area.y0 + area.size * j / n;
                const double z = TerrainHeight(x, y);
                vertices->push_back(osg::Vec3(x - area.CenterX(), y - area.CenterY(), z));
                // The box is kept in world coordinates, unlike the stored vertices.
                box.expandBy(x, y, z);
                const double e = 0.01;
                // The normal comes from forward differences 0.01 apart, as (-dz/dx, -dz/dy, 1)
                // normalised.
                osg::Vec3 normal(-(TerrainHeight(x + e, y) - z) / e, -(TerrainHeight(x, y + e) - z) / e, 1.0);
                normal.normalize();
                normals->push_back(normal);
                uvs->push_back(osg::Vec2(float(i) / n, float(j) / n));
                // Four features per mesh, one per quadrant, numbered per folder.
                ids->push_back(1 + mFolderIndex * 10 + (2 * i / side) * 2 + 2 * j / side);
            }
        }
        osg::ref_ptr<osg::DrawElements> indices;
        // 16-bit indices reach 65535; the large mesh of 256 cells has 257 * 257 = 66049 vertices
        // and needs 32-bit ones.
        if (vertices->size() > 65535)
            indices = new osg::DrawElementsUInt(GL_TRIANGLES);
        else
            indices = new osg::DrawElementsUShort(GL_TRIANGLES);
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                // Each cell a-b-c-d runs counter-clockwise from its lower corner and is split
                // along the a-c diagonal.
                const unsigned a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
                for (unsigned v : {a, b, c, a, c, d})
                    indices->addElement(v);
            }
        }
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setName("terrain");
        geometry->setVertexArray(vertices);
        geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(0, uvs, osg::Array::BIND_PER_VERTEX);
        // The feature ids travel in the secondary colour array, one per vertex.
        geometry->setSecondaryColorArray(ids, osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(indices);
        osg::StateSet* state = geometry->getOrCreateStateSet();
        state->setTextureAttributeAndModes(0, mMeshTexture);
        osg::ref_ptr<osg::Material> material = new osg::Material;
        material->setAmbient(osg::Material::FRONT_AND_BACK, osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f));
        material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
        material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        material->setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        material->setShininess(osg::Material::FRONT_AND_BACK, 10.0f);
        state->setAttributeAndModes(material);
        return geometry;
    }

    // A translucent strip floating above the area's centre: per-vertex colours, an RGBA
    // texture, a second texture channel with three components and an unindexed strip.
    osg::ref_ptr<osg::Geometry> MakeRoof(const Area& area)
    {
        // Five columns of two vertices give ten, which the strip turns into eight triangles; the
        // strip is width by width / 2 and sits 3 above the terrain at the area's centre.
        const int segments = 4;
        const double width = area.size / 4;
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        osg::ref_ptr<osg::Vec2Array> uvs = new osg::Vec2Array;
        osg::ref_ptr<osg::Vec3Array> uvws = new osg::Vec3Array;
        const double z = TerrainHeight(area.CenterX(), area.CenterY()) + 3.0;
        for (int s = 0; s <= segments; ++s) {
            const double x = -width / 2 + width * s / segments;
            for (int edge = 0; edge < 2; ++edge) {
                const double y = edge == 0 ? -width / 4 : width / 4;
                vertices->push_back(osg::Vec3(x, y, z));
                // The vertices are relative to the centre, so the box gets them shifted back.
                box.expandBy(area.CenterX() + x, area.CenterY() + y, z);
                colours->push_back(osg::Vec4(float(s) / segments, 0.5f, float(edge), 0.75f));
                uvs->push_back(osg::Vec2(float(s) / segments, float(edge)));
                uvws->push_back(osg::Vec3(float(s) / segments, float(edge), 0.0f));
            }
        }
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setName("roof");
        geometry->setVertexArray(vertices);
        geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(0, uvs, osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(1, uvws, osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, vertices->size()));
        osg::StateSet* state = geometry->getOrCreateStateSet();
        state->setTextureAttributeAndModes(0, mRoofTexture);
        osg::ref_ptr<osg::Material> material = new osg::Material;
        material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(1.0f, 0.6f, 0.2f, 0.5f));
        material->setShininess(osg::Material::FRONT_AND_BACK, 40.0f);
        state->setAttributeAndModes(material);
        // Alpha blending plus the transparent bin draw the roof after opaque geometry.
        state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
        state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
        return geometry;
    }

    // Held by reference, so the options must outlive the writer.
    const OsgbTileSetOptions& mOptions;
    int mFolderIndex;
    std::string mFolderPath;
    std::string mTileName;
    std::string mError;
    osg::ref_ptr<osgDB::Options> mWriteOptions;
    std::vector<std::string> mImageFiles;
    osg::ref_ptr<osg::Texture2D> mMeshTexture;
    osg::ref_ptr<osg::Texture2D> mRoofTexture;
};

void AddText(pugi::xml_node parent, const char* name, const std::string& text)
{
    parent.append_child(name).text().set(text.c_str());
}

} // namespace

// The height range adds the set's position z to the boxes' heights, while sphere centres and radii
// stay in the boxes' local frame. names and boxes are read in step, so with spheres on, boxes
// needs at least as many entries as names.
bool WriteOsgbProfile(const OsgbTileSetOptions& options, const std::vector<std::string>& names,
                      const std::vector<osg::BoundingBoxd>& boxes, const std::string& path)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("DravelinCache");
    root.append_attribute("xmlns:qrl") = "http://www.dravelin.com/DravelinCache/vectorltile";
    AddText(root, "qrl:Version", "1.00000");
    AddText(root, "qrl:FileType", "OSGBFile");
    AddText(root, "qrl:RenderMode", "Normal");
    AddText(root, "qrl:TileSplitType", "GLOBAL");
    osg::BoundingBoxd all;
    for (const osg::BoundingBoxd& b : boxes)
        all.expandBy(b);
    pugi::xml_node heights = root.append_child("qrl:HeightRange");
    AddText(heights, "qrl:MaxHeight", Format("%f", all.zMax() + options.position[2]));
    AddText(heights, "qrl:MinHeight", Format("%f", all.zMin() + options.position[2]));
    pugi::xml_node position = root.append_child("qrl:Position");
    AddText(position, "qrl:X", Format("%.15f", options.position[0]));
    AddText(position, "qrl:Y", Format("%.15f", options.position[1]));
    AddText(position, "qrl:Z", Format("%.15f", options.position[2]));
    pugi::xml_node files = root.append_child("qrl:OSGFiles");
    for (size_t k = 0; k < names.size(); ++k) {
        pugi::xml_node entry = files.append_child("qrl:Files");
        AddText(entry, "qrl:FileName", names[k]);
        if (!options.profileSpheres)
            continue;
        pugi::xml_node sphere = entry.append_child("qrl:BoundingSphere");
        // The sphere is the box's centre and half-diagonal, which encloses the box.
        const osg::Vec3d c = boxes[k].center();
        AddText(sphere, "qrl:CenterX", Format("%f", c.x()));
        AddText(sphere, "qrl:CenterY", Format("%f", c.y()));
        AddText(sphere, "qrl:CenterZ", Format("%f", c.z()));
        AddText(sphere, "qrl:Radius", Format("%f", boxes[k].radius()));
    }
    if (!options.coordinateSystem.empty())
        AddText(root, "qrl:CoordinateReferenceSystem", options.coordinateSystem);
    // Saved with two-space indents in UTF-8; returns false when the file cannot be saved.
    return document.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8);
}

unsigned LevelColour(int level)
{
    static const unsigned colours[] = {0xdc2828, 0x28c83c, 0x2846dc, 0xd232d2};
    // Colours repeat every four levels.
    return colours[level % 4];
}

std::string TileFolderName(int k, int n)
{
    // Folders fill rows of ceil(sqrt n) columns: with n = 12 there are 4 columns, and k = 5 is
    // column 1, row 1, named Tile_+001_+001.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(n)))));
    char name[32];
    std::snprintf(name, sizeof name, "Tile_%+04d_%+04d", k % columns, k / columns);
    return name;
}

OsgbTileSetOptions RealisticOsgbTileSetOptions(const std::string& folder)
{
    // Twelve folders, each a root with 4 children and 16 grandchildren: 21 files each, 252 in all.
    OsgbTileSetOptions options;
    options.folder = folder;
    options.folderCount = 12;
    options.depth = 2;
    options.childrenPerTile = 4;
    options.trianglesPerFile = 8000;
    options.largeTile = false;
    options.textureSize = 512;
    options.jpegFiles = true;
    return options;
}

OsgbTileSetOptions SmallOsgbTileSetOptions(const std::string& folder)
{
    // Two folders of one root and one child each, four files in all, with tiny meshes and 4-pixel
    // textures.
    OsgbTileSetOptions options;
    options.folder = folder;
    options.folderCount = 2;
    options.depth = 1;
    options.childrenPerTile = 1;
    options.trianglesPerFile = 8;
    options.largeTile = false;
    options.textureSize = 4;
    return options;
}

bool WriteOsgbTileSet(const OsgbTileSetOptions& options, OsgbTileSet& result, std::string& error)
{
    // The result is cleared first; on a failure it keeps what the folders before it added.
    result = OsgbTileSet();
    // childrenPerTile and trianglesPerFile are not checked here; FolderWriter clamps them.
    if (options.folderCount < 1 || options.depth < 0 || options.textureSize < 1) {
        error = "folder count, depth and texture size must be positive";
        return false;
    }
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(options.folderCount)))));
    std::vector<std::string> names;
    std::vector<osg::BoundingBoxd> boxes;
    for (int k = 0; k < options.folderCount; ++k) {
        const std::string tileName = TileFolderName(k, options.folderCount);
        const std::string folder = JoinPath(options.folder, "Data/" + tileName);
        if (!MakeFolder(folder)) {
            error = "cannot create " + folder;
            return false;
        }
        FolderWriter writer(options, k, folder, tileName);
        // Folders cover the plane in the same grid as their names: k = 5 of 12 sits at (tileSize,
        // tileSize).
        const Area area{(k % columns) * options.tileSize, (k / columns) * options.tileSize, options.tileSize};
        if (!writer.WriteFile(tileName, area, 0, options.largeTile && k == 0)) {
            error = writer.Error();
            return false;
        }
        // A small side file beside each root file; the stream state after writing tells whether it
        // succeeded.
        std::ofstream side(JoinPath(folder, tileName + ".scvd"), std::ios::binary);
        side << "SCVD " << tileName << '\n';
        if (!side) {
            error = "cannot write the side file of " + tileName;
            return false;
        }
        // Profile names are relative to the set folder, while result paths are full paths built
        // from options.folder.
        names.push_back("Data/" + tileName + "/" + tileName + ".osgb");
        boxes.push_back(writer.box);
        // front() is the level-0 file, since WriteFile saves a file before its children.
        result.rootFiles.push_back(writer.files.front());
        result.files.insert(result.files.end(), writer.files.begin(), writer.files.end());
        result.unwrittenFiles.insert(result.unwrittenFiles.end(), writer.unwrittenFiles.begin(),
                                     writer.unwrittenFiles.end());
        // Only folder 0 can produce a large tile.
        if (!writer.largeTile.empty())
            result.largeTile = writer.largeTile;
    }
    // The profile lies in the set folder under the configured name.
    result.profilePath = JoinPath(options.folder, options.profileName);
    if (!WriteOsgbProfile(options, names, boxes, result.profilePath)) {
        error = "cannot write " + result.profilePath;
        return false;
    }
    return true;
}

} // namespace testdata
