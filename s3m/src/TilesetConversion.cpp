// 3D Tiles tilesets into S3M/S3MB tiles and their cache profile.
//
// Every root tile, and every tile with children, becomes one file in the
// output folder, at the place of its content relative to the tileset. A
// file's paged level holds one patch per child tile with the child's
// geometry, linking to the child's own file when that was written (so a file
// shows its children's level); the tile's own content joins them when the
// tileset refines by adding or the tile has no children. Files are written
// children first, so a link is only made to a file that exists. A file holds
// one kind of content: a child of the other kind (pnts below b3dm or the
// reverse) is written as a root file of its own.
#include <s3m/S3MBTool.h>

#include <s3m/B3DMReader.h>
#include <s3m/PointCloudProfileCopy.h>
#include <s3m/TileVolumes.h>
#include <s3m/TilesetProfiles.h>

#include <cache/KxS3MBSCP.h>
#include <common/ConversionProgress.h>
#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParseToolkit.h>
#include <fileparser/KxFileParser.h>
#include <gltf/TileReaders.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>
#include <model/KxModelGeode.h>
#include <model/KxRenderOperationNode.h>
#include <stream/KxFile.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace {

// Point content is recognised only by a .pnts extension, compared without regard to case; every
// other name takes the model path.
bool IsPoints(const GLTFTreeNode* tile)
{
    return KxFile::GetExt(tile->name).CompareNoCase(".pnts") == 0;
}

// One entry of the cache profile: the file's path relative to the output folder, its bounding
// sphere, and whether it holds points, which decides the profile writer used for the whole
// tileset.
struct RootFile
{
    NerqUnicodeString relative; // relative to the output folder
    KxBoundingSphere sphere;
    bool isPoints = false;
};

// Does the writing for one ConvertTileset call. Run walks a queue of roots that grows while it
// runs. ConvertTile recurses children first, so mFiles already knows each child's file when the
// parent's LinkTo looks it up. mWritten keeps two tiles that resolve to the same output path from
// being written twice.
class TilesetConversion
{
public:
    TilesetConversion(S3MBTool& tool, const NerqUnicodeString& tilesetFolder, const NerqUnicodeString& outputFolder,
                      int glTFVersion)
        : mTool(tool), mTilesetFolder(tilesetFolder), mOutputFolder(outputFolder), mVersion(glTFVersion)
    {
    }

    // Converts every root tile (and the roots found on the way); the root
    // files written, in order.
    std::vector<RootFile> Run()
    {
        // Each entry pairs a tile with its accumulated transform; a root starts with its own.
        std::vector<std::pair<GLTFTreeNode*, KxMatrix4d>> queue;
        for (GLTFTreeNode* root : mTool.mRootTiles)
            queue.emplace_back(root, root->transform);
        // ConvertTile appends children of the other kind here. The vector is local to Run, so the
        // pointer is only meaningful during Run.
        mQueue = &queue;
        std::vector<RootFile> roots;
        std::set<NerqUnicodeString> listed;
        // Indexed by position rather than iterated, since emplace_back during ConvertTile may move
        // the vector's storage.
        for (std::size_t i = 0; i < queue.size(); ++i) {
            GLTFTreeNode* root = queue[i].first;
            const KxMatrix4d chain = queue[i].second; // the queue grows while the tile converts
            if (!ConvertTile(root, chain, true))
                continue;
            // Several roots can resolve to one path when the same content is named twice; only the
            // first is listed in the profile.
            const NerqUnicodeString& path = mFiles[root];
            if (!listed.insert(path).second)
                continue;
            // The relative path is built from the folder part and the name, in the same way LinkTo
            // builds its links.
            roots.push_back({KxFile::GetRelativePath(mOutputFolder, KxFile::GetDir(path)) + KxFile::GetName(path),
                             root->sphere, IsPoints(root)});
        }
        return roots;
    }

private:
    // Checked at the start of each tile, so a cancel stops before the next file rather than in the
    // middle of one.
    bool Canceled() const { return mTool.mProgress != nullptr && mTool.mProgress->IsCanceled(); }

