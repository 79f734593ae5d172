// OSGB tiles through the model tree and the S3MB container, compared with what
// OpenSceneGraph itself reads from the same files.
#include "TestSupport.h"

#include <testdata/OsgbTileSet.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include <cmath>

namespace {

// One geometry as the scene graph holds it, with the transforms above its geode.
struct SceneGeometry {
    // Product of the transforms on the node path from the scene root down to the geode, as
    // computeLocalToWorld gives it; the model's geode position must equal it entry by entry.
    osg::Matrixd placement;
    // The drawable's asGeometry() result, which is null for a drawable that is no osg::Geometry.
    osg::ref_ptr<const osg::Geometry> geometry;
};

// Gathers what a model read from the same file must match, all in traversal order: the number of
// paged LODs, the file names of levels not held as children, and each drawable with its placement.
struct SceneView : osg::NodeVisitor {
    SceneView() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::PagedLOD& lod) override
    {
        ++pagedLods;
        // File names from getNumChildren() on have no loaded child and name other files: a
        // PagedLOD with one child and two file names yields only file name 1.
        for (unsigned i = lod.getNumChildren(); i < lod.getNumFileNames(); ++i)
            links.push_back(lod.getFileName(i));
        // Walks on below the LOD so nested levels and the geodes under it are also collected.
        traverse(lod);
    }
    void apply(osg::Geode& geode) override
    {
        // The path includes the geode itself, which adds no transform, so this is the product of
        // the transforms above it.
        const osg::Matrixd placement = osg::computeLocalToWorld(getNodePath());
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
            geometries.push_back({placement, geode.getDrawable(i)->asGeometry()});
    }
    int pagedLods = 0;
    std::vector<std::string> links;
    std::vector<SceneGeometry> geometries;
};

// Clamps each channel to 0..1, scales it to 0..255 and rounds, then packs red in the low byte and
// alpha in the high byte: (1, 0.5, 0, 1) gives 255, 128, 0, 255, that is 0xFF0080FF.
unsigned PackColour(const osg::Vec4& c)
{
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };
    return byte(c.r()) | byte(c.g()) << 8 | byte(c.b()) << 16 | byte(c.a()) << 24;
}

// Reads the array's storage as floats, elements times components per element, so a Vec3Array of 4
// vertices gives 12 values; the array must be float-based, and a null array gives an empty vector,
// as the model holds for an absent array.
std::vector<float> Floats(const osg::Array* array)
{
    if (!array)
        return {};
    const float* p = static_cast<const float*>(array->getDataPointer());
    return std::vector<float>(p, p + array->getNumElements() * array->getDataSize());
}

// The texture pixels the model must hold: the image's rows, top row first.
std::vector<unsigned char> TopFirstPixels(const osg::Image& image)
{
    // Counts one byte per component; rows are taken from the last in memory to the first.
    const unsigned bytes = osg::Image::computeNumComponents(image.getPixelFormat());
    std::vector<unsigned char> pixels;
    for (int row = image.t() - 1; row >= 0; --row)
        pixels.insert(pixels.end(), image.data(0, row), image.data(0, row) + image.s() * bytes);
    return pixels;
}

