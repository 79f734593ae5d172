// Model cache profiles: both layouts, where the cache stands on the globe, and its paged tiles.
#include "EngineTestSupport.h"

#include "drawing/LayerDrawing.h"

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>

#include <osg/MatrixTransform>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "drawing/TileSanitizer.h"

#include <testdata/OsgbTileSet.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Radius in metres of the sphere that caches are placed on. A profile at height h should have its
// origin at kRadius + h from the centre, which the projected-position test checks with h = 20.
const double kRadius = 6378137.0;
// Multiplying degrees by this gives radians. Dividing radians by it gives degrees, as the
// longitude and latitude checks below do.
const double kDegree = M_PI / 180.0;

// Takes the layer's node as a group and returns the child that LayerContent picks from it, cast to
// the transform that holds the cache's tiles. The result is null when that child is not a
// MatrixTransform, so every caller asserts on it before use.
osg::MatrixTransform* Placement(const Layer3DPtr& layer)
{
    return dynamic_cast<osg::MatrixTransform*>(LayerContent(*layer->GetNode()->asGroup()));
}

} // namespace

// The profile lists three tiles: one Files entry with backslashes and a bounding sphere, one Files
// entry with slashes and no sphere, and one bare FileName directly inside OSGFiles. Each must
// become an unread PagedLOD under the placement, in listing order, with an absolute path that uses
// forward slashes.
TEST(ModelCache, XmlProfileTilesArePagedFromTheProfileFolder)
{
    QTemporaryDir folder;
    QByteArray xml =
        "<?xml version=\"1.0\"?>\n<DravelinCache xmlns:qrl=\"http://example.test/DravelinCache/vectorltile\">"
        "<qrl:Position><qrl:X>116.5</qrl:X><qrl:Y>39.9</qrl:Y><qrl:Z>0</qrl:Z></qrl:Position>"
        "<qrl:OSGFiles>"
        "<qrl:Files><qrl:FileName>Data\\Tile_+000_+000\\Tile_+000_+000.osgb</qrl:FileName>"
        "<qrl:BoundingSphere><qrl:CenterX>10</qrl:CenterX><qrl:CenterY>20</qrl:CenterY><qrl:CenterZ>30</qrl:CenterZ>"
        "<qrl:Radius>5</qrl:Radius></qrl:BoundingSphere></qrl:Files>"
        "<qrl:Files><qrl:FileName>Data/Tile_+001_+000/Tile_+001_+000.osgb</qrl:FileName></qrl:Files>"
        "<qrl:FileName>Data/Extra/Extra.osgb</qrl:FileName>"
        "</qrl:OSGFiles></DravelinCache>";
    ASSERT_TRUE(WriteFile(folder.path() + "/tiles.scp", xml));
    Scene scene;
    // Only the profile is read here, and the layer builds one paged node per listed file. No tile
    // file exists in the folder, yet the layer is valid.
    Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer((folder.path() + "/tiles.scp").toStdString(), "tiles", "tiles");
    ASSERT_TRUE(layer->IsValid());
    osg::MatrixTransform* placed = Placement(layer);
    ASSERT_TRUE(placed);
    // The count is three, so a FileName outside any Files element is taken as a tile too.
    ASSERT_EQ(placed->getNumChildren(), 3u);
    // Expected names are the folder's absolute path plus the listed name written with forward
    // slashes. The first entry's backslashes therefore have to be normalised to match.
    std::string base = QDir(folder.path()).absolutePath().toStdString() + "/";
    const char* files[] = {"Data/Tile_+000_+000/Tile_+000_+000.osgb", "Data/Tile_+001_+000/Tile_+001_+000.osgb",
                           "Data/Extra/Extra.osgb"};
    for (unsigned i = 0; i < 3; ++i) {
        // Child i is compared with files[i], so the paged nodes must keep the XML order.
        osg::PagedLOD* lod = dynamic_cast<osg::PagedLOD*>(placed->getChild(i));
        ASSERT_TRUE(lod);
        EXPECT_EQ(lod->getFileName(0), base + files[i]);
        EXPECT_EQ(lod->getNumChildren(), 0u) << "nothing is read before the camera comes near";
    }
    osg::PagedLOD* first = static_cast<osg::PagedLOD*>(placed->getChild(0));
    // The centre comes straight from CenterX, CenterY and CenterZ of the first entry.
    EXPECT_EQ(first->getCenter(), osg::Vec3d(10, 20, 30));
    // Worked: a radius of 5 gives 5·√3 ≈ 8.6603, checked to 1e-4.
    EXPECT_NEAR(first->getRadius(), std::sqrt(3.0) * 5, 1e-4) << "the sphere around the profile's cube";
}