    // add is a written tile's child count, plus one when the tile is a root.
    void Progress(int add)
    {
        mDone += add;
        if (mTool.mProgress == nullptr)
            return;
        const bool s3m = mTool.mExtension.CompareNoCase("s3m") == 0;
        mTool.mProgress->SetLabel(
            QString::asprintf(s3m ? "B3DM Converting To S3M.... (%d/%d)" : "B3DM Converting To S3MB.... (%d/%d)", mDone,
                              mTool.mTileCount));
        mTool.mProgress->SetValue(mDone);
    }

    // The tile's output file, mirroring its content's place in the tileset;
    // empty (and counted as failed) when that would leave the output folder.
    NerqUnicodeString OutputPath(const GLTFTreeNode* tile)
    {
        // The content's folder relative to the tileset's folder is kept, and the content's
        // extension is swapped for mExtension. For example, a.b3dm in tiles/7 under the tileset's
        // folder maps to tiles/7/a.s3mb in the output folder.
        const NerqUnicodeString relative = KxFile::GetRelativePath(mTilesetFolder, KxFile::GetDir(tile->name)) +
                                           KxFile::ChangeExt(KxFile::GetName(tile->name), mTool.mExtension);
        NerqUnicodeString resolved;
        if (KxFile::ResolveInFolder(mOutputFolder, relative, resolved))
            return resolved;
        mTool.mResult.AddFailure(relative.ToStd() + ": would be written outside the output folder; refused");
        return NerqUnicodeString();
    }

    // Writes the tile's file (and those of its subtree); whether it exists.
    bool ConvertTile(GLTFTreeNode* tile, const KxMatrix4d& chain, bool asRoot)
    {
        // On a cancel this returns false, so Run lists no root file for this tile.
        if (Canceled())
            return false;
        // Only a tile that got a file is in mFiles. A tile that failed is tried again when it is
        // reached a second time.
        if (mFiles.count(tile) != 0)
            return true;
        // Children are handled first. Same-kind children that have children of their own get files
        // now, so LinkTo finds them. Leaf children get no file and are read into this tile's file
        // instead. A child of the other kind goes onto Run's queue with its chain, to become a
        // root later.
        for (std::uint64_t i = 0; i < tile->children.GetSize(); ++i) {
            GLTFTreeNode* child = tile->children[i];
            // The chain accumulates transforms from the root down, with the child's own transform
            // in front.
            const KxMatrix4d childChain = child->transform * chain;
            if (IsPoints(child) != IsPoints(tile))
                mQueue->emplace_back(child, childChain);
            else if (child->children.GetSize() > 0)
                ConvertTile(child, childChain, false);
        }
        // A non-root leaf never gets a file of its own, because its parent reads it in. Returning
        // false here records no failure.
        if (!asRoot && tile->children.GetSize() == 0)
            return false;
        const NerqUnicodeString path = OutputPath(tile);
        if (path.IsEmpty())
            return false;
        if (mWritten.count(path) != 0) {
            // The same content named twice is written once.
            mFiles[tile] = path;
            return true;
        }
        // Subfolders mirror the tileset layout and must exist before the writer opens the file.
        KxFile::MkDirEx(KxFile::GetDir(path));
        const bool written = IsPoints(tile) ? WritePointFile(tile, chain, path) : WriteModelFile(tile, path);
        // Counted whether or not the write worked, so the progress bar keeps moving past failed
        // tiles.
        Progress(static_cast<int>(tile->children.GetSize()) + (asRoot ? 1 : 0));
        if (!written)
            return false;
        // Recorded only on success, so a parent links only to files that exist and a failed path
        // can be tried again.
        mWritten.insert(path);
        mFiles[tile] = path;
        ++mTool.mResult.filesWritten;
        return true;
    }

