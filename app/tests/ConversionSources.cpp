// Sources for each conversion into S3MB, generated with the test-data tools.
#include "ConversionSources.h"
#include "ViewerTestSupport.h"

#include <app/Velmor_Qt.h>
#include <conversion/DataTo3DTiles.h>

#include <tiles3d/ExportDrivers.h>

#include <math/KxMathEngine.h>
#include <testdata/GltfTiles.h>
#include <testdata/ObjTileSet.h>
#include <testdata/OsgbTileSet.h>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace viewertest {

namespace {

// Opening the stream truncates any file already at path. Returning the stream's state makes a
// failed open or a short write come back as false.
bool WriteBytes(const std::string& path, const testdata::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// Encodes an 8 × 8 single-colour image as PNG bytes in memory through a QBuffer, so the tile's
// texture needs no file on disk.
testdata::Bytes Png()
{
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(QColor(200, 160, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return testdata::Bytes(bytes.begin(), bytes.end());
}

// A glTF 1.0 tile as older converters wrote them: a textured square of 2 × half metres lying
// on the ground at the position, in Earth-centred axes around a CESIUM_RTC centre, Y up.
testdata::Bytes Gltf1GroundTile(double lon, double lat, double half)
{
    // The relative-to-centre origin: vertices below are offsets from it, and the same centre is
    // written into the CESIUM_RTC extension.
    const KxVector3d centre = KxMathEngine::WGS84ToCesiumCartesian(lon, lat, 6378137.0, 1);
    // These are the unit east and north vectors of the tangent plane at the position, in
    // Earth-centred axes. For example, at longitude 0 and latitude 0, east is (0, 1, 0) and north
    // is (0, 0, 1).
    const double lo = lon * M_PI / 180.0, la = lat * M_PI / 180.0;
    const KxVector3d east(-std::sin(lo), std::cos(lo), 0.0);
    const KxVector3d north(-std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la));
    std::vector<float> positions;
    // The corners run (-1,-1), (1,-1), (1,1), (-1,1) in east/north units, so the square is 2 ×
    // half wide. Each is stored as (x, z, -y), which the node's matrix maps back to (x, y, z).
    for (const auto& corner : {std::pair<int, int>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        const KxVector3d v(half * (corner.first * east.x + corner.second * north.x),
                           half * (corner.first * east.y + corner.second * north.y),
                           half * (corner.first * east.z + corner.second * north.z));
        // The Y_UP node turns (x, y, z) into (x, -z, y).
        positions.insert(positions.end(), {float(v.x), float(v.z), float(-v.y)});
    }
    // Each Add call returns a number. The JSON below names the matching member kind_number from
    // it, so the members must refer to these exact values.
    testdata::GltfAssetBuilder asset;
    const int position = asset.AddFloats(positions, "VEC3");
    // Each corner gets one texture corner, in the same order as the positions, so the whole image
    // covers the square once.
    const int uv = asset.AddFloats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2");
    // Two triangles, 0-1-2 and 0-2-3, split the square along its diagonal from corner 0 to corner
    // 2.
    const int indices = asset.AddIndices({0, 1, 2, 0, 2, 3}, 5123);
    const int material = asset.AddTexturedMaterial(Png(), "image/png");
    auto named = [](const char* kind, int n) { return "\"" + std::string(kind) + "_" + std::to_string(n) + "\""; };
    // glTF 1.0 keeps meshes, nodes and scenes in objects keyed by string ids rather than arrays.
    // Mode 4 draws triangles, and the node's matrix is column-major.
    const std::string members =
        "\"meshes\":{\"mesh_0\":{\"primitives\":[{\"attributes\":{\"POSITION\":" + named("accessor", position) +
        ",\"TEXCOORD_0\":" + named("accessor", uv) + "},\"indices\":" + named("accessor", indices) +
        ",\"material\":" + named("material", material) + ",\"mode\":4}]}},"
        "\"nodes\":{\"Y_UP_Transform\":{\"matrix\":[1,0,0,0,0,0,1,0,0,-1,0,0,0,0,0,1],\"meshes\":[\"mesh_0\"]}},"
        "\"scene\":\"defaultScene\",\"scenes\":{\"defaultScene\":{\"nodes\":[\"Y_UP_Transform\"]}},"
        "\"extensionsUsed\":[\"KHR_binary_glTF\",\"CESIUM_RTC\"],"
        "\"extensions\":{\"CESIUM_RTC\":{\"center\":[" +
        std::to_string(centre.x) + "," + std::to_string(centre.y) + "," + std::to_string(centre.z) + "]}}";
    // The binary glTF 1.0 goes into a b3dm whose feature table declares a batch length of 0.
    return testdata::WrapB3dm(asset.Glb1(members), "{\"BATCH_LENGTH\":0}");
}

// A tileset of two glTF 1.0 tiles, a coarse root and one finer child, centred on the position.
bool WriteGltf1Tileset(const std::string& folder, double lon, double lat, std::string& tileset)
{
    // The bounding spheres of both tiles share this centre, which is also the centre the tiles'
    // vertices are placed around.
    const KxVector3d centre = KxMathEngine::WGS84ToCesiumCartesian(lon, lat, 6378137.0, 1);
    // Root and child get identical 300 m squares. Because of the short-circuit, a failed root
    // write skips the child.
    if (!WriteBytes(folder + "/root.b3dm", Gltf1GroundTile(lon, lat, 150.0)) ||
        !WriteBytes(folder + "/child.b3dm", Gltf1GroundTile(lon, lat, 150.0)))
        return false;
    char sphere[160];
    std::snprintf(sphere, sizeof sphere, "%.3f,%.3f,%.3f", centre.x, centre.y, centre.z);
    // `tileset` is set before the file is written, so it holds the path even when the function
    // returns false.
    tileset = folder + "/tileset.json";
    std::ofstream out(tileset);
    // With "replace" refinement, the child (geometric error 0, sphere radius 200) takes the root's
    // place once the root's error of 100 is too coarse.
    out << "{\"asset\":{\"version\":\"0.0\"},\"geometricError\":200,\"root\":{"
        << "\"boundingVolume\":{\"sphere\":[" << sphere << ",400]},\"geometricError\":100,\"refine\":\"replace\","
        << "\"content\":{\"url\":\"root.b3dm\"},\"children\":[{"
        << "\"boundingVolume\":{\"sphere\":[" << sphere << ",200]},\"geometricError\":0,"
        << "\"content\":{\"url\":\"child.b3dm\"}}]}}";
    return bool(out);
}

} // namespace

// Sources are appended in this order: OSGB, 3D Tiles, glTF 1.0, OBJ. The list is not cleared
// first. On the first failure the function returns false and keeps what was already appended.
bool WriteConversionSources(const std::string& folder, double lon, double lat, std::vector<ConversionSource>& sources,
                            std::string& error)
{
    namespace fs = std::filesystem;
    // Six-decimal texts for the dialog's longitude and latitude boxes. Roads that ask for an
    // insert point get these texts.
    const QString lonText = QString::number(lon, 'f', 6), latText = QString::number(lat, 'f', 6);

    // OSGB tiles on the local ellipsoid frame, as oblique photography comes.
    testdata::OsgbTileSetOptions osgb;
    osgb.folder = folder + "/osgb";
    osgb.profileName = "site.scp";
    osgb.folderCount = 2;
    osgb.depth = 1;
    osgb.childrenPerTile = 2;
    osgb.trianglesPerFile = 32;
    osgb.largeTile = false;
    osgb.position[0] = lon;
    osgb.position[1] = lat;
    osgb.position[2] = 20.0;
    testdata::OsgbTileSet osgbSet;
    if (!testdata::WriteOsgbTileSet(osgb, osgbSet, error))
        return false;
    // The OSGB road carries its own placement, so its insert-point texts stay empty.
    sources.push_back({"OSGB -> S3M", QString::fromStdString(osgbSet.profilePath), {}, "siteS3M.scp"});

    // The same tiles as a 3D Tiles tileset with nested folder tilesets.
    const std::string tilesFolder = folder + "/3dtiles";
    // The 3D Tiles source is exported from the OSGB set just written, so it must come second.
    const ConversionResult exported = ConvertOSGBTo3DTiles(NerqUnicodeString(osgbSet.profilePath.c_str()),
                                                           NerqUnicodeString(tilesFolder.c_str()));
    if (!exported.ok) {
        error = "the 3D Tiles export failed";
        return false;
    }
    // The height text "20" matches the OSGB position's height.
    sources.push_back({"3D-tiles -> S3M", QString::fromStdString(tilesFolder + "/tileset.json"),
                       {lonText, latText, "20"}, "tilesetS3MB.scp"});

    const std::string v1Folder = folder + "/gltf1";
    // WriteGltf1Tileset opens files directly inside this folder, so the folder has to exist first.
    // This overload of create_directories throws on failure.
    fs::create_directories(v1Folder);
    std::string v1Tileset;
    if (!WriteGltf1Tileset(v1Folder, lon, lat, v1Tileset)) {
        error = "the glTF 1.0 tileset cannot be written";
        return false;
    }
    sources.push_back({"3D-tiles_V1 -> S3M", QString::fromStdString(v1Tileset), {lonText, latText, "0"},
                       "tilesetS3MB.scp"});

    // An OBJ tile set in the UTM zone of the position.
    testdata::ObjTileSetOptions obj;
    obj.folder = folder + "/obj";
    obj.tilesPerSide = 2;
    obj.trianglesPerTile = 16;
    // The zone is 6° wide from -180°. For example, longitude 116.3 gives floor(296.3 / 6) + 1 = 49
    // + 1 = 50.
    obj.longitudeZone = static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1;
    obj.latitudeZone = lat >= 0 ? "N" : "M";
    // The easting is 500000 on the zone's central meridian. The northing is about 110600 m per
    // degree of latitude, with 10000000 added south of the equator; for example, latitude 39.9
    // gives 4412940.
    obj.origin[0] = 500000.0;
    obj.origin[1] = lat >= 0 ? lat * 110600.0 : 10000000.0 + lat * 110600.0;
    testdata::ObjTileSet objSet;
    if (!testdata::WriteObjTileSet(obj, objSet, error))
        return false;
    // For the OBJ road, the user picks the tile set's metadata file rather than a tile.
    sources.push_back({"Altizure OBJ -> S3M", QString::fromStdString(objSet.metadataPath), {}, "model.scp"});
    return true;
}

DataTo3DTiles* ConvertFromDialog(Velmor_Qt& window, const ConversionSource& source, const QString& output,
                                 ModalCatcher& catcher, const std::function<void(DataTo3DTiles&)>& choose)
{
    // Both the slot call and the export click run inside the catcher, so any message box they open
    // is handed to it instead of blocking the test.
    catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_DataTo3DTiles_Triggered"); });
    // This takes the first DataTo3DTiles child of the window, which is the one the slot just
    // opened.
    DataTo3DTiles* dialog = window.findChild<DataTo3DTiles*>();
    // The dialog's page at index 1 holds the S3MB fields set below.
    dialog->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
    // The road is chosen by its item text, which must match a ConversionSource's `road` exactly.
    dialog->findChild<QComboBox*>("mS3MBcomboBox")->setCurrentText(source.road);
    // All three insert-point texts are always written. For roads without one they are empty.
    dialog->findChild<QLineEdit*>("LongitudelineEdit")->setText(source.insertPoint[0]);
    dialog->findChild<QLineEdit*>("LatitudelineEdit")->setText(source.insertPoint[1]);
    dialog->findChild<QLineEdit*>("AltitudelineEdit")->setText(source.insertPoint[2]);
    dialog->findChild<QLineEdit*>("mS3MBSrcEdit")->setText(source.source);
    dialog->findChild<QLineEdit*>("mS3MBOutputEdit")->setText(output);
    // `choose` runs after the standard fields are filled and before the export, so it can override
    // any of them.
    if (choose)
        choose(*dialog);
    catcher.Run([&] { dialog->findChild<QPushButton*>("mTO3Dtiles")->click(); });
    return dialog;
}

} // namespace viewertest
