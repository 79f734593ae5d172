// The OSGB to S3MB worker: its folders, its files and the shared state.
#include <s3m/S3MBThread.h>

#include <s3m/SkeletonLocalFrame.h>

#include <cache/KxFilePagedInfo.h>
#include <common/LinkedFile.h>
#include <common/ListDirectoryFiles.h>
#include <common/TileOfSet.h>
#include <common/TileRead.h>
#include <common/LocalBoxBounds.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <stream/KxFile.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

void S3MBWorkShared::BeginFolder(const NerqUnicodeString& key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFolders[key] = TileFolder();
}

bool S3MBWorkShared::SetRootBox(const NerqUnicodeString& key, const KxBoundingBox& box)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mFolders.find(key);
    if (found == mFolders.end())
        return false;
    found->second.box = box;
    found->second.rootWritten = true;
    return true;
}

void S3MBWorkShared::FinishFolder(const NerqUnicodeString& key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mFolders.find(key);
    if (found != mFolders.end())
        found->second.finished = found->second.rootWritten;
}

std::map<NerqUnicodeString, S3MBWorkShared::TileFolder> S3MBWorkShared::TileFolders() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFolders;
}

void S3MBWorkShared::AddWritten()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounts.filesWritten;
}

void S3MBWorkShared::AddFailure(const std::string& why)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCounts.AddFailure(why);
}

void S3MBWorkShared::AddProblem(const std::string& why)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCounts.AddProblem(why);
}

bool S3MBWorkShared::Claim(const std::filesystem::path& file)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mClaimed.insert(file).second;
}

void S3MBWorkShared::AddWrittenTile(const std::filesystem::path& source, const WrittenTile& tile)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWrittenTiles[source] = tile;
}

std::map<std::filesystem::path, S3MBWorkShared::WrittenTile> S3MBWorkShared::WrittenTiles() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWrittenTiles;
}

void S3MBWorkShared::AddTo(ConversionResult& result) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    result.filesWritten += mCounts.filesWritten;
    result.filesFailed += mCounts.filesFailed;
    result.failures.insert(result.failures.end(), mCounts.failures.begin(), mCounts.failures.end());
}

namespace {

std::string LowerAscii(const NerqUnicodeString& text)
{
    NerqUnicodeString lower = text;
    return lower.MakeLower().ToStd();
}

// Geodes of the node's own patches and of every paged level, in that order.
std::vector<KxModelGeode*> CollectGeodes(KxModelNode& node)
{
    std::vector<KxModelGeode*> geodes;
    for (int level = -1; level < node.GetPagedLODCount(); ++level)
        for (KxModelPagedPatch* patch : node.GetDataPatches(level))
            for (KxModelGeode* geode : patch->GetGeodes())
                geodes.push_back(geode);
    return geodes;
}

KxBoundingBox NodeBox(KxModelNode& node)
{
    KxBoundingBox box;
    for (int level = -1; level < node.GetPagedLODCount(); ++level)
        for (KxModelPagedPatch* patch : node.GetDataPatches(level))
            box.Merge(patch->ComputeBoudingBox());
    return box;
}

// A name of the form "name#k" that no skeleton of the node uses yet.
NerqUnicodeString UniqueSkeletonName(const NerqUnicodeString& name, std::set<NerqUnicodeString>& taken)
{
    for (int k = 1;; ++k) {
        NerqUnicodeString suffix;
        suffix.Format("#%d", k);
        NerqUnicodeString candidate = name + suffix;
        if (taken.insert(candidate).second)
            return candidate;
    }
}

bool IsOsgbName(const NerqUnicodeString& name)
{
    return KxFile::GetExt(name).CompareNoCase(".osgb") == 0;
}

} // namespace

