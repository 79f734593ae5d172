// Model tree to glTF asset: one scene, a Z-up root, a node per geode.
#include <tiles3d/GltfBuild.h>

#include <tiles3d/B3DMThread.h>

#include <common/TileRead.h>
#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <fileparser/KxFileParseToolkit.h>
#include <fileparser/KxOsgSceneReader.h>
#include <gltf/GLTFAsset.h>
#include <gltf/GLTFNode.h>
#include <model/KxModelGeode.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <stream/KxFile.h>

#include <osgDB/Registry>

namespace {

std::array<float, 16> GltfMatrix(const KxMatrix4d& m)
{
    // Row a, column b of the row-vector matrix is element 4a + b of glTF's
    // column-major array: the same numbers, the translation in 12 to 14.
    std::array<float, 16> out;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            out[4 * a + b] = static_cast<float>(m[a][b]);
    return out;
}

// The geodes whose meshes the tile draws: the node's own and those of its
// paged LODs.
std::vector<KxModelGeode*> TileGeodes(KxModelNode& node)
{
    std::vector<KxModelGeode*> geodes = node.GetGeodes();
    for (KxModelPagedLOD* lod : node.GetPagedLODs())
        for (KxModelGeode* geode : lod->GetGeodes())
            geodes.push_back(geode);
    return geodes;
}

// Every id array of the model decides the tile's batch table; skeletons
// without ids (or with too few) count as carrying the id 0. Skeletons are
// read geode by geode, as the meshes are: two geodes may each hold a
// skeleton of the same name, and both carry their own ids.
void CollectTileBatchIds(B3DMThread& worker, KxModelNode& node)
{
    std::vector<const KxModelSkeleton*> skeletons;
    for (const KxModelGeode* geode : TileGeodes(node)) {
        if (!geode)
            continue;
        for (const auto& entry : geode->GetEMapPack().m_mapSkeleton)
            if (entry.second)
                skeletons.push_back(entry.second.get());
    }
    bool anyIds = false;
    for (const KxModelSkeleton* skeleton : skeletons)
        anyIds = anyIds || skeleton->GetRenderDataPack().m_VertexDataPackage.GetSecondVertexColorCount() > 0;
    if (!anyIds)
        return;
    const uint32_t none = 0;
    for (const KxModelSkeleton* skeleton : skeletons) {
        const KxVertexDataPackage& vertices = skeleton->GetRenderDataPack().m_VertexDataPackage;
        worker.mTileBatch.Collect(vertices.m_SecondVertexColor.data(), vertices.m_SecondVertexColor.size());
        if (vertices.GetSecondVertexColorCount() < vertices.GetVertexCount())
            worker.mTileBatch.Collect(&none, 1);
    }
    if (worker.mRootBatchIds && worker.mRootIndex >= 0) {
        worker.mTileBatch.Finish(worker.mRootBatchIds->RanksThrough(size_t(worker.mRootIndex)));
        return;
    }
    if (worker.mRootBatchIds)
        worker.mRootBatchIds->WaitForAll();
    worker.mTileBatch.Finish();
}

// An OSGB tile is read as its parser reads it, keeping the scene graph at
// hand: a root tile gives the conversion its ids from the same reading.
template <class Fail>
bool ReadOsgbFile(B3DMThread& worker, const NerqUnicodeString& path, const std::filesystem::path& key,
                  GLTF::Asset* asset, COLLADA2GLTF::Writer* writer, const Fail& fail)
{
    std::string error;
    KxOsgbImageScope images;
    images.setFolder = worker.mInputFolder.ToStd();
    const osg::ref_ptr<osg::Node> scene =
        KxReadOsgScene(path.ToStd(), osgDB::Registry::instance()->getOptions(), error, true, &images);
    if (worker.mRootIndex >= 0)
        worker.mRootBatchIds->Give(size_t(worker.mRootIndex), scene ? GeometryBatchIds(scene.get()) : std::vector<uint32_t>());
    KxModelNode model;
    if (!scene || !KxBuildOsgbModel(*scene, path.ToStd(), model, error, &images.imagesLeftOut))
        return fail(TileReadFailure(path.ToStd(), error));
    worker.mLeftOut.insert(worker.mLeftOut.end(), images.imagesLeftOut.begin(), images.imagesLeftOut.end());
    worker.mTileFiles[key] = KxFilePagedInfo::DescribeTileFile(model, key);
    return BuildAssetFromModel(worker, &model, asset, writer);
}

} // namespace