void ExpectSameGeometry(const SceneGeometry& expected, const KxModelGeode& geode, const KxModelSkeleton& skeleton,
                        const KxModelNode& node, const std::string& where)
{
    SCOPED_TRACE(where);
    const osg::Geometry& g = *expected.geometry;
    // ASSERT stops at the first differing entry of the 4x4 placement.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            ASSERT_DOUBLE_EQ(geode.GetPosition()[r][c], expected.placement(r, c));
    // All of the placement sits on the geode, so the skeleton's own matrix must stay identity.
    EXPECT_EQ(skeleton.GetMatrix(), KxMatrix4d());

    const KxVertexDataPackage& v = skeleton.GetRenderDataPack().m_VertexDataPackage;
    EXPECT_EQ(v.m_nVertexDimension, 3);
    EXPECT_EQ(v.m_Vertices, Floats(g.getVertexArray()));
    EXPECT_EQ(v.m_Normals, Floats(g.getNormalArray()));
    // Eight texture channels are compared; a channel the geometry lacks must be empty in the
    // model, and its dimension is checked only when the channel exists.
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(v.m_TexCoords[channel], Floats(g.getTexCoordArray(channel))) << "channel " << channel;
        if (g.getTexCoordArray(channel)) {
            EXPECT_EQ(v.m_TexCoordDimension[channel], g.getTexCoordArray(channel)->getDataSize());
        }
    }
    std::vector<unsigned> colours;
    // Only a Vec4Array colour array is packed; any other kind leaves the expected colours empty.
    if (auto* c = dynamic_cast<const osg::Vec4Array*>(g.getColorArray()))
        for (const osg::Vec4& colour : *c)
            colours.push_back(PackColour(colour));
    EXPECT_EQ(v.m_VertexColor, colours);
    std::vector<unsigned> ids;
    // A UIntArray secondary colour array is compared value for value with the second vertex
    // colours.
    if (auto* s = dynamic_cast<const osg::UIntArray*>(g.getSecondaryColorArray()))
        ids.assign(s->begin(), s->end());
    EXPECT_EQ(v.m_SecondVertexColor, ids);

    // Indexed triangles keep their indices; an unindexed strip keeps its kind
    // and gets its vertices in order.
    const auto& packages = skeleton.GetRenderDataPack().m_arrIndexPackage;
    // One index package per primitive set, in the same order.
    ASSERT_EQ(packages.size(), g.getNumPrimitiveSets());
    for (unsigned p = 0; p < g.getNumPrimitiveSets(); ++p) {
        const osg::PrimitiveSet& set = *g.getPrimitiveSet(p);
        // For an unindexed set, index(k) is the set's first vertex plus k.
        std::vector<unsigned> indices(set.getNumIndices());
        for (unsigned k = 0; k < indices.size(); ++k)
            indices[k] = set.index(k);
        EXPECT_EQ(packages[p].m_Indexes, indices);
        // Any mode other than a triangle strip must come out as a triangle list.
        EXPECT_EQ(packages[p].m_enOperationType, set.getMode() == GL_TRIANGLE_STRIP ? PT_TRIANGLE_STRIP : PT_TRIANGLE_LIST);
        // The index width follows the vertex count: more than 65536 vertices needs 32-bit indices,
        // while exactly 65536 still expects 16-bit.
        EXPECT_EQ(packages[p].m_enIndexType, v.GetVertexCount() > 65536 ? IT_32BIT : IT_16BIT);
    }

    // The material names the texture, whose pixels are the image's.
    KxModelEntityMap<KxModelMaterial> materials;
    KxModelEntityMap<KxModelTexture> textures;
    node.GetMapMaterial3D(materials);
    node.GetMapTextureData(textures);
    // Checked first so the skeleton's material is known to exist before it is dereferenced.
    ASSERT_TRUE(materials.count(skeleton.GetMaterialName()));
    const KxModelMaterial& material = *materials[skeleton.GetMaterialName()];
    // The texture comes from unit 0 of the geometry's state set, which this requires to be
    // present.
    auto* texture2d = dynamic_cast<const osg::Texture2D*>(
        g.getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_TRUE(texture2d);
    ASSERT_EQ(material.GetTextureNames().size(), 1u);
    const KxTextureData* data = textures[material.GetTextureNames()[0]]->GetTextureData();
    ASSERT_TRUE(data);
    const osg::Image& image = *texture2d->getImage();
    EXPECT_EQ(data->m_nWidth, unsigned(image.s()));
    EXPECT_EQ(data->m_nHeight, unsigned(image.t()));
    // GL_RGBA maps to RGBA8; every other pixel format is expected as RGB8.
    EXPECT_EQ(data->m_enFormat, image.getPixelFormat() == GL_RGBA ? PF_RGBA8 : PF_RGB8);
    EXPECT_EQ(DecodedPixels(*data).m_Pixels, TopFirstPixels(image));
    // Transparency of the first pass of the first technique follows whether the state set has a
    // blend function.
    const bool blended = g.getStateSet()->getAttribute(osg::StateAttribute::BLENDFUNC) != nullptr;
    EXPECT_EQ(material.getTechnique(0)->getPass(0)->m_bTransparent, blended);
}