bool S3MBThread::TransformModelNode(const NerqPoint3D& position, const KxPrjCoordSys* coordSys, KxModelNode* node)
{
    if (!node || !coordSys)
        return true;
    const std::vector<KxModelGeode*> geodes = CollectGeodes(*node);

    NerqPoint3D origin = position;
    NerqPoint3D geographic = position;
    const bool known = IsGeographicPosition(position) ? coordSys->Forward(&origin, 1) : coordSys->Inverse(&geographic, 1);
    if (!known)
        return false;
    const KxMatrix4d frame = EllipsoidLocalFrame(geographic);

    std::set<NerqUnicodeString> taken;
    for (KxModelGeode* geode : geodes)
        for (const NerqUnicodeString& name : geode->GetEntityNames(true))
            taken.insert(name);

    bool converted = true;
    for (KxModelGeode* geode : geodes) {
        const KxMatrix4d placement = geode->GetPosition();
        for (const NerqUnicodeString& name : geode->GetEntityNames(true)) {
            KxSharedPtr<KxModelSkeleton> skeleton = geode->GetSkeleton(name);
            if (!skeleton)
                continue;
            if (geode->IsSkeletonShared(name)) {
                // This geode gets a copy of its own, so each geode is placed once.
                const NerqUnicodeString copyName = UniqueSkeletonName(name, taken);
                KxSharedPtr<KxModelSkeleton> copy = geode->CreateSkeleton(copyName);
                *copy = *skeleton;
                copy->SetName(copyName);
                geode->RemoveSkeleton(name);
                skeleton = copy;
            }
            if (skeleton->IsValid() &&
                !TransformSkeletonProjectedToLocalFrame(origin, coordSys, skeleton, placement, frame))
                converted = false;
        }
        geode->SetPosition(KxMatrix4d::IDENTITY);
    }
    return converted;
}

// The links of a converted tile name the files this conversion writes: the
// .s3mb made from the linked .osgb at the same relative place, named as that
// file was written (a link may differ from it in letter case, as in sets made
// on file systems that ignore case). A link to a file the set does not hold
// (one the producer never wrote, say) would name a file that is never
// written, so it is dropped; so is a link whose resolved path leaves the set's
// folder, that names no .osgb tile, or whose name lost bytes that were no
// UTF-8 text, with a warning naming it. A link under a folder that is gone is
// followed beside the tile (FindLinkedFile). A linked file that no tile folder
// lists is claimed for this worker to convert.
void S3MBThread::LinkWrittenFiles(KxModelNode& node, const NerqUnicodeString& source)
{
    const NerqUnicodeString profileFolder = KxFile::GetDir(mProfilePath);
    const NerqUnicodeString sourceFolder = KxFile::GetDir(source);
    const std::filesystem::path base = KxFilePagedInfo::TileFileKey(profileFolder);
    const std::filesystem::path linkingFolder = KxFilePagedInfo::TileFileKey(sourceFolder);
    mTileLinks.clear();
    const auto dropped = [&](KxModelPagedPatch* link) {
        const NerqUnicodeString& name = link->GetFileName();
        if (name.IsEmpty())
            return false;
        // As the system would open it: an absolute name stands for itself.
        const bool absolute = name[0] == u'/' || name[0] == u'\\';
        const NerqUnicodeString named = absolute ? name : sourceFolder + name;
        const std::filesystem::path found =
            FindLinkedFile(base, KxFilePagedInfo::TileFileKey(named), linkingFolder);
        const NerqUnicodeString file = found.empty() ? named : NerqUnicodeString(found.string().c_str());
        const char* leftOut = found.empty() && LinkLostBytesOfItsName(name.ToStd()) ? kLinkNameNotUtf8
                              : !LiesInsideTileSet(profileFolder, file)             ? kLinkLeadsOutside
                              : !IsOsgbName(file)                                   ? kLinkToNoTile
                                                                                    : nullptr;
        if (leftOut)
            mShared->AddProblem(LinkLeftOut(source.ToStd(), name.ToStd(), leftOut));
        if (leftOut || found.empty() || mLeftOutLinks.count(found) != 0)
            return true;
        link->SetFileName(KxFile::GetRelativePath(sourceFolder, KxFile::GetDir(file)) +
                          KxFile::ChangeExt(KxFile::GetName(file), u"s3mb"));
        mTileLinks.push_back(found);
        if (mShared->Claim(found))
            mLinkedTiles.push_back(file);
        return false;
    };
    for (int level = -1; level < node.GetPagedLODCount(); ++level)
        for (KxModelPagedPatch* patch : node.GetDataPatches(level)) {
            if (IsOsgbName(patch->GetFileName()))
                patch->SetFileName(KxFile::ChangeExt(patch->GetFileName(), u"s3mb"));
            std::vector<KxModelPagedPatch*>& links = patch->GetChildren();
            links.erase(std::remove_if(links.begin(), links.end(), dropped), links.end());
        }
}