    // The child's file relative to the folder of the file that links to it;
    // empty when the child has no file.
    NerqUnicodeString LinkTo(const GLTFTreeNode* child, const NerqUnicodeString& fromPath) const
    {
        // A missing entry means the child has no file: it is a leaf, its write failed, or the run
        // was cancelled.
        const auto found = mFiles.find(child);
        if (found == mFiles.end())
            return NerqUnicodeString();
        return KxFile::GetRelativePath(KxFile::GetDir(fromPath), KxFile::GetDir(found->second)) +
               KxFile::GetName(found->second);
    }

    // Children of the other kind are left out because they are written as roots of their own and
    // never linked from this file.
    std::vector<GLTFTreeNode*> SameKindChildren(const GLTFTreeNode* tile) const
    {
        std::vector<GLTFTreeNode*> children;
        for (std::uint64_t i = 0; i < tile->children.GetSize(); ++i)
            if (IsPoints(tile->children[i]) == IsPoints(tile))
                children.push_back(tile->children[i]);
        return children;
    }

    // With replace refinement, a tile that has same-kind children shows only its children's level.
    // With add refinement, or when the tile has no such children, its own content is drawn as
    // well.
    bool ShowsOwnContent(const GLTFTreeNode* tile) const
    {
        return mTool.mRefineAdd || SameKindChildren(tile).empty();
    }

    // Reads a b3dm into node through the reader for the glTF version; name is the output file's
    // name. Callers set own for the tile's own content and for a child that has no file. Failures
    // and losses go into mTool.mResult, and the return says whether anything was read.
    bool ReadModel(const GLTFTreeNode* tile, const NerqUnicodeString& path, KxModelNode& node, bool own)
    {
        const NerqUnicodeString folder = KxFile::GetDir(path);
        const NerqUnicodeString name = KxFile::GetName(path);
        const B3DMReadResult result =
            mVersion == 1 ? ReadB3DMV1(mTool, tile->name, mTilesetFolder, folder, node, name, own)
                          : ReadB3DM(mTool, tile->name, mTilesetFolder, folder, node, name, own);
        // The reading stops at the error that refuses the file, the last one;
        // those before it (a node left out) did not stop it.
        if (!result)
            mTool.mResult.AddFailure(result.report.errors.empty() ? tile->name.ToStd() + ": cannot be read"
                                                                  : result.report.errors.back());
        for (const std::string& line : result.report.losses)
            mTool.mResult.AddProblem(line);
        return result.read;
    }

    bool WriteModelFile(GLTFTreeNode* tile, const NerqUnicodeString& path)
    {
        KxModelNode node;
        // A single paged level holds the patches. The readers append to it, which is what the
        // patch count before and after a child's read relies on.
        KxModelPagedLOD* lod = node.AddPagedLOD();
        mTool.mCurrentTile = tile;
        // An own content that was read but holds nothing still gets its file.
        const bool ownRead = ShowsOwnContent(tile) && ReadModel(tile, path, node, true);
        for (GLTFTreeNode* child : SameKindChildren(tile)) {
            const NerqUnicodeString link = LinkTo(child, path);
            // Comparing with this count after the read tells whether this child added a patch of
            // its own.
            const int before = lod->GetPagedPatchCount();
            const bool read = ReadModel(child, path, node, link.IsEmpty());
            // With no file to link, the child's geometry just stays in the node.
            if (link.IsEmpty())
                continue;
            KxModelPagedPatch* patch = nullptr;
            if (read && lod->GetPagedPatchCount() > before) {
                patch = lod->GetPagedPatch(lod->GetPagedPatchCount() - 1);
            } else {
                // The child's geometry is missing here, but its own file still
                // pages in.
                patch = lod->CreatePagedPatch(0.01f);
                patch->SetBoudingSphere(child->sphere);
                KxModelPagedPatch* linkPatch = node.CreatePatch();
                patch->AddChild(linkPatch);
            }
            // The link is set on the patch's last child; a patch without children keeps no link.
            if (!patch->GetChildren().empty())
                patch->GetChildren().back()->SetFileName(link);
            // Cleared after each child, so the next child's read starts with it empty.
            node.GetDataPatches(-1).clear();
        }
        // When there is no patch and no own content was read, no file is written.
        if (lod->GetPagedPatchCount() == 0 && !ownRead)
            return false;
        // The sphere is rebuilt from the boxes of the patches, which include the children's
        // geometry; empty boxes are skipped. If no patch has a box, the sphere from the tileset
        // stays.
        KxBoundingSphere sphere;
        for (KxModelPagedPatch* patch : lod->GetPatches()) {
            const KxBoundingBox box = patch->ComputeBoudingBox();
            if (!box.IsEmpty())
                sphere.ExpandBy(KxBoundingSphere(box));
        }
        if (sphere.IsValid())
            tile->sphere = sphere;
        // tile->sphere now feeds Run's profile entry and, for a parent, the fallback patch of a
        // child whose geometry is missing.
        lod->SetBoudingSphere(tile->sphere);
        return Export(path, [&](KxFileParser& parser, const KxExportParams& params) {
            return parser.ExportModelNode(params, &node);
        });
    }