// Compares a model with the scene OpenSceneGraph reads from the same file.
void ExpectModelMatchesScene(KxModelNode& model, const std::string& path)
{
    // Read by OpenSceneGraph's own loader, apart from the model being checked.
    osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile(path);
    ASSERT_TRUE(scene.valid());
    SceneView view;
    scene->accept(view);

    EXPECT_EQ(model.GetPagedLODCount(), view.pagedLods);
    std::vector<std::string> links;
    // Children file names, walked LOD by LOD and patch by patch, must equal the scene's unloaded
    // file names in the same order.
    for (KxModelPagedLOD* lod : model.GetPagedLODs())
        for (int p = 0; p < lod->GetPagedPatchCount(); ++p)
            for (KxModelPagedPatch* child : lod->GetPagedPatch(p)->GetChildren())
                links.push_back(child->GetFileName().ToStd());
    EXPECT_EQ(links, view.links);

    // Geodes and skeletons in scene order, one skeleton per drawable.
    std::vector<std::pair<const KxModelGeode*, const KxModelSkeleton*>> drawn;
    // AllGeodes must list geodes in the order the visitor meets them, or the pairs below compare
    // the wrong geometries.
    for (const KxModelGeode* geode : AllGeodes(model))
        for (const auto& [name, skeleton] : geode->GetEMapPack().m_mapSkeleton)
            drawn.push_back({geode, skeleton.get()});
    // ASSERT keeps the indexing into view.geometries below in range.
    ASSERT_EQ(drawn.size(), view.geometries.size());
    // An empty model would otherwise pass with nothing compared.
    ASSERT_FALSE(drawn.empty());
    for (size_t i = 0; i < drawn.size(); ++i)
        ExpectSameGeometry(view.geometries[i], *drawn[i].first, *drawn[i].second, model, path + " #" + std::to_string(i));
}

// The suite writes one tile set once, before its first test, and every test reads those same
// files.
class OsgbRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        testdata::OsgbTileSetOptions options;
        options.folder = s_folder->path;
        // Two levels below the root, two children per tile.
        options.depth = 2;
        options.childrenPerTile = 2;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, s_set, error)) << error;
    }
    // Deletes the folder object made in SetUpTestSuite.
    static void TearDownTestSuite() { delete s_folder; }
    static TempFolder* s_folder;
    static testdata::OsgbTileSet s_set;
};
TempFolder* OsgbRoundTrip::s_folder = nullptr;
testdata::OsgbTileSet OsgbRoundTrip::s_set;

TEST_F(OsgbRoundTrip, ImportMatchesTheScene)
{
    // The root (with the 32-bit mesh), a middle file and a leaf.
    for (const std::string& path : {s_set.files[0], s_set.files[1], s_set.files.back()}) {
        // The same comparison runs on files from different levels of the set.
        std::unique_ptr<KxModelNode> model = ReadModel(path);
        ASSERT_TRUE(model) << path;
        ExpectModelMatchesScene(*model, path);
    }
}

TEST_F(OsgbRoundTrip, ContainerKeepsEverythingTheImportRead)
{
    for (const std::string& path : {s_set.files[0], s_set.files.back()}) {
        std::unique_ptr<KxModelNode> imported = ReadModel(path);
        ASSERT_TRUE(imported);
        // Both loop passes write to this one path, so the leaf's container replaces the root's.
        const std::string s3mb = s_folder->path + "/copy.s3mb";
        std::string error;
        ASSERT_TRUE(WriteModel(*imported, s3mb, &error)) << error;
        imported.reset();  // nothing of the written model may depend on the source
        std::unique_ptr<KxModelNode> reread = ReadModel(s3mb, 0, &error);
        ASSERT_TRUE(reread) << error;
        // The reread model is compared with the scene from the original .osgb, not with the
        // imported model.
        ExpectModelMatchesScene(*reread, path);
    }
}

TEST_F(OsgbRoundTrip, LevelsKeepRangesSpheresAndTheirFile)
{
    std::unique_ptr<KxModelNode> model = ReadModel(s_set.rootFiles[0]);
    ASSERT_TRUE(model);
    // The count of paged LODs the writer gives the root with the fixture's options; each one must
    // name the same child file, distance and a non-empty box.
    ASSERT_EQ(model->GetPagedLODCount(), 2);
    for (KxModelPagedLOD* lod : model->GetPagedLODs()) {
        EXPECT_EQ(lod->GetRangeMode(), RM_PIXEL_SIZE_ON_SCREEN);
        EXPECT_TRUE(lod->GetBoudingSphere().IsValid());
        ASSERT_EQ(lod->GetPagedPatchCount(), 1);
        KxModelPagedPatch* patch = lod->GetPagedPatch(0);
        EXPECT_EQ(patch->GetFileName().ToStd(), "Tile_+000_+000.osgb");
        EXPECT_FLOAT_EQ(patch->GetLODDistance(), 256.0f);
        EXPECT_FALSE(patch->GetBoundingBox().IsEmpty());
    }
    // The links are no patches of the node's own.
    EXPECT_EQ(model->GetDataPatcheCount(-1), 0);
}

} // namespace