bool S3MBThread::ConvertOSGBFile(const NerqUnicodeString& source, const NerqUnicodeString& target,
                                 const NerqUnicodeString& boxKey)
{
    KxModelImportParams params;
    params.SetFilePathName(source);
    params.SetImportMode(5);
    params.SetSetFolder(KxFile::GetDir(mProfilePath));
    std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)> parser(
        KxFileParseManager::CreateFileParser(params.GetFileType(), false), [](KxFileParseModel* p) {
            if (p) {
                p->Close();
                p->Release();
            }
        });
    if (!parser) {
        mShared->AddFailure(source.ToStd() + ": not a model file");
        return false;
    }
    parser->SetParseModelNode(true);
    parser->SetIgnoreLod(true);
    if (!parser->Open(params) || !parser->GetModelNode()) {
        mShared->AddFailure(TileReadFailure(source.ToStd(), parser->GetLastError().ToStd()));
        return false;
    }
    for (const std::string& line : parser->GetLeftOut())
        mShared->AddProblem(line);
    KxModelNode* node = parser->GetModelNode();
    if (mCoordSys && !TransformModelNode(mPosition, mCoordSys.get(), node)) {
        mShared->AddFailure(source.ToStd() + ": a vertex lies outside the coordinate system's domain");
        return false;
    }
    const KxBoundingBox box = NodeBox(*node);
    LinkWrittenFiles(*node, source);

    KxExportParams exportParams;
    exportParams.SetFilePathName(target);
    exportParams.SetFileType(515);
    std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)> exporter(
        KxFileParseManager::CreateFileParser(515, false), [](KxFileParseModel* p) {
            if (p)
                p->Release();
        });
    if (!exporter || !exporter->ExportModelNode(exportParams, node)) {
        mShared->AddFailure(target.ToStd() + ": cannot be written" +
                            (exporter ? " (" + exporter->GetLastError().ToStd() + ")" : std::string()));
        return false;
    }
    mShared->SetRootBox(boxKey, box);
    mShared->AddWritten();
    mShared->AddWrittenTile(KxFilePagedInfo::TileFileKey(source), {target, mTileLinks});
    return true;
}

bool S3MBThread::ConvertTile(const NerqUnicodeString& source, const NerqUnicodeString& target,
                             const NerqUnicodeString& boxKey)
{
    bool converted = false;
    std::string thrown;
    // A listed file that leads out of the set (a symbolic link to a file
    // elsewhere) is no tile of it: it is refused unopened.
    if (!LiesInsideTileSet(KxFile::GetDir(mProfilePath), source))
        mShared->AddFailure(OutsideTileSetFailure(source.ToStd()));
    else if (!HandleTileCaught(source.ToStd(), [&] { converted = ConvertOSGBFile(source, target, boxKey); }, thrown))
        mShared->AddFailure(thrown);
    // A tile that failed leaves no file, not even one begun before the failure.
    if (!converted)
        KxFile::Delete(target);
    return converted;
}

NerqUnicodeString RootTileKey(const NerqUnicodeString& profileFolder, const NerqUnicodeString& rootFile)
{
    return KxFile::GetRelativePath(profileFolder, KxFile::GetDir(rootFile)) +
           KxFile::ChangeExt(KxFile::GetName(rootFile), u"s3mb");
}

bool StartS3mbWorkerThread(S3MBThread& worker)
{
    return worker.start(0);
}

bool (*StartS3mbWorker)(S3MBThread& worker) = StartS3mbWorkerThread;

