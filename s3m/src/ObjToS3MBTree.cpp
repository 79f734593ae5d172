// The quadtree of an Altizure OBJ tile set and its S3MB tiles.
#include <s3m/ObjToS3MB.h>
#include <s3m/S3MBThread.h>

#include <common/ConversionProgress.h>
#include <common/TileOfSet.h>
#include <fileparser/KxFileParser.h>
#include <math/KxBoundingSphere.h>
#include <model/KxModelNode.h>
#include <projection/KxPrjCoordSys.h>
#include <stream/KxFile.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using ParserPtr = std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)>;

// The deleter closes and releases the parser. A null parser from the factory stays null, so every
// caller tests it.
ParserPtr MakeParser(int type)
{
    return ParserPtr(KxFileParseManager::CreateFileParser(type, false), [](KxFileParseModel* parser) {
        if (parser) {
            parser->Close();
            parser->Release();
        }
    });
}

// Nodes of a full quadtree of the given depth (the root alone for depth 0).
int NodeCount(std::uint32_t levels)
{
    // Adds 4^level for levels 0 to `levels`; 2 levels give 1 + 4 + 16 = 21. This is the progress
    // range of each pass.
    int count = 0;
    for (std::uint32_t level = 0, nodes = 1; level <= levels; ++level, nodes *= 4)
        count += static_cast<int>(nodes);
    return count;
}

} // namespace

// Names put y before x: level 2, x 1, y 3 gives tile_2_3_1_tex.obj.
ObjTileNode* ObjToS3MB::MakeTileNode(std::uint32_t level, std::uint32_t x, std::uint32_t y)
{
    auto* node = new ObjTileNode;
    node->level = static_cast<std::int32_t>(level);
    node->x = static_cast<std::int32_t>(x);
    node->y = static_cast<std::int32_t>(y);
    NerqUnicodeString title;
    title.Format("tile_%d_%d_%d_tex", node->level, node->y, node->x);
    node->name = KxFile::ChangeExt(title, u".obj");
    return node;
}

// Frees children before their parent; a null node is ignored.
void ObjToS3MB::FreeTileTree(ObjTileNode* node)
{
    if (!node)
        return;
    for (ObjTileNode* child : node->children)
        FreeTileTree(child);
    delete node;
}

// The counter advances even when no progress dialog is set.
void ObjToS3MB::Step()
{
    ++mProgressCount;
    if (mProgress)
        mProgress->SetValue(mProgressCount);
}

// The first call passes a null node and creates the root. Each call halves the span [x0, x1) and
// adds four children one level down, and y uses the same span length as x. For example, with 4
// tiles per side and 2 levels, the root spans 0 to 4 and gets children at (0,0), (0,2), (2,0) and
// (2,2). Each of those splits with half 1, giving 21 nodes, the same as NodeCount.
void ObjToS3MB::BuildQuadTree(std::uint32_t depth, ObjTileNode* node, std::uint32_t x0, std::uint32_t x1,
                              std::uint32_t y0)
{
    if (!node) {
        mRoot = node = MakeTileNode(depth, x0, y0);
        Step();
        // One tile per side: the root's own tile is the whole tile set.
        if (mLevels == 0)
            return;
    }
    const std::uint32_t half = (x1 - x0) >> 1;
    // Children come in the order (0,0), (0,h), (h,0), (h,h), with dx as the outer loop.
    for (std::uint32_t dx : {0u, half})
        for (std::uint32_t dy : {0u, half}) {
            ObjTileNode* child = MakeTileNode(depth + 1, x0 + dx, y0 + dy);
            node->children.push_back(child);
            Step();
            // Children at the finest level are leaves, so the recursion stops there.
            if (depth + 1 < mLevels)
                BuildQuadTree(depth + 1, child, x0 + dx, x0 + dx + half, y0 + dy);
        }
}