// For each position the placement matrix must send the local origin to the point on the sphere at
// radius kRadius + height, and local X, Y and Z to east, north and up there.
TEST(ModelCache, JsonProfileStandsInTheEastNorthUpFrameOfItsPosition)
{
    struct Case
    {
        double lon, lat, height;
    } cases[] = {{0, 0, 0}, {116.5, 39.9, 50}, {-70.25, -33.5, 1200}, {180, -90, 0}};
    QTemporaryDir folder;
    for (const Case& c : cases) {
        QString path = folder.path() + "/city.scp";
        ASSERT_TRUE(WriteJsonModelProfile(path, c.lon, c.lat, c.height, "Tile/Tile.s3mb", 10));
        Scene scene;
        Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer(path.toStdString(), "city", "city");
        ASSERT_TRUE(layer->IsValid()) << c.lon << " " << c.lat;
        osg::Matrixd frame = Placement(layer)->getMatrix();
        // By hand: the point on the sphere, and east, north and up there (Y is the polar axis).
        double lon = c.lon * kDegree, lat = c.lat * kDegree, r = kRadius + c.height;
        // Z points at longitude 0 on the equator and X at longitude 90. So (0, 0, 0) maps to (0,
        // 0, kRadius), and (90, 0, 0) would map to (kRadius, 0, 0).
        osg::Vec3d origin(r * std::cos(lat) * std::sin(lon), r * std::sin(lat), r * std::cos(lat) * std::cos(lon));
        osg::Vec3d east(std::cos(lon), 0, -std::sin(lon));
        osg::Vec3d up(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
        // Taking up × east keeps the frame right-handed. At (0, 0), up = (0, 0, 1) and east = (1,
        // 0, 0), which gives north = (0, 1, 0).
        osg::Vec3d north = up ^ east;
        // The origin is compared to 1e-6 m on a value near 6.4e6 m. The axes below are unit
        // vectors and are held to 1e-9.
        EXPECT_LT((osg::Vec3d(0, 0, 0) * frame - origin).length(), 1e-6);
        // transform3x3 uses only the rotation part of the frame, so the translation does not enter
        // the axis checks.
        EXPECT_LT((osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), frame) - east).length(), 1e-9);
        EXPECT_LT((osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), frame) - north).length(), 1e-9);
        EXPECT_LT((osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), frame) - up).length(), 1e-9);
    }
}

namespace {

// Everything below a node of the given type, depth first.
template <typename T>
std::vector<T*> FindAll(osg::Node* node)
{
    // Collects in pre-order: the node itself first if it has type T, then each child's results in
    // child order.
    std::vector<T*> found;
    if (T* match = dynamic_cast<T*>(node))
        found.push_back(match);
    // The null guard lets callers pass the result of a failed read and get an empty list back.
    // dynamic_cast of a null pointer is null as well.
    if (osg::Group* group = node ? node->asGroup() : nullptr)
        for (unsigned i = 0; i < group->getNumChildren(); ++i) {
            std::vector<T*> below = FindAll<T>(group->getChild(i));
            found.insert(found.end(), below.begin(), below.end());
        }
    return found;
}

} // namespace