    // Picks a writer by the path's extension, so s3m and s3mb share this code. Once created, the
    // writer is released on both outcomes, and its last error is recorded when write fails.
    template <typename Write> bool Export(const NerqUnicodeString& path, Write write)
    {
        KxFileParseModel* parser =
            KxFileParseManager::CreateFileParser(KxFileParseToolkit::GetFileTypeByExtName(path), false);
        if (parser == nullptr) {
            mTool.mResult.AddFailure(path.ToStd() + ": no writer for this kind of file");
            return false;
        }
        KxExportParams params;
        params.SetFilePathName(path);
        const bool ok = write(*parser, params);
        if (!ok)
            mTool.mResult.AddFailure(parser->GetLastError().ToStd());
        parser->Release();
        return ok;
    }

    // The points of a pnts tile in the output frame; null (and counted as
    // failed) when the file cannot be read or holds no points.
    KxRenderOperationGeometry* ReadPoints(const GLTFTreeNode* tile, const KxMatrix4d& chain)
    {
        // A named pipe would block the read until some writer came.
        if (KxFile::IsNoRegularFile(tile->name)) {
            mTool.mResult.AddFailure(KxFile::GetName(tile->name).ToStd() + ": is no regular file");
            return nullptr;
        }
        // The whole file is read into memory. A failed open leaves bytes empty; readPnts still
        // runs on them, but the !in check below discards the result.
        std::ifstream in(tile->name.ToStd(), std::ios::binary);
        std::vector<unsigned char> bytes;
        if (in)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const GLTF::PntsContent pnts = GLTF::readPnts(GLTF::ByteSpan(bytes.data(), bytes.size()));
        const std::string name = KxFile::GetName(tile->name).ToStd();
        // This reports one of three cases: the file could not be read, the reader gave errors
        // (only the first is reported), or it found no points.
        if (!in || pnts.pointCount == 0) {
            mTool.mResult.AddFailure(name + ": " + (!in ? std::string("cannot be read")
                                                        : pnts.report.errors.empty() ? std::string("holds no points")
                                                                                     : pnts.report.errors.front()));
            return nullptr;
        }
        // The caller takes the returned geometry; on failure after this point it is deleted here.
        auto* geometry = new KxRenderOperationGeometry(KxFile::GetTitle(tile->name));
        KxVertexDataPackage& v = geometry->GetVertexDataPackage();
        v.m_Vertices = pnts.positions;
        GLTFContent content;
        content.rtcCenter = NerqPoint3D(pnts.rtcCenter[0], pnts.rtcCenter[1], pnts.rtcCenter[2]);
        content.tileMatrix = chain;
        // Normals are taken only when their array matches the positions in size, so a partial
        // array cannot misalign them.
        if (pnts.normals.size() == pnts.positions.size())
            v.m_Normals = pnts.normals;
        // The up axis is swapped only for this call and restored afterwards, so model conversions
        // keep their own setting.
        if (mTool.mNEU) {
            // Points carry no up axis: they are given Z up.
            const std::int32_t upAxis = mTool.mUpAxis;
            mTool.mUpAxis = 2;
            mTool.TransformVerticesToLocalFrame(v, KxMatrix4d(), content);
            mTool.mUpAxis = upAxis;
        } else {
            // Without NEU the points stay in the frame of the tileset's root,
            // as models do: the transforms of the tiles below the root apply.
            const KxMatrix4d belowRoot = mTool.BelowRoot(chain);
            // A non-finite matrix is treated as a root transform that cannot be inverted.
            if (!IsFiniteMatrix(belowRoot)) {
                mTool.mResult.AddFailure(name + ": the root tile's transform cannot be inverted");
                delete geometry;
                return nullptr;
            }
            // place combines the rtcCenter offset with the transforms below the root.
            const KxMatrix4d place =
                KxMatrix4d::Translation(content.rtcCenter.x, content.rtcCenter.y, content.rtcCenter.z) * belowRoot;
            // Normals use the inverse transpose of the 3x3 part, so non-uniform scale does not
            // tilt them, and they are renormalised after.
            const KxMatrix4d turn = belowRoot.Extract3x3Matrix().Invert().Transpose();
            for (unsigned int i = 0; i < v.GetVertexCount(); ++i)
                v.SetPosition(i, v.GetPosition(i).MultiplyMatrix(place));
            // Stepped three floats at a time; a trailing partial triple is left alone.
            for (std::size_t i = 0; i + 2 < v.m_Normals.size(); i += 3) {
                KxVector3d n = KxVector3d(v.m_Normals[i], v.m_Normals[i + 1], v.m_Normals[i + 2]).MultiplyMatrix(turn);
                n.Normalize();
                v.m_Normals[i] = float(n.x), v.m_Normals[i + 1] = float(n.y), v.m_Normals[i + 2] = float(n.z);
            }
        }
        // Every point starts opaque white, which stays when the colour array has fewer than four
        // bytes per point.
        v.m_VertexColor.assign(pnts.pointCount, 0xFFFFFFFFu);
        if (pnts.colors.size() >= std::size_t(pnts.pointCount) * 4)
            for (std::uint32_t i = 0; i < pnts.pointCount; ++i) {
                const unsigned char* c = &pnts.colors[std::size_t(i) * 4];
                // Bytes 0 to 3 of each colour are packed from the lowest byte to the highest. For
                // example, 10, 20, 30, 255 gives 0xFF1E140A.
                v.m_VertexColor[i] = c[0] | (c[1] << 8) | (c[2] << 16) | (unsigned(c[3]) << 24);
            }
        // The points are drawn in order; the indices say so explicitly for
        // readers that take geometry from index packages only.
        KxIndexPackage indices;
        indices.m_enOperationType = PT_POINT_LIST;
        // 16-bit indices reach 65535, so 65536 points or more need IT_32BIT. For example, 70000
        // points take 32-bit indices.
        indices.m_enIndexType = pnts.pointCount < 65536 ? IT_16BIT : IT_32BIT;
        indices.m_Indexes.resize(pnts.pointCount);
        for (std::uint32_t i = 0; i < pnts.pointCount; ++i)
            indices.m_Indexes[i] = i;
        geometry->GetIndexPackages().push_back(std::move(indices));
        for (const std::string& warning : pnts.report.warnings)
            mTool.mResult.AddProblem(name + ": " + warning);
        geometry->ComputerBoundingBox();
        return geometry;
    }