// Reads one tile, projects it when there is a zone, and merges its bounds into `box`. It sets
// `distance` from that merged box and appends one paged patch to `output`. On failure it records
// why and returns false, leaving `output` unchanged. Because `box` and `distance` accumulate
// across calls, the last child that loads sets the distance.
bool ObjToS3MB::AddTilePatch(const NerqUnicodeString& tileName, KxModelNode& output, KxBoundingBox& box,
                             const KxPrjCoordSys* coordSys, float& distance, std::uint32_t nodeLevel,
                             const NerqUnicodeString& ownName, const ObjTileNode* linked)
{
    const NerqUnicodeString setFolder = KxFile::GetDir(mMetadataPath);
    const NerqUnicodeString path = KxFile::GetAbsolutePath(setFolder, tileName);
    // A tile name must resolve inside the set's folder; a name that climbs out with ".." is
    // refused.
    if (!LiesInsideTileSet(setFolder, path)) {
        mResult.AddFailure(OutsideTileSetFailure(path.ToStd()));
        return false;
    }
    KxModelImportParams params;
    params.SetFilePathName(path);
    params.SetImportMode(0);
    // What a tile names is read from its set's folder alone.
    params.SetSetFolder(setFolder);
    ParserPtr parser = MakeParser(params.GetFileType());
    if (!parser) {
        mResult.AddFailure(path.ToStd() + ": not a model file");
        return false;
    }
    parser->SetParseModelNode(true);
    parser->SetIgnoreLod(true);
    if (!parser->Open(params) || !parser->GetModelNode()) {
        // The parser's reason names the tile.
        const std::string reason = parser->GetLastError().ToStd();
        // Falls back to a message of its own when the parser gives no reason.
        mResult.AddFailure(reason.empty() ? path.ToStd() + ": cannot be read" : reason);
        return false;
    }
    KxModelNode* tile = parser->GetModelNode();
    if (coordSys && !S3MBThread::TransformModelNode(mOrigin, coordSys, tile)) {
        mResult.AddFailure(path.ToStd() + ": a vertex lies outside the zone's domain");
        return false;
    }
    // Only the first data patch of the tile's level 0 is used.
    const std::vector<KxModelPagedPatch*>& patches = tile->GetDataPatches(0);
    if (patches.empty() || !patches.front()) {
        mResult.AddFailure(path.ToStd() + ": the tile holds no geometry of its own, skipped");
        return false;
    }
    box.Merge(patches.front()->ComputeBoudingBox());
    // Finer tiles take over at a distance that doubles with every level above
    // the finest, from the radius of what the node holds so far.
    const double radius = KxBoundingSphere(box).GetRadius();
    // mLevels - nodeLevel - 1: with 3 levels the root gets 2, so a radius of 100 gives 400, and
    // level 2 gets 0, giving 100. For a single-tile set, 0 - 0 - 1 wraps round, the min with 64
    // keeps ldexp in range, and the result is capped at 1024.
    const std::uint32_t exponent = mLevels - nodeLevel - 1;
    distance = static_cast<float>(std::min(std::ldexp(radius, static_cast<int>(std::min(exponent, 64u))), 1024.0));

    // GenerateNode adds the paged LOD before calling this, so GetPagedLOD(0) exists.
    KxModelPagedPatch* paged = output.GetPagedLOD(0)->CreatePagedPatch(0.0f);
    paged->MakeFrom(tile->GetPagedLOD(0), patches.front());
    paged->SetFileName(ownName);
    paged->SetLODDistance(distance);
    // Only tiles whose own S3MB file is written are linked: leaves have none.
    if (linked && !linked->children.empty()) {
        KxModelPagedPatch* link = output.CreatePatch();
        link->SetFileName(KxFile::ChangeExt(linked->name, u".s3mb"));
        paged->AddChild(link);
    }
    return true;
}