bool ReadModelFile(B3DMThread& worker, const NerqUnicodeString& path, GLTF::Asset* asset,
                   COLLADA2GLTF::Writer* writer, std::string* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::filesystem::path key = KxFilePagedInfo::TileFileKey(path);
    worker.mRootIndex = worker.mRootBatchIds ? worker.mRootBatchIds->IndexOf(key) : -1;
    if (!asset || !writer)
        return fail("no asset");
    KxModelImportParams params;
    params.SetFilePathName(path);
    const int type = params.GetFileType();
    if (type != FT_OSGB && type != FT_S3M && type != FT_S3MB)
        return fail("not a model file of a supported type: " + path.ToStd());
    if (!KxFile::IsExist(path))
        return fail("missing model file: " + path.ToStd());
    if (type == FT_OSGB)
        return ReadOsgbFile(worker, path, key, asset, writer, fail);
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(type, false);
    if (!parser)
        return fail("no parser for " + path.ToStd());
    parser->SetParseModelNode(true);
    parser->SetIgnoreLod(true);
    bool ok = false;
    if (!parser->Open(params))
        fail(TileReadFailure(path.ToStd(), parser->GetLastError().ToStd()));
    else if (!parser->GetModelNode())
        fail("no model in " + path.ToStd());
    else {
        worker.mTileFiles[key] = KxFilePagedInfo::DescribeTileFile(*parser->GetModelNode(), key);
        ok = BuildAssetFromModel(worker, parser->GetModelNode(), asset, writer);
    }
    parser->Close();
    parser->Release();
    return ok;
}

bool BuildAssetFromModel(B3DMThread& worker, KxModelNode* node, GLTF::Asset* asset, COLLADA2GLTF::Writer* writer)
{
    if (!node || !asset)
        return false;
    worker.mImagesByName.clear();
    worker.mMaterialsByName.clear();
    worker.mTexturesByName.clear();
    worker.mTileBatch = TileBatchTable();
    node->GetMapMaterial3D(worker.mMaterialsByName);
    node->GetMapTextureData(worker.mTexturesByName);
    CollectTileBatchIds(worker, *node);

    CreateUpAxisRoot(worker, writer);
    AddModelToScene(worker, writer, node);
    asset->removeUnusedNodes();
    asset->removeUnusedSemantics();
    return true;
}

void CreateUpAxisRoot(B3DMThread&, COLLADA2GLTF::Writer* writer)
{
    writer->assetScale = 1.0f;
    GLTF::Node* root = writer->asset->create<GLTF::Node>();
    root->name = "Z_UP";
    // (x, y, z) of the model becomes (x, z, -y) in glTF's Y-up frame.
    root->matrix = std::array<float, 16>{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    writer->rootNode = root;
}

void AddModelToScene(B3DMThread& worker, COLLADA2GLTF::Writer* writer, KxModelNode* node)
{
    writer->asset->getDefaultScene()->nodes.push_back(writer->rootNode);
    AddGeodeNodes(worker, writer, writer->rootNode->children, node, 0);
}

void AddGeodeNodes(B3DMThread& worker, COLLADA2GLTF::Writer* writer, std::vector<GLTF::Node*>& nodes,
                   KxModelNode* node, int firstId)
{
    for (KxModelGeode* geode : TileGeodes(*node)) {
        if (!geode)
            continue;
        GLTF::Node* geodeNode = writer->asset->create<GLTF::Node>();
        geodeNode->matrix = GltfMatrix(geode->GetPosition());
        nodes.push_back(geodeNode);
        AddGeodeMeshes(worker, geode, writer, firstId, geodeNode, nodes);
    }
}

void AddGeodeMeshes(B3DMThread& worker, const KxModelGeode* geode, COLLADA2GLTF::Writer* writer, int firstId,
                    GLTF::Node* geodeNode, std::vector<GLTF::Node*>& nodes)
{
    const KxModelEntityMap<KxModelSkeleton> skeletons = geode->GetEMapPack().m_mapSkeleton;
    int k = 0;
    for (const auto& entry : skeletons) {
        const int n = firstId + k++;
        const KxSharedPtr<KxModelSkeleton>& skeleton = entry.second;
        if (!skeleton)
            continue;
        // A material the node does not hold falls back to the default one.
        KxSharedPtr<KxModelMaterial> material;
        const auto found = worker.mMaterialsByName.find(skeleton->GetMaterialName());
        if (found != worker.mMaterialsByName.end() && found->second)
            material = found->second;
        else {
            material.reset(new KxModelMaterial(skeleton->GetMaterialName()));
            material->MakeDefault();
        }
        BuildGltfMaterial(worker, writer, material, n);
        const COLLADA2GLTF::UniqueId materialId{kMaterialIdKind, static_cast<unsigned long long>(n)};
        if (!BuildSkeletonMesh(worker, writer, skeleton, materialId, n))
            continue;
        GLTF::Mesh* mesh = writer->meshInstances[{kMeshIdKind, static_cast<unsigned long long>(n)}];
        // The skeleton's own matrix applies before the geode's position.
        const KxMatrix4d placement = skeleton->GetMatrix() * geode->GetPosition();
        if (!geodeNode->mesh && placement == geode->GetPosition()) {
            geodeNode->mesh = mesh;
            continue;
        }
        GLTF::Node* sibling = writer->asset->create<GLTF::Node>();
        sibling->matrix = GltfMatrix(placement);
        sibling->mesh = mesh;
        nodes.push_back(sibling);
    }
}