    // Builds a render-operation group: the tile's own points as a plain geode, and one paged level
    // per same-kind child. Each level holds the child's points inline and, when the child has a
    // file, a link to it. Returns false when nothing was added.
    bool WritePointFile(GLTFTreeNode* tile, const KxMatrix4d& chain, const NerqUnicodeString& path)
    {
        KxRenderOperationGroup group;
        KxBoundingBox all;
        if (ShowsOwnContent(tile)) {
            // A failed own read is recorded by ReadPoints but does not stop the children.
            if (KxRenderOperationGeometry* own = ReadPoints(tile, chain)) {
                auto* geode = new KxRenderOperationGeode;
                group.AddRenderOperationGeoemtry(own->GetName(), own);
                geode->AddGeometry(own);
                all.Merge(geode->ComputerBoundingBox());
                group.AddChild(geode);
            }
        }
        for (GLTFTreeNode* child : SameKindChildren(tile)) {
            const NerqUnicodeString link = LinkTo(child, path);
            // The child's transform goes in front of this tile's chain, as in ConvertTile's
            // childChain.
            KxRenderOperationGeometry* points = ReadPoints(child, child->transform * chain);
            // A child is skipped only when it has neither points nor a file.
            if (points == nullptr && link.IsEmpty())
                continue;
            auto* level = new KxRenderOperationPagedLOD;
            group.AddChild(level);
            KxBoundingSphere sphere = child->sphere;
            if (points != nullptr) {
                auto* geode = new KxRenderOperationGeode;
                level->AddChild(geode);
                group.AddRenderOperationGeoemtry(points->GetName(), points);
                geode->AddGeometry(points);
                const KxBoundingBox box = geode->ComputerBoundingBox();
                all.Merge(box);
                // With points, the child's sphere comes from their box; without them, the
                // tileset's sphere stays, so the link still has a volume.
                sphere = KxBoundingSphere(box);
                geode->SetBoundingSphere(sphere);
            }
            level->SetBoundingSphere(sphere);
            level->SetRangeMode(0);
            // The scale is 2^(mMaxLevel - level - 1). For example, mMaxLevel 5 and tile level 2
            // give 4, so a radius of 100 gives a range of 400. The range is capped at 1024, and an
            // invalid sphere gives 0.
            const double scale = std::ldexp(1.0, mTool.mMaxLevel - static_cast<int>(tile->level) - 1);
            const double radius = sphere.IsValid() ? sphere.GetRadius() : 0.0;
            level->GetRanges().emplace_back(0.0f, static_cast<float>(std::min(scale * radius, 1024.0)));
            if (!link.IsEmpty())
                level->GetFileNames().push_back(link);
        }
        // Nothing readable and no linked child means no file.
        if (group.GetNumChildren() == 0)
            return false;
        // Only points read here widen the sphere; children that are only linked leave it as the
        // tileset gave it.
        tile->sphere = all.IsEmpty() ? tile->sphere : KxBoundingSphere(all);
        return Export(path, [&](KxFileParser& parser, const KxExportParams& params) {
            return parser.ExportRenderOperationGroup(params, &group);
        });
    }