void S3MBThread::ConvertInFolder(const NerqUnicodeString& folder, const NerqUnicodeString& name,
                                 const NerqUnicodeString& outputFolder, const NerqUnicodeString& relative)
{
    const NerqUnicodeString outputName = KxFile::ChangeExt(name, u"s3mb");
    ConvertTile(folder + name, outputFolder + outputName, relative + outputName);

    const NerqUnicodeString title = KxFile::GetTitle(name);
    const NerqUnicodeString sideFrom = folder + title + u".scvd";
    const NerqUnicodeString sideTo = outputFolder + title + u".scvd";
    if (KxFile::IsExist(sideFrom) && !KxFile::IsExist(sideTo) && !KxFile::Copy(sideFrom, sideTo, true))
        mShared->AddFailure(sideFrom.ToStd() + ": the side file cannot be copied");
    mShared->AddHandled();
}

void S3MBThread::ConvertLinkedTiles()
{
    const NerqUnicodeString profileFolder = KxFile::GetDir(mProfilePath);
    // Converting a linked tile may claim more.
    for (size_t k = 0; k < mLinkedTiles.size(); ++k) {
        if (mShared->IsCanceled())
            break;
        const NerqUnicodeString source = mLinkedTiles[k];
        const NerqUnicodeString folder = KxFile::GetDir(source);
        const NerqUnicodeString relative = KxFile::GetRelativePath(profileFolder, folder);
        const NerqUnicodeString outputFolder = KxFile::GetAbsolutePath(mOutputFolder, relative);
        if (!KxFile::IsExist(outputFolder) && !KxFile::MkDirEx(outputFolder)) {
            mShared->AddFailure(source.ToStd() + ": its folder cannot be created in the output folder");
            mShared->AddHandled();
            continue;
        }
        ConvertInFolder(folder, KxFile::GetName(source), outputFolder, relative);
    }
    mLinkedTiles.clear();
}

int S3MBThread::run()
{
    const NerqUnicodeString profileFolder = KxFile::GetDir(mProfilePath);
    for (std::uint64_t r = 0; r < mRootFiles.GetSize(); ++r) {
        const NerqUnicodeString folder = KxFile::GetDir(mRootFiles[r]);
        const NerqUnicodeString relative = KxFile::GetRelativePath(profileFolder, folder);
        const NerqUnicodeString key = RootTileKey(profileFolder, mRootFiles[r]);
        mShared->BeginFolder(key);

        NerqArray<NerqUnicodeString> names;
        NerqArray<NerqUnicodeString> filters;
        filters.Add(u"*.osgb");
        ListDirectoryFiles(names, folder, filters, false);

        const NerqUnicodeString outputFolder = KxFile::GetAbsolutePath(mOutputFolder, relative);
        if (!KxFile::IsExist(outputFolder) && !KxFile::MkDirEx(outputFolder)) {
            mShared->AddFailure(outputFolder.ToStd() + ": the folder cannot be created");
            continue;
        }
        // The folder's own files are this worker's, whatever links to them
        // (the converter claims every folder's files before any worker starts).
        for (std::uint64_t i = 0; i < names.GetSize(); ++i)
            mShared->Claim(KxFilePagedInfo::TileFileKey(folder + names[i]));
        // Names that differ only in letter case would make one output file on
        // a file system that ignores case: the later one is refused.
        std::set<std::string> outputs;
        for (std::uint64_t i = 0; i < names.GetSize(); ++i) {
            if (mShared->IsCanceled())
                return 0;
            const NerqUnicodeString& name = names[i];
            if (!outputs.insert(LowerAscii(KxFile::ChangeExt(name, u"s3mb"))).second) {
                mShared->AddFailure((folder + name).ToStd() + ": another file of the folder has the same name but for letter case");
                mShared->AddHandled();
                continue;
            }
            ConvertInFolder(folder, name, outputFolder, relative);
        }
        ConvertLinkedTiles();
        if (mShared->IsCanceled())
            return 0;
        mShared->FinishFolder(key);
    }
    return 0;
}