// Generates an OSGB tile set, converts it to S3MB, and points a JSON profile at the converted root
// tile. It then does by hand what the pager would do: read the root tile, then one finer tile
// through the root's PagedLOD.
TEST(ModelCache, S3mbTilesPageThroughTheModelLibrary)
{
    QTemporaryDir folder;
    testdata::OsgbTileSetOptions options;
    options.folder = (folder.path() + "/osgb").toStdString();
    // Depth 1 with 2 children per tile gives one root and two finer files, which is the count of 2
    // checked below.
    options.depth = 1;
    options.childrenPerTile = 2;
    options.trianglesPerFile = 16;
    options.largeTile = false;
    options.textureSize = 4;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    QString cache = folder.path() + "/s3mb";
    ASSERT_TRUE(ConvertOsgbTilesToS3mb(set.files, folder.path() + "/osgb", cache, error)) << error;
    // The root's path relative to the OSGB folder, with the extension switched, must name the
    // converted root. The test relies on the S3MB folder keeping the same relative layout.
    QString root = QDir(folder.path() + "/osgb").relativeFilePath(QString::fromStdString(set.rootFiles[0]));
    root.replace(".osgb", ".s3mb");
    ASSERT_TRUE(WriteJsonModelProfile(cache + "/tiles.scp", 116.3, 39.9, 50.0, root, 100.0));

    Scene scene;
    Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer((cache + "/tiles.scp").toStdString(), "tiles", "tiles");
    ASSERT_TRUE(layer->IsValid());
    osg::PagedLOD* rootTile = dynamic_cast<osg::PagedLOD*>(Placement(layer)->getChild(0));
    ASSERT_TRUE(rootTile);

    // What the pager does when the camera comes near: read the root tile, then a finer one.
    osg::ref_ptr<osg::Node> tile = osgDB::readNodeFile(rootTile->getFileName(0));
    ASSERT_TRUE(tile) << rootTile->getFileName(0);
    EXPECT_FALSE(FindAll<osg::Geometry>(tile.get()).empty());
    std::vector<osg::PagedLOD*> finer = FindAll<osg::PagedLOD>(tile.get());
    ASSERT_FALSE(finer.empty());
    size_t finerFiles = 0;
    // File names beyond a PagedLOD's loaded children are tiles not yet read. Worked: a PagedLOD
    // with 1 child and 3 names adds 2. The sum over every PagedLOD in the root tile counts its
    // finer files.
    for (osg::PagedLOD* each : finer)
        finerFiles += each->getNumFileNames() - each->getNumChildren();
    EXPECT_EQ(finerFiles, 2u) << "two finer files below the root tile";
    osg::PagedLOD* lod = finer.front();
    ASSERT_EQ(lod->getNumChildren(), 1u) << "its own geometry";
    ASSERT_GE(lod->getNumFileNames(), 2u);
    // With PIXEL_SIZE_ON_SCREEN, larger ranges mean a bigger tile on screen. Range 0 shows the
    // tile's own geometry, and range 1 pages in the finer file.
    EXPECT_EQ(lod->getRangeMode(), osg::LOD::PIXEL_SIZE_ON_SCREEN);
    EXPECT_LT(lod->getMaxRange(0), lod->getMaxRange(1)) << "finer files take over as the tile grows on screen";
    // Range 1 starts exactly where range 0 ends, so no screen size falls in a gap between them.
    EXPECT_EQ(lod->getMinRange(1), lod->getMaxRange(0));
    // File names in a paged tile are relative. The database path stored on the PagedLOD is put in
    // front so the finer tile is found beside the tile that names it.
    std::string child = lod->getDatabasePath() + lod->getFileName(1);
    EXPECT_EQ(child.substr(child.size() - 5), ".s3mb");
    osg::ref_ptr<osg::Node> childTile = osgDB::readNodeFile(child);
    ASSERT_TRUE(childTile) << child;
    std::vector<osg::Geometry*> geometries = FindAll<osg::Geometry>(childTile.get());
    ASSERT_FALSE(geometries.empty());
    // The texture is looked for in unit 0 of the first geometry's own state set.
    osg::StateSet* state = geometries.front()->getStateSet();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE)) << "textures come along";
}

// The profile is valid and only its tile is damaged. Because tiles are read only when paged, the
// layer loads, and the failure shows up only when the tile file is read. A name that does not
// exist also reads as null.
TEST(ModelCache, DamagedTilesReadAsFailures)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteFile(folder.path() + "/bad.s3mb", "not a model container at all"));
    ASSERT_TRUE(WriteJsonModelProfile(folder.path() + "/bad.scp", 1, 1, 0, "bad.s3mb", 10));
    Scene scene;
    Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer((folder.path() + "/bad.scp").toStdString(), "bad", "bad");
    ASSERT_TRUE(layer->IsValid()) << "the profile itself is sound";
    osg::PagedLOD* tile = dynamic_cast<osg::PagedLOD*>(Placement(layer)->getChild(0));
    ASSERT_TRUE(tile);
    EXPECT_FALSE(osgDB::readNodeFile(tile->getFileName(0)));
    EXPECT_FALSE(osgDB::readNodeFile((folder.path() + "/missing.s3mb").toStdString()));
}

