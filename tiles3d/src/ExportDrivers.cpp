// The 3D Tiles export drivers.
#include <tiles3d/ExportDrivers.h>

#include <tiles3d/B3DMThread.h>
#include <tiles3d/BatchIdTables.h>
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ExportPaths.h>
#include <tiles3d/FolderJson.h>
#include <tiles3d/PointCloudExport.h>
#include <tiles3d/ProfileReaders.h>
#include <tiles3d/TilesetJson.h>

#include <common/ConversionProgress.h>
#include <common/LinkedFile.h>
#include <common/ListDirectoryFiles.h>
#include <common/TileOfSet.h>
#include <fileparser/KxFileParser.h>
#include <fileparser/KxOsgSceneReader.h>
#include <stream/KxFile.h>
#include <toolkit/KxMarkup.h>
#include <toolkit/KxThread.h>

#include <QProgressDialog>

#include <osgDB/Registry>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

bool StartExportHelperThread(KxThread& thread)
{
    return thread.start(0);
}

bool (*StartExportHelper)(KxThread& thread) = StartExportHelperThread;

namespace {

// The steps report to the conversion's progress when one runs; called on
// their own (tools, tests), they run unseen.
void SetProgress(const QString& label, int maximum)
{
    if (!ExportProgress)
        return;
    ExportProgress->SetLabel(label);
    ExportProgress->SetRange(maximum);
}

void SetProgressValue(int value)
{
    if (ExportProgress)
        ExportProgress->SetValue(value);
}

void FinishConversion(CacheProfileInfo& info, ConversionResult& result)
{
    ClearCacheProfileInfo(info);
    ClearExportGlobals();
    result.Finish();
}

// One tile folder of the description: its root file and the source and output
// tile folders. False (and a failure) when the folder would leave the output
// folder or the tile set's folder; false when the same root file was listed before. Several root files
// may share one folder, each with its own JSON.
struct TileFolder
{
    NerqUnicodeString rootFile;
    NerqUnicodeString sourceFolder;
    NerqUnicodeString outputFolder;
};

bool ResolveTileFolder(const NerqUnicodeString& sourceRoot, const NerqUnicodeString& outputRoot,
                       const NerqUnicodeString& rootFile, std::set<NerqUnicodeString>& seen, TileFolder& folder,
                       ConversionResult& result)
{
    const NerqUnicodeString relative = KxFile::GetDir(rootFile);
    folder.rootFile = rootFile;
    folder.sourceFolder = KxFile::GetAbsolutePath(sourceRoot, relative);
    if (!ResolveOutputPath(outputRoot, relative, folder.outputFolder)) {
        result.AddFailure("tile folder outside the output folder: " + rootFile.ToStd());
        return false;
    }
    // Nothing of a folder whose resolved path leaves the set is listed or read.
    if (!LiesInsideTileSet(sourceRoot, folder.sourceFolder)) {
        result.AddFailure("tile folder outside the tile set's folder: " + rootFile.ToStd());
        return false;
    }
    if (!seen.insert(KxFile::GetAbsolutePath(sourceRoot, rootFile)).second) {
        RecordExportLog("root file listed twice, converted once: " + rootFile.ToStd(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// Counts the folder's JSON; the folder's volume in tileset.json grows to hold
// the volume of the folder's root tile.
void TakeFolderJson(bool written, const KxBoundingSphere& rootSphere, const TileFolder& folder, uint64_t index,
                    CacheProfileInfo& info, ConversionResult& result)
{
    if (!written) {
        result.AddFailure("no tile-folder JSON for " + folder.rootFile.ToStd());
        return;
    }
    ++result.filesWritten;
    if (index < info.folderSpheres.GetSize()) {
        info.folderSpheres[index].ExpandBy(rootSphere);
        info.boundingSphere.ExpandBy(info.folderSpheres[index]);
    }
}

// tileset.json links only the folder JSON that was written: a root whose folder
// got none (missing, refused, or its JSON failed) was named among the failures
// and is left out of the lists tileset.json is written from.
void KeepWrittenFolders(const std::vector<bool>& written, NerqArray<NerqUnicodeString>& roots,
                        CacheProfileInfo& info)
{
    for (uint64_t i = written.size(); i-- > 0;) {
        if (written[i])
            continue;
        if (i < roots.GetSize())
            roots.RemoveAt(i, 1);
        if (i < info.folderSpheres.GetSize())
            info.folderSpheres.RemoveAt(i, 1);
        if (i < info.tileBoxes.size())
            info.tileBoxes.erase(info.tileBoxes.begin() + std::ptrdiff_t(i));
    }
}

// One tile folder's JSON, written on one of several threads.
struct FolderJob
{
    TileFolder folder;
    uint64_t index = 0;
    bool written = false;
    KxBoundingSphere rootSphere;
    FolderReach reach;
};

// The distinct nonzero ids of a root file in the order met; none when it
// cannot be read or leads outside the tile set's folder (it is not opened then).
std::vector<uint32_t> RootFileBatchIds(const NerqUnicodeString& setFolder, const NerqUnicodeString& path)
{
    if (!LiesInsideTileSet(setFolder, path))
        return {};
    std::string error;
    const osg::ref_ptr<osg::Node> node = KxReadOsgScene(path.ToStd(), osgDB::Registry::instance()->getOptions(), error);
    return node ? GeometryBatchIds(node.get()) : std::vector<uint32_t>();
}

// Runs a job for every kB3dmWorkerCount-th index from `first` on: files and
// folders are spread over the threads as the b3dm workers spread files.
class StrideThread : public KxThread
{
public:
    StrideThread(size_t first, size_t count, const std::function<void(size_t)>& job)
        : mFirst(first), mCount(count), mJob(job)
    {
    }
    ~StrideThread() override { wait(); }

    int run() override
    {
        for (size_t k = mFirst; k < mCount; k += kB3dmWorkerCount)
            mJob(k);
        return 0;
    }

private:
    size_t mFirst;
    size_t mCount;
    const std::function<void(size_t)>& mJob;
};

// tileset.json comes last, once the folders' volumes are known.
bool WriteTopLevelJson(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputFolder,
                       const CacheProfileInfo& info, ConversionResult& result)
{
    KxFile::MkDirEx(outputFolder);
    std::vector<std::string> refused;
    const bool written = WriteTilesetJson(sourcePath, outputFolder, info, &refused);
    for (const std::string& why : refused)
        result.AddProblem(why);
    if (!written) {
        result.AddFailure("tileset.json could not be written");
        return false;
    }
    ++result.filesWritten;
    result.profilePath = KxFile::GetAbsolutePath(outputFolder, u"tileset.json").ToStd();
    return true;
}

template <class Thread>
bool AnyRunning(const std::vector<std::unique_ptr<Thread>>& workers)
{
    for (const auto& worker : workers)
        if (worker->running())
            return true;
    return false;
}

// Waits for the workers on the GUI thread, keeping the dialog alive and
// showing the finished files when `counted`; a Cancel reaches the workers
// through the progress's flag.
template <class Thread>
void WaitForWorkers(const std::vector<std::unique_ptr<Thread>>& workers, bool counted)
{
    const auto done = [&] { return !AnyRunning(workers); };
    if (ExportProgress) {
        ExportProgress->WaitUntil(done, counted ? std::function<int()>([] { return ConvertedFileCount.load(); })
                                                : std::function<int()>());
        return;
    }
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// job(0) .. job(count - 1) on up to kB3dmWorkerCount threads; the GUI is kept
// alive meanwhile. The jobs of a thread that could not start are not run:
// their indices are returned, in order.
std::vector<size_t> RunStrided(size_t count, const std::function<void(size_t)>& job)
{
    std::vector<std::unique_ptr<StrideThread>> threads;
    std::vector<size_t> notRun;
    for (size_t w = 0; w < std::min<size_t>(kB3dmWorkerCount, count); ++w) {
        auto thread = std::make_unique<StrideThread>(w, count, job);
        if (StartExportHelper(*thread)) {
            threads.push_back(std::move(thread));
            continue;
        }
        for (size_t k = w; k < count; k += kB3dmWorkerCount)
            notRun.push_back(k);
    }
    WaitForWorkers(threads, false);
    std::sort(notRun.begin(), notRun.end());
    return notRun;
}

} // namespace

bool CollectBatchIds(const NerqUnicodeString& profilePath, const CacheProfileInfo& info)
{
    const int count = static_cast<int>(info.osgbRootFiles.GetSize());
    if (count == 0)
        return false;
    SetProgress(QString::asprintf("Create Batch Table.... (%d/%d)", 0, count), count);
    const NerqUnicodeString folder = KxFile::GetDir(profilePath);
    // The root files are read side by side; their ids join the tables in the
    // profile's order, as if read one after the other.
    std::vector<std::vector<uint32_t>> ids(count);
    const std::vector<size_t> notRead = RunStrided(ids.size(), [&](size_t i) {
        ids[i] = RootFileBatchIds(folder, KxFile::GetAbsolutePath(folder, info.osgbRootFiles[i]));
    });
    // Tables without some roots' ids would number every later id wrongly.
    if (!notRead.empty()) {
        RecordExportLog("batch ids not collected: a thread could not start", __FILE__, __LINE__);
        return false;
    }
    for (const std::vector<uint32_t>& fileIds : ids)
        AddBatchIds(fileIds);
    SetProgressValue(count);
    return true;
}

namespace {

// Both OSGB roads: load the profile (an unreadable one ends the conversion
// before anything is shown or written), read it, then convert.
template <class Convert>
ConversionResult ConvertOSGBProfile(const NerqUnicodeString& profilePath, const char* title, Convert convert)
{
    ConversionResult result;
    KxMarkup profile;
    if (!profile.Load(profilePath)) {
        result.AddProblem("cannot read the profile " + profilePath.ToStd());
        return result;
    }
    ConversionProgress progress(QString::fromLocal8Bit(title));
    ExportProgress = &progress;
    CacheProfileInfo info;
    std::string error;
    if (!ReadOSGBProfile(profile, info, &error)) {
        result.AddProblem(error);
        FinishConversion(info, result);
        return result;
    }
    KxFileParseManager::Initialize();
    convert(info, result);
    FinishConversion(info, result);
    return result;
}

} // namespace

ConversionResult ConvertOSGBTo3DTiles(NerqUnicodeString profilePath, NerqUnicodeString outputFolder)
{
    return ConvertOSGBProfile(profilePath, "OSGB TO 3D-Tiles...", [&](CacheProfileInfo& info, ConversionResult& result) {
        ExportTileFolders(profilePath, outputFolder, info, u"osgb", result, true);
    });
}

ConversionResult ConvertS3MBTo3DTiles(NerqUnicodeString descriptionPath, NerqUnicodeString outputFolder)
{
    ConversionResult result;
    ConversionProgress progress(QStringLiteral("S3MB TO 3D-Tiles..."));
    ExportProgress = &progress;
    CacheProfileInfo info;
    bool isXml = false;
    if (!ReadS3MProfile(descriptionPath, info, isXml)) {
        result.AddProblem("cannot read the description " + descriptionPath.ToStd());
        FinishConversion(info, result);
        return result;
    }
    KxFileParseManager::Initialize();
    ExportTileFolders(descriptionPath, outputFolder, info, isXml ? u"s3m" : u"s3mb", result);
    FinishConversion(info, result);
    return result;
}

namespace {

// Two source files whose names differ only in letter case would be written to
// one output file on a file system that folds case, by two workers at once:
// the first keeps its name, the others are refused and get no content; a link
// to one of them is taken to the first (`twins`: refused -> kept), as on such
// a file system.
NerqArray<NerqUnicodeString> RefuseCaseTwins(const NerqArray<NerqUnicodeString>& files, ConversionResult& result,
                                             std::set<std::filesystem::path>& unconverted,
                                             std::map<std::filesystem::path, std::filesystem::path>& twins)
{
    NerqArray<NerqUnicodeString> kept;
    std::map<NerqUnicodeString, NerqUnicodeString> firstOfFolded;
    for (int i = 0; i < static_cast<int>(files.GetSize()); ++i) {
        NerqUnicodeString folded = files[i];
        folded.MakeLower();
        const auto placed = firstOfFolded.emplace(folded, files[i]);
        if (placed.second) {
            kept.Add(files[i]);
            continue;
        }
        result.AddFailure("not converted: " + files[i].ToStd() + " differs from " + placed.first->second.ToStd() +
                          " only in letter case, and both would be written to one file");
        unconverted.insert(KxFilePagedInfo::TileFileKey(files[i]));
        twins.emplace(KxFilePagedInfo::TileFileKey(files[i]), KxFilePagedInfo::TileFileKey(placed.first->second));
    }
    return kept;
}

// A listed file whose resolved path leaves the tile set's folder (a symbolic
// link to a file elsewhere, say) is no tile of the set: it is refused
// unopened and gets no content.
NerqArray<NerqUnicodeString> RefuseFilesOutside(const NerqArray<NerqUnicodeString>& files,
                                                const NerqUnicodeString& sourceRoot, ConversionResult& result,
                                                std::set<std::filesystem::path>& unconverted)
{
    NerqArray<NerqUnicodeString> kept;
    for (uint64_t i = 0; i < files.GetSize(); ++i) {
        if (LiesInsideTileSet(sourceRoot, files[i])) {
            kept.Add(files[i]);
            continue;
        }
        result.AddFailure(OutsideTileSetFailure(files[i].ToStd()));
        unconverted.insert(KxFilePagedInfo::TileFileKey(files[i]));
    }
    return kept;
}

// The root files of the tile folders first, in the profile's order, then the
// other files as listed: a worker gives a root file's ids before it waits for
// anyone's, and the roots' ids are numbered in the profile's order. A root
// that no worker converts (its folder was refused or listed twice, its file
// is missing) gives its ids here; such a file is read only here.
NerqArray<NerqUnicodeString> RootFilesFirst(const NerqArray<NerqUnicodeString>& files,
                                            const NerqUnicodeString& sourceRoot,
                                            const NerqArray<NerqUnicodeString>& roots, RootBatchIds& rootIds)
{
    std::map<std::filesystem::path, NerqUnicodeString> listed;
    for (uint64_t i = 0; i < files.GetSize(); ++i)
        listed.emplace(KxFilePagedInfo::TileFileKey(files[i]), files[i]);
    NerqArray<NerqUnicodeString> ordered;
    std::set<std::filesystem::path> first;
    for (uint64_t k = 0; k < roots.GetSize(); ++k) {
        const NerqUnicodeString path = KxFile::GetAbsolutePath(sourceRoot, roots[k]);
        const std::filesystem::path key = KxFilePagedInfo::TileFileKey(path);
        const auto found = listed.find(key);
        if (found != listed.end() && first.insert(key).second) {
            rootIds.SetFile(k, key);
            ordered.Add(found->second);
            continue;
        }
        rootIds.Give(k, found == listed.end() ? RootFileBatchIds(sourceRoot, path) : std::vector<uint32_t>());
    }
    for (uint64_t i = 0; i < files.GetSize(); ++i)
        if (!first.count(KxFilePagedInfo::TileFileKey(files[i])))
            ordered.Add(files[i]);
    return ordered;
}

// What every worker of a conversion is given.
struct WorkerSetup
{
    NerqUnicodeString sourceRoot;
    NerqUnicodeString outputFolder;
    NerqUnicodeString extension;
    RootBatchIds* rootIds;
};

// What the workers of a conversion have given so far, round after round.
struct WorkerOutcome
{
    KxFilePagedInfo::TileFiles known;              // what every file read gives its folder's tree
    std::set<std::filesystem::path> unconverted;   // source files without output
    std::map<std::filesystem::path, std::filesystem::path> caseTwins; // refused file -> its twin converted
    std::set<std::filesystem::path> given;         // every file handed to a worker (or refused)
    int handed = 0;                                // files handed to workers so far
};

// One round: the files on the eight workers (file k on worker k mod 8), the
// outcome added. False when the conversion was cancelled before every file
// was handled.
bool ConvertOnWorkers(const NerqArray<NerqUnicodeString>& files, const WorkerSetup& setup, WorkerOutcome& outcome,
                      ConversionResult& result)
{
    const int total = static_cast<int>(files.GetSize());
    outcome.handed += total;
    if (ExportProgress)
        ExportProgress->SetRange(outcome.handed);
    const std::atomic<bool> neverCancelled{false};
    const std::atomic<bool>& cancel = ExportProgress ? ExportProgress->CancelFlag() : neverCancelled;
    std::vector<std::unique_ptr<B3DMThread>> workers;
    for (int w = 0; w < kB3dmWorkerCount; ++w) {
        auto worker = std::make_unique<B3DMThread>();
        for (int k = w; k < total; k += kB3dmWorkerCount)
            worker->mFiles.Add(files[k]);
        worker->mInputFolder = setup.sourceRoot;
        worker->mOutputFolder = setup.outputFolder;
        worker->mExtension = setup.extension;
        worker->mCancel = &cancel;
        worker->mRootBatchIds = setup.rootIds;
        // A worker that cannot start converts nothing: its files count as
        // failed below, and its roots are given now so that no one waits for them.
        if (!StartB3dmWorker(*worker))
            worker->GiveRootsLeft();
        workers.push_back(std::move(worker));
    }
    WaitForWorkers(workers, true);

    int handled = 0;
    // Files a worker never reached: it could not start, or its run ended by an
    // exception.
    std::vector<NerqUnicodeString> unreached;
    for (const auto& worker : workers) {
        handled += worker->mFilesWritten + worker->mEmptyTiles + static_cast<int>(worker->mFailures.size());
        result.filesWritten += worker->mFilesWritten;
        result.filesFailed += static_cast<int>(worker->mFailures.size());
        result.failures.insert(result.failures.end(), worker->mFailures.begin(), worker->mFailures.end());
        for (const std::string& line : worker->mLeftOut)
            result.AddProblem(line);
        outcome.known.merge(worker->mTileFiles);
        for (const NerqUnicodeString& file : worker->mFailedFiles)
            outcome.unconverted.insert(KxFilePagedInfo::TileFileKey(file));
        const std::vector<NerqUnicodeString> files = worker->UnreachedFiles();
        unreached.insert(unreached.end(), files.begin(), files.end());
    }
    workers.clear();
    if (cancel && handled < total)
        return false;
    for (const NerqUnicodeString& file : unreached) {
        result.AddFailure("not converted (its worker stopped): " + file.ToStd());
        outcome.unconverted.insert(KxFilePagedInfo::TileFileKey(file));
    }
    return true;
}

// The tile files (of the kind `filter` names) the converted tiles link to
// that no worker was given yet. Every link is made to name the file as it
// was written, whose name may differ in letter case (sets made on file
// systems that ignore case), or that lies beside the linking tile when the
// folder the link names is gone (FindLinkedFile); a link whose resolved path
// leaves the tile set's folder, that names a file of another kind, or whose
// name lost bytes that were no UTF-8 text, is left out with a warning naming
// it, and nothing reads that file.
NerqArray<NerqUnicodeString> LinkedFilesLeft(const NerqUnicodeString& sourceRoot, const NerqUnicodeString& filter,
                                             WorkerOutcome& outcome, ConversionResult& result)
{
    const std::filesystem::path base = KxFilePagedInfo::TileFileKey(sourceRoot);
    NerqArray<NerqUnicodeString> left;
    for (auto& [file, tile] : outcome.known) {
        std::vector<std::filesystem::path> kept;
        for (const std::filesystem::path& link : tile.links) {
            std::filesystem::path found = FindLinkedFile(base, link, file.parent_path());
            const auto twin = outcome.caseTwins.find(found);
            if (twin != outcome.caseTwins.end())
                found = twin->second;
            const NerqUnicodeString linked((found.empty() ? link : found).string().c_str());
            const char* leftOut = found.empty() && LinkLostBytesOfItsName(link.string()) ? kLinkNameNotUtf8
                                  : !LiesInsideTileSet(sourceRoot, linked)               ? kLinkLeadsOutside
                                  : !IsTileOfKind(linked, filter)                        ? kLinkToNoTile
                                                                                         : nullptr;
            if (leftOut) {
                result.AddProblem(LinkLeftOut(file.string(), link.string(), leftOut));
                continue;
            }
            kept.push_back(found.empty() ? link : found);
            if (!found.empty() && outcome.given.insert(found).second)
                left.Add(linked);
        }
        tile.links = std::move(kept);
    }
    return left;
}

// The tile folders of an S3M or S3MB description whose root file is of
// another kind than the road converts (`filter`) are named and left out: no
// file of theirs is listed, and tileset.json names no JSON of theirs.
void LeaveOutOtherKinds(CacheProfileInfo& info, const NerqUnicodeString& filter, ConversionResult& result)
{
    NerqArray<NerqUnicodeString> files;
    std::vector<KxBoundingBox> boxes;
    NerqArray<KxBoundingSphere> spheres;
    for (uint64_t i = 0; i < info.tileFiles.GetSize(); ++i) {
        if (!IsTileOfKind(info.tileFiles[i], filter)) {
            result.AddFailure(info.tileFiles[i].ToStd() + ": not a tile of the kind " + filter.ToStd() +
                              ", its folder is not converted");
            continue;
        }
        files.Add(info.tileFiles[i]);
        if (i < info.tileBoxes.size())
            boxes.push_back(info.tileBoxes[i]);
        if (i < info.folderSpheres.GetSize())
            spheres.Add(info.folderSpheres[i]);
    }
    info.tileFiles = files;
    info.tileBoxes = boxes;
    info.folderSpheres = spheres;
}

// The tiles of a folder whose root file is missing are named, each, and not
// converted: no folder JSON would link them. A folder that another root file
// of it lists is converted.
void LeaveOutRootlessFolders(const std::map<NerqUnicodeString, NerqUnicodeString>& rootless,
                             const std::set<NerqUnicodeString>& listedFolders,
                             const NerqArray<NerqUnicodeString>& filters, ConversionResult& result,
                             std::set<std::filesystem::path>& unconverted)
{
    for (const auto& [folder, root] : rootless) {
        if (listedFolders.count(folder) != 0)
            continue;
        NerqArray<NerqUnicodeString> files;
        ListDirectoryFiles(files, folder, filters, true);
        for (uint64_t i = 0; i < files.GetSize(); ++i) {
            result.AddFailure(RootlessTileLeftOut(files[i].ToStd(), root.ToStd()));
            unconverted.insert(KxFilePagedInfo::TileFileKey(files[i]));
        }
    }
}

// A link of a folder's tree back up its way (a tile linking to itself or to a
// tile above it) is left out of the JSON; each is named once, however many
// folders' trees meet it.
void NameBackLinks(const std::vector<FolderJob>& jobs, ConversionResult& result)
{
    std::set<std::pair<std::filesystem::path, std::filesystem::path>> named;
    for (const FolderJob& job : jobs)
        for (const KxFilePagedInfo::BackLink& back : job.reach.backLinks)
            if (named.emplace(back.file, back.link).second)
                result.AddProblem(LinkLeftOut(back.file.string(), back.link.string(), kLinkLeadsBack));
}

// A converted tile that no written folder JSON reaches (its folder's root could
// not be read, or only a cycle linked it) would be a file nothing shows: its
// output is removed and the tile named.
void LeaveOutUnreachedTiles(const std::vector<FolderJob>& jobs, const WorkerOutcome& outcome,
                            const WorkerSetup& setup, ConversionResult& result)
{
    std::set<std::filesystem::path> reached;
    for (const FolderJob& job : jobs)
        reached.insert(job.reach.files.begin(), job.reach.files.end());
    for (const std::filesystem::path& file : outcome.given) {
        if (outcome.unconverted.count(file) != 0 || reached.count(file) != 0)
            continue;
        const NerqUnicodeString source(file.string().c_str());
        NerqUnicodeString output;
        if (B3dmOutputPath(source, setup.sourceRoot, setup.outputFolder, setup.extension, output) &&
            KxFile::IsExist(output) && KxFile::Delete(output))
            --result.filesWritten;
        result.AddFailure(UnreachedTileLeftOut(file.string()));
    }
}

// Every tile file of every folder on the eight workers (file k on worker
// k mod 8), then the files the tiles link to that no folder listed, round by
// round; then each folder's JSON from what the workers read, then
// tileset.json. A cancelled conversion writes no JSON: it would name tiles
// that were never written.
void ConvertFolders(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputFolder,
                    CacheProfileInfo& info, const NerqUnicodeString& kind, const NerqUnicodeString& extension,
                    ConversionResult& result, bool rootBatchIds)
{
    const NerqUnicodeString sourceRoot = KxFile::GetDir(sourcePath);
    const bool osgb = kind == NerqUnicodeString(u"osgb");
    NerqArray<NerqUnicodeString> filters;
    filters.Add(osgb ? u"*.osgb" : (kind == NerqUnicodeString(u"s3m") ? u"*.s3m" : u"*.s3mb"));
    if (osgb)
        for (uint64_t i = 0; i < info.otherRootFiles.GetSize(); ++i)
            result.AddFailure(info.otherRootFiles[i].ToStd() + ": not an OSGB tile, its folder is not converted");
    else
        LeaveOutOtherKinds(info, filters[0], result);
    const NerqArray<NerqUnicodeString>& roots = osgb ? info.osgbRootFiles : info.tileFiles;
    const int count = static_cast<int>(roots.GetSize());
    // A conversion that converts nothing has failed, whatever its description held.
    if (count == 0) {
        result.AddProblem(sourcePath.ToStd() + ": names no tile folder to convert");
        return;
    }

    if (ExportProgress && ExportProgress->Dialog())
        ExportProgress->Dialog()->setWindowTitle(QStringLiteral("Convertering..."));
    NerqArray<NerqUnicodeString> files;
    std::set<NerqUnicodeString> seenRoots, listedFolders;
    std::map<NerqUnicodeString, NerqUnicodeString> rootlessFolders; // folder -> its missing root
    std::vector<FolderJob> jobs;
    for (int i = 0; i < count; ++i) {
        TileFolder folder;
        if (!ResolveTileFolder(sourceRoot, outputFolder, roots[i], seenRoots, folder, result))
            continue;
        jobs.push_back({folder, uint64_t(i), false, KxBoundingSphere(), FolderReach()});
        // No JSON would link the tiles of a folder without its root file.
        if (!KxFile::IsExist(KxFile::GetAbsolutePath(sourceRoot, roots[i]))) {
            rootlessFolders.emplace(folder.sourceFolder, roots[i]);
            continue;
        }
        // A folder named twice (or holding several roots) is converted once,
        // so no two workers write one file.
        if (listedFolders.insert(folder.sourceFolder).second) {
            ListDirectoryFiles(files, folder.sourceFolder, filters, true);
            for (const std::string& line : TilesNamedInAnotherEncoding(folder.sourceFolder, filters[0]))
                result.AddFailure(line);
            if (!KxFile::IsExist(folder.outputFolder))
                KxFile::MkDirEx(folder.outputFolder);
        }
    }

    std::set<std::filesystem::path> unconverted;
    std::map<std::filesystem::path, std::filesystem::path> caseTwins;
    LeaveOutRootlessFolders(rootlessFolders, listedFolders, filters, result, unconverted);
    files = RefuseCaseTwins(files, result, unconverted, caseTwins);
    files = RefuseFilesOutside(files, sourceRoot, result, unconverted);

    std::unique_ptr<RootBatchIds> rootIds;
    if (rootBatchIds && osgb) {
        rootIds = std::make_unique<RootBatchIds>(roots.GetSize());
        files = RootFilesFirst(files, sourceRoot, roots, *rootIds);
    }

    WorkerSetup setup{sourceRoot, outputFolder, extension, rootIds.get()};
    if (extension == NerqUnicodeString(u"pnts"))
        SetProgress(QString::asprintf("OSGB Convertering to PNTS.... (%d/%d)", count, int(files.GetSize())),
                    int(files.GetSize()));
    else
        SetProgress(QString::asprintf("Convertering to B3DM.... (%d/%d)", 1, 1), int(files.GetSize()));
    ConvertedFileCount = 0;
    WorkerOutcome outcome;
    outcome.unconverted = std::move(unconverted);
    outcome.caseTwins = std::move(caseTwins);
    for (uint64_t i = 0; i < files.GetSize(); ++i)
        outcome.given.insert(KxFilePagedInfo::TileFileKey(files[i]));
    for (const auto& key : outcome.unconverted)
        outcome.given.insert(key);
    // The files the tiles link to that no folder listed (in a subfolder, or
    // in a folder without a root file) are converted in further rounds.
    while (files.GetSize() > 0) {
        if (!ConvertOnWorkers(files, setup, outcome, result)) {
            result.cancelled = true;
            return;
        }
        files = LinkedFilesLeft(sourceRoot, filters[0], outcome, result);
    }
    const KxFilePagedInfo::TileFiles& known = outcome.known;

    // The folder trees come from what the workers read; only files they did
    // not convert are read again.
    SetProgress(QStringLiteral("Creating JSON...."), count);
    const std::vector<size_t> notWritten = RunStrided(jobs.size(), [&](size_t k) {
        jobs[k].written = WriteTileFolderJson(sourceRoot, outputFolder, jobs[k].folder.rootFile, extension,
                                              &jobs[k].rootSphere, known, outcome.unconverted, &jobs[k].reach);
    });
    std::vector<bool> written(size_t(count), false);
    for (size_t k = 0; k < jobs.size(); ++k) {
        if (std::binary_search(notWritten.begin(), notWritten.end(), k)) {
            result.AddFailure("no tile-folder JSON for " + jobs[k].folder.rootFile.ToStd() +
                              ": its thread could not start");
            continue;
        }
        TakeFolderJson(jobs[k].written, jobs[k].rootSphere, jobs[k].folder, jobs[k].index, info, result);
        written[jobs[k].index] = jobs[k].written;
    }
    NameBackLinks(jobs, result);
    LeaveOutUnreachedTiles(jobs, outcome, setup, result);
    KeepWrittenFolders(written, osgb ? info.osgbRootFiles : info.tileFiles, info);
    WriteTopLevelJson(sourcePath, outputFolder, info, result);
}

} // namespace

void ExportTileFolders(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputFolder,
                       CacheProfileInfo& info, const NerqUnicodeString& kind, ConversionResult& result,
                       bool rootBatchIds)
{
    ConvertFolders(sourcePath, outputFolder, info, kind, u"b3dm", result, rootBatchIds);
}

ConversionResult ConvertOSGBToPnts(NerqUnicodeString profilePath, NerqUnicodeString outputFolder)
{
    return ConvertOSGBProfile(profilePath, "OSGB TO PNTS...", [&](CacheProfileInfo& info, ConversionResult& result) {
        ExportPntsFolders(profilePath, outputFolder, info, result);
    });
}

void ExportPntsFolders(const NerqUnicodeString& profilePath, const NerqUnicodeString& outputFolder,
                       CacheProfileInfo& info, ConversionResult& result)
{
    ConvertFolders(profilePath, outputFolder, info, u"osgb", u"pnts", result, false);
}