    S3MBTool& mTool;
    NerqUnicodeString mTilesetFolder;
    NerqUnicodeString mOutputFolder;
    int mVersion;
    // Tiles counted toward the progress bar so far, including those whose write failed.
    int mDone = 0;
    std::vector<std::pair<GLTFTreeNode*, KxMatrix4d>>* mQueue = nullptr;
    // Tile to output path, only for tiles whose file was written or whose path had already been
    // written.
    std::map<const GLTFTreeNode*, NerqUnicodeString> mFiles;
    // Paths already written, so a second tile with the same content path reuses the file.
    std::set<NerqUnicodeString> mWritten;
};

} // namespace

// The version 2 picks ReadB3DM in ReadModel; toS3M chooses between s3m and s3mb output.
ConversionResult S3MBTool::ConvertTilesetToS3M(NerqUnicodeString tilesetPath, NerqUnicodeString outputFolder,
                                               NerqPoint3D position, bool neu, bool toS3M)
{
    return ConvertTileset(tilesetPath, outputFolder, position, neu, toS3M ? "s3m" : "s3mb", 2);
}

// Uses the version-1 reader and always writes s3mb.
ConversionResult S3MBTool::ConvertTilesetV1ToS3MB(NerqUnicodeString tilesetPath, NerqUnicodeString outputFolder,
                                                  NerqPoint3D position, bool neu)
{
    return ConvertTileset(tilesetPath, outputFolder, position, neu, "s3mb", 1);
}