// The three profiles differ only in their coordinate system element: a projected system, no
// element at all, and a geographic system. Only the projected one can turn X = 500000, Y = 4400000
// into a place on the globe, so only that layer is valid.
TEST(ModelCache, ProjectedPositionsArePlacedThroughTheProfilesCoordinateSystem)
{
    QTemporaryDir folder;
    // Splices the given fragment between Position and OSGFiles. An empty fragment leaves the
    // element out.
    auto profile = [](const char* system) {
        return QByteArray("<?xml version=\"1.0\"?>\n<DravelinCache xmlns:qrl=\"http://example.test/DravelinCache\">"
                          "<qrl:Position><qrl:X>500000</qrl:X><qrl:Y>4400000</qrl:Y><qrl:Z>20</qrl:Z></qrl:Position>") +
               system +
               "<qrl:OSGFiles><qrl:Files><qrl:FileName>Data/a.osgb</qrl:FileName></qrl:Files></qrl:OSGFiles>"
               "</DravelinCache>";
    };
    ASSERT_TRUE(WriteFile(folder.path() + "/gk.scp",
                          profile("<qrl:CoordinateReferenceSystem>EPSG:4547</qrl:CoordinateReferenceSystem>")));
    ASSERT_TRUE(WriteFile(folder.path() + "/none.scp", profile("")));
    ASSERT_TRUE(WriteFile(folder.path() + "/geographic.scp",
                          profile("<qrl:CoordinateReferenceSystem>EPSG:4326</qrl:CoordinateReferenceSystem>")));
    Scene scene;
    Layer3DPtr gk = scene.GetLayer3Ds()->Add_LocalLayer((folder.path() + "/gk.scp").toStdString(), "gk", "gk");
    ASSERT_TRUE(gk->IsValid());
    // EPSG:4547 is a Gauss-Krüger zone on 114°E with a false easting of 500 km: the easting 500 000
    // lies on that meridian, and 4 400 km north of the equator is about 39.7°N.
    osg::Vec3d origin = osg::Vec3d(0, 0, 0) * Placement(gk)->getMatrix();
    // Inverts the mapping used by the east-north-up test: longitude = atan2(x, z) because Z faces
    // longitude 0 and X faces 90, and latitude = asin(y / |p|).
    double lon = std::atan2(origin.x(), origin.z()) / kDegree;
    double lat = std::asin(origin.y() / origin.length()) / kDegree;
    EXPECT_NEAR(lon, 114.0, 1e-9);
    EXPECT_NEAR(lat, 39.73, 0.02);
    // Z = 20 is kept as metres above the sphere and is not changed by the projection.
    EXPECT_NEAR(origin.length(), kRadius + 20, 1e-6);
    // Without a coordinate system, or with a geographic one where these numbers cannot be degrees,
    // Add_LocalLayer still returns a layer, but it is invalid.
    EXPECT_FALSE(scene.GetLayer3Ds()->Add_LocalLayer((folder.path() + "/none.scp").toStdString(), "n", "n")->IsValid());
    EXPECT_FALSE(
        scene.GetLayer3Ds()->Add_LocalLayer((folder.path() + "/geographic.scp").toStdString(), "g", "g")->IsValid());
}