// Visits nodes parent first. A parent writes one S3MB file holding its children's tiles, so leaves
// write nothing, yet each visited node still steps the progress once.
void ObjToS3MB::GenerateNode(ObjTileNode* node, const KxPrjCoordSys* coordSys)
{
    if (!node)
        return;
    // Cancel is read between tiles; no tile is written after it.
    if (mProgress && mProgress->IsCanceled()) {
        mResult.cancelled = true;
        return;
    }
    if (node->children.empty() && node != mRoot) {
        Step();
        return;
    }
    KxModelNode output;
    output.AddPagedLOD();
    KxBoundingBox box;
    float distance = 0.0f;
    // A single-tile set: the root converts its own tile and links nothing.
    if (node->children.empty()) {
        AddTilePatch(node->name, output, box, coordSys, distance, node->level, node->name, nullptr);
    } else {
        // A child that fails is recorded and skipped, and the file is still written with whatever
        // loaded.
        for (const ObjTileNode* child : node->children)
            AddTilePatch(child->name, output, box, coordSys, distance, node->level, node->name, child);
    }
    // The links stay reachable as children of the paged patches.
    output.GetDataPatches(-1).clear();
    // The merged box of the root is what the profile later writes.
    node->box = box;

    const NerqUnicodeString target = KxFile::GetAbsolutePath(mOutputPath, KxFile::ChangeExt(node->name, u".s3mb"));
    KxExportParams params;
    params.SetFilePathName(target);
    params.SetFileType(515);
    ParserPtr exporter = MakeParser(515);
    if (exporter && exporter->ExportModelNode(params, &output))
        ++mResult.filesWritten;
    else
        mResult.AddFailure(target.ToStd() + ": cannot be written");
    // The parent is written before its children are visited, and a Cancel stops the descent at the
    // next node.
    Step();
    for (ObjTileNode* child : node->children)
        GenerateNode(child, coordSys);
}

bool ObjToS3MB::Convert()
{
    if (!mMetadataRead) {
        mResult.AddProblem(mMetadataPath.ToStd() + ": no usable metadata, nothing converted");
        return false;
    }
    // Creating "./" under the output path creates the output folder itself.
    if (!KxFile::MkDirEx(KxFile::GetAbsolutePath(mOutputPath, u"./"))) {
        mResult.AddProblem(mOutputPath.ToStd() + ": the output folder cannot be created");
        return false;
    }
    std::unique_ptr<KxPrjCoordSys> coordSys;
    if (mEpsgCode != -1) {
        coordSys = std::make_unique<KxPrjCoordSys>(mEpsgCode);
        if (!coordSys->IsValid()) {
            mResult.AddProblem("EPSG:" + std::to_string(mEpsgCode) + " is not known to the projection");
            return false;
        }
    }
    // Only failures from this run decide the return value.
    const int failedBefore = mResult.filesFailed;
    // A repeated Convert starts from a fresh tree.
    FreeTileTree(mRoot);
    mRoot = nullptr;

    ConversionProgress progress(QString::fromLocal8Bit("Altizure OBJ TO S3M..."));
    // Points at a local object, so it is cleared at the end of this call, before `progress` goes
    // out of scope.
    mProgress = &progress;
    progress.SetLabel(QString::fromLocal8Bit("正在构建四分树....."));
    progress.SetRange(NodeCount(mLevels));
    mProgressCount = 0;
    progress.SetValue(0);
    // The root spans tile columns 0 to mTilesPerSide.
    BuildQuadTree(0, nullptr, 0, mTilesPerSide, 0);

    progress.SetLabel(QString::fromLocal8Bit("正在生成S3M....."));
    // The counter is reset so the second pass fills the same range again.
    mProgressCount = 0;
    GenerateNode(mRoot, coordSys.get());
    mProgress = nullptr;
    mProgressCount = 0;
    // Succeeds only with no new failure and no Cancel.
    return mResult.filesFailed == failedBefore && !mResult.cancelled;
}