// mProgress points at a local ConversionProgress only for the length of this call.
ConversionResult S3MBTool::ConvertTileset(const NerqUnicodeString& tilesetPath, const NerqUnicodeString& outputFolder,
                                          const NerqPoint3D& position, bool neu, const char* extension,
                                          int glTFVersion)
{
    // The result and settings are per call, so a second call starts clean.
    mResult = ConversionResult();
    mPosition = position;
    mNEU = neu;
    mExtension = extension;
    const bool toS3M = mExtension.CompareNoCase("s3m") == 0;
    ConversionProgress progress(toS3M ? "3DTiles TO S3M..." : "3DTiles TO S3MB...");
    mProgress = &progress;

    const NerqUnicodeString tileset = KxFile::GetAbsolutePath(NerqUnicodeString(), tilesetPath);
    const NerqUnicodeString output = KxFile::GetAbsolutePath(outputFolder, NerqUnicodeString());
    if (ReadTileset(tileset, nullptr, 0) && KxFile::MkDirEx(output)) {
        progress.SetRange(mTileCount);
        TilesetConversion conversion(*this, KxFile::GetDir(tileset), output, glTFVersion);
        const std::vector<RootFile> roots = conversion.Run();
        // A cancelled run still writes a profile for the roots finished before the cancel.
        mResult.cancelled = progress.IsCanceled();
        progress.SetLabel(QString::fromUtf8("生成SCP中........"));

        KxBoundingSphere unionSphere;
        KxBoundingBox unionBox;
        FileSphereList spheres;
        NERQ::NerqArray<NerqUnicodeString> names;
        std::vector<KxBoundingBox> boxes;
        // Starts true only when there is a root, so an empty run does not take the point-cloud
        // profile.
        bool allPoints = !roots.empty();
        for (const RootFile& root : roots) {
            allPoints = allPoints && root.isPoints;
            KxBoundingBox box;
            // An invalid sphere stays out of the union and gives the root an empty box, which
            // keeps names and boxes aligned by index.
            if (root.sphere.IsValid()) {
                unionSphere.ExpandBy(root.sphere);
                box = root.sphere.GetBoundingBox();
                unionBox.Merge(box);
            }
            spheres.emplace_back(root.relative, root.sphere);
            names.Add(root.relative);
            boxes.push_back(box);
        }
        bool saved = false;
        const char* profileName = toS3M ? kTilesetS3MProfileName : kTilesetS3MBProfileName;
        // The point-cloud profile is used only when every root holds points; any model root
        // selects the s3m or s3mb tileset profile.
        if (allPoints)
            saved = WritePointCloudProfile(*this, mPosition, unionBox, unionSphere, spheres, output, toS3M);
        else if (toS3M)
            saved = WriteTilesetS3MProfile(*this, mPosition, unionBox, unionSphere, spheres, output);
        else
            saved = WriteTilesetS3MBProfile(*this, mPosition, unionBox, names, boxes, output);
        if (saved)
            mResult.profilePath = KxFile::GetAbsolutePath(output, profileName).ToStd();
        else
            mResult.AddProblem(std::string(profileName) + ": cannot be written");
    } else if (mResult.failures.empty()) {
        mResult.AddProblem(output.ToStd() + ": the output folder cannot be made");
    }
    // Cleared before return because the local progress object goes away with this call.
    mProgress = nullptr;
    mResult.Finish();
    return mResult;
}