// Writes one tile whose geometry has a too-short normal array and primitive sets that run past its
// 4 vertices. Reading it with the local read options must drop the parts that overrun and keep the
// fitting ones. Those options must also pass down to finer tiles, while a plain read keeps
// everything.
TEST(ModelCache, TilesReadForDrawingLoseWhatTheDriverWouldReadOutOfBounds)
{
    QTemporaryDir folder;
    auto indices = [](std::initializer_list<unsigned short> values) {
        osg::ref_ptr<osg::DrawElementsUShort> set = new osg::DrawElementsUShort(GL_TRIANGLES);
        for (unsigned short v : values)
            set->push_back(v);
        return set;
    };
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    osg::ref_ptr<osg::UIntArray> ids = new osg::UIntArray;   // feature ids
    // Four vertices at the corners of a unit square, (0,0), (1,0), (0,1) and (1,1), with texture
    // coordinates to match and ids 1 to 4.
    for (int i = 0; i < 4; ++i) {
        vertices->push_back(osg::Vec3(i % 2, i / 2, 0));
        uv->push_back(osg::Vec2(i % 2, i / 2));
        ids->push_back(i + 1);
    }
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;   // too short
    normals->push_back(osg::Vec3(0, 0, 1));
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    // The id array has one entry per vertex, yet the read for drawing drops it while the plain
    // read at the end keeps it.
    geometry->setSecondaryColorArray(ids, osg::Array::BIND_PER_VERTEX);
    geometry->setTexCoordArray(0, uv, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(indices({0, 1, 2}));
    geometry->addPrimitiveSet(indices({1, 3, 9}));                        // past the vertices
    // DrawArrays from 2 with count 3 uses vertices 2, 3 and 4, and 4 is one past the last. Only
    // the set {0, 1, 2} fits, which leaves one primitive set.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 2, 3));   // past the vertices
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    // A finer child with a file name and range 0 to 100. Reading the tile back then yields a
    // PagedLOD whose database options can be checked.
    osg::ref_ptr<osg::PagedLOD> finer = new osg::PagedLOD;
    finer->setFileName(0, "finer.osgb");
    finer->setRange(0, 0, 100);
    osg::ref_ptr<osg::Group> tile = new osg::Group;
    tile->addChild(geode);
    tile->addChild(finer);
    std::string path = (folder.path() + "/tile.osgb").toStdString();
    ASSERT_TRUE(osgDB::writeNodeFile(*tile, path));

    osg::ref_ptr<osgDB::Options> options = LocalTileReadOptions(folder.path().toStdString(), TileKind::Osgb);
    osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(path, options.get());
    ASSERT_TRUE(read);
    std::vector<osg::Geometry*> geometries = FindAll<osg::Geometry>(read.get());
    ASSERT_EQ(geometries.size(), 1u);
    osg::Geometry* checked = geometries.front();
    EXPECT_FALSE(checked->getNormalArray());
    EXPECT_FALSE(checked->getSecondaryColorArray());
    EXPECT_TRUE(checked->getTexCoordArray(0)) << "arrays that fit stay";
    EXPECT_EQ(checked->getNumPrimitiveSets(), 1u);
    std::vector<osg::PagedLOD*> lods = FindAll<osg::PagedLOD>(read.get());
    ASSERT_EQ(lods.size(), 1u);
    // Finer tiles are read the same way, knowing the tiles above them.
    const auto* finerOptions = dynamic_cast<const osgDB::Options*>(lods.front()->getDatabaseOptions());
    ASSERT_TRUE(finerOptions);
    EXPECT_EQ(finerOptions->getReadFileCallback(), options->getReadFileCallback());
    // A copy of the tile under another name in the same folder still reads with the finer options.
    // These options do not refuse the set's other files.
    const std::string sibling = (folder.path() + "/sibling.osgb").toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(sibling)));
    const osg::ref_ptr<osg::Node> siblingRead = osgDB::readNodeFile(sibling, finerOptions);
    EXPECT_EQ(FindAll<osg::Geometry>(siblingRead.get()).size(), 1u) << "a tile of the set is read";

    // The converters read tiles without these options and keep every array.
    osg::ref_ptr<osg::Node> plain = osgDB::readNodeFile(path);
    // Without options no read callback runs, so the id array survives.
    EXPECT_TRUE(FindAll<osg::Geometry>(plain.get()).front()->getSecondaryColorArray());
}

// 179.9995° on the equator lies 0.0005 × 111319.5 ≈ 55.7 m west of 180°. A half-extent of 100 m
// puts the west edge near 179.9986 and the east edge past 180, at about -179.9996.
TEST(ModelCache, ACacheAcrossTheAntimeridianGetsBoundsThatCrossIt)
{
    QTemporaryDir folder;
    QString path = folder.path() + "/date.scp";
    // 100 m either side of a point 55 m west of the antimeridian, on the equator.
    ASSERT_TRUE(WriteJsonModelProfile(path, 179.9995, 0.0, 0.0, "Tile/Tile.s3mb", 100));
    Scene scene;
    Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer(path.toStdString(), "date", "date");
    ASSERT_TRUE(layer->IsValid());
    Rectangle2DPtr bounds = layer->GetBounds();
    EXPECT_TRUE(bounds->CrossesAntimeridian()) << bounds->GetLeft() << " " << bounds->GetRight();
    // 111319.5 is kRadius·π/180, the metres in one degree on the equator. The width must be 200 m
    // in degrees, ≈ 0.0017966, measured across the wrap rather than as right minus left.
    EXPECT_NEAR(bounds->GetWidth(), 200.0 / 111319.5, 1e-4);
    EXPECT_GT(bounds->GetLeft(), 179.99);
    EXPECT_LT(bounds->GetRight(), -179.99);
}
