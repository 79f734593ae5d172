// The OSGB tile set to S3MB conversion: preparation, the workers, the profile.
#include <s3m/OsgbTileFolders.h>
#include <s3m/OsgbTileReach.h>
#include <s3m/S3MBThread.h>
#include <s3m/S3MBTool.h>

#include <s3m/CopyOSGBProfile.h>

#include <cache/KxFilePagedInfo.h>
#include <cache/KxS3MBSCP.h>
#include <common/ConversionProgress.h>
#include <common/ListDirectoryFiles.h>
#include <common/TileOfSet.h>
#include <fileparser/KxFileParser.h>
#include <stream/KxFile.h>
#include <toolkit/KxLogFile.h>
#include <toolkit/KxMarkup.h>

#include <QString>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

ConversionResult Refused(const std::string& why)
{
    ConversionResult result;
    result.AddProblem(why);
    result.Finish();
    return result;
}

// Keeps the root files whose output folder lies inside the output folder and
// was not taken by an earlier one: a folder listed twice is converted once,
// and folders whose output paths differ only in letter case would share files
// on a file system that ignores case, so the later one is refused.
NerqArray<NerqUnicodeString> AcceptedRootFiles(const NerqArray<NerqUnicodeString>& rootFiles,
                                               const NerqUnicodeString& profilePath,
                                               const NerqUnicodeString& outputFolder, ConversionResult& result)
{
    NerqArray<NerqUnicodeString> accepted;
    std::set<NerqUnicodeString> folders;
    std::set<std::string> outputs;
    const NerqUnicodeString profileFolder = KxFile::GetDir(profilePath);
    for (std::uint64_t i = 0; i < rootFiles.GetSize(); ++i) {
        const NerqUnicodeString folder = KxFile::GetDir(rootFiles[i]);
        if (!folders.insert(folder).second)
            continue;
        const NerqUnicodeString relative = KxFile::GetRelativePath(profileFolder, folder);
        NerqUnicodeString resolved;
        if (!KxFile::ResolveInFolder(outputFolder, relative, resolved)) {
            result.AddFailure(rootFiles[i].ToStd() + ": its tile folder would be written outside the output folder");
            continue;
        }
        // Nothing of a folder whose resolved path leaves the set is listed or read.
        if (!LiesInsideTileSet(profileFolder, folder)) {
            result.AddFailure(rootFiles[i].ToStd() + ": its tile folder leads outside the tile set's folder");
            continue;
        }
        NerqUnicodeString folded = resolved;
        if (!outputs.insert(folded.MakeLower().ToStd()).second) {
            result.AddFailure(rootFiles[i].ToStd() +
                              ": another tile folder has the same name but for letter case");
            continue;
        }
        accepted.Add(rootFiles[i]);
    }
    return accepted;
}

// Claims every file the tile folders list for the worker of its folder, so
// that a link to one of them never makes another worker convert it; gives
// their number. A file the listing cannot name (its name is no UTF-8 text)
// is named among the failures.
int ClaimTileFiles(const NerqArray<NerqUnicodeString>& rootFiles, S3MBWorkShared& shared)
{
    NerqArray<NerqUnicodeString> filters;
    filters.Add(u"*.osgb");
    NerqArray<NerqUnicodeString> files;
    for (std::uint64_t i = 0; i < rootFiles.GetSize(); ++i) {
        ListDirectoryFiles(files, KxFile::GetDir(rootFiles[i]), filters, true);
        for (const std::string& line : TilesNamedInAnotherEncoding(KxFile::GetDir(rootFiles[i]), filters[0]))
            shared.AddFailure(line);
    }
    for (std::uint64_t i = 0; i < files.GetSize(); ++i)
        shared.Claim(KxFilePagedInfo::TileFileKey(files[i]));
    return static_cast<int>(files.GetSize());
}

// The root files of the folders the profile will list (those finished).
std::vector<std::filesystem::path> ListedRoots(const NerqArray<NerqUnicodeString>& rootFiles,
                                               const NerqUnicodeString& profilePath,
                                               const std::map<NerqUnicodeString, S3MBWorkShared::TileFolder>& folders)
{
    std::vector<std::filesystem::path> roots;
    for (std::uint64_t i = 0; i < rootFiles.GetSize(); ++i) {
        const auto found = folders.find(RootTileKey(KxFile::GetDir(profilePath), rootFiles[i]));
        if (found != folders.end() && found->second.finished)
            roots.push_back(KxFilePagedInfo::TileFileKey(rootFiles[i]));
    }
    return roots;
}

bool AnyRunning(const std::vector<std::unique_ptr<S3MBThread>>& workers)
{
    for (const auto& worker : workers)
        if (worker->running())
            return true;
    return false;
}

} // namespace

ConversionResult S3MBTool::ConvertOSGBToS3MB(NerqUnicodeString profilePath, NerqUnicodeString outputFolder)
{
    profilePath = KxFile::GetAbsolutePath(u"./", profilePath);
    KxMarkup markup;
    if (!markup.Load(profilePath))
        return Refused(profilePath.ToStd() + ": the profile cannot be read");
    KxS3MBSCP writer;
    std::unique_ptr<KxPrjCoordSys> coordSys;
    NerqPoint3D position;
    std::string why;
    if (!CopyOSGBProfileToS3MBSCP(markup, writer, coordSys, position, why))
        return Refused(profilePath.ToStd() + ": " + why);
    const NerqUnicodeString output = KxFile::GetAbsolutePath(outputFolder, u"./");

    ConversionResult result;
    NerqArray<NerqUnicodeString> listed;
    std::vector<std::string> refused;
    ListOSGBRootFiles(profilePath, listed, &refused);
    for (const std::string& why : refused)
        result.AddFailure(why);
    const NerqArray<NerqUnicodeString> rootFiles = AcceptedRootFiles(listed, profilePath, output, result);
    if (rootFiles.GetSize() == 0) {
        result.AddProblem(profilePath.ToStd() + ": the profile names no tile to convert");
        result.Finish();
        return result;
    }
    if (!KxFile::MkDirEx(output)) {
        result.AddProblem(output.ToStd() + ": the output folder cannot be created");
        result.Finish();
        return result;
    }

    ConversionProgress progress(QString::fromLocal8Bit("OSGB TO S3MB..."));
    mProgress = &progress;
    progress.SetLabel(QString::asprintf("OSGB Converting To S3MB.... (1/1)"));
    S3MBWorkShared shared(&progress.CancelFlag());
    progress.SetRange(ClaimTileFiles(rootFiles, shared));
    progress.SetValue(0);

    // Plugins are loaded here, once, before any worker reads a file.
    KxFileParseManager::Initialize();
    const auto newWorker = [&] {
        auto worker = std::make_unique<S3MBThread>();
        worker->mProfilePath = profilePath;
        worker->mOutputFolder = output;
        worker->mCoordSys = coordSys ? coordSys->Clone() : nullptr;
        worker->mPosition = position;
        worker->mShared = &shared;
        return worker;
    };
    std::vector<std::unique_ptr<S3MBThread>> workers;
    for (NerqArray<NerqUnicodeString>& group : SplitIntoWorkerGroups(rootFiles)) {
        auto worker = newWorker();
        worker->mRootFiles = group;
        workers.push_back(std::move(worker));
    }
    // A worker that cannot start converts none of its folders: each is a
    // failure, and the wait goes on for the others.
    for (auto& worker : workers)
        if (!StartS3mbWorker(*worker))
            for (std::uint64_t r = 0; r < worker->mRootFiles.GetSize(); ++r)
                result.AddFailure(worker->mRootFiles[r].ToStd() +
                                  ": its tile folder was not converted: its worker could not start");
    progress.WaitUntil([&] { return !AnyRunning(workers); }, [&] { return shared.HandledCount(); });
    workers.clear();

    progress.SetLabel(QString::fromLocal8Bit("生成SCP中......"));
    shared.AddTo(result);
    result.cancelled = progress.IsCanceled();
    const NerqUnicodeString profileOut = KxFile::GetAbsolutePath(output, KxFile::GetTitle(profilePath) + u"S3M.scp");
    const auto folders = shared.TileFolders();
    if (!result.cancelled)
        SettleTileLinks(ListedRoots(rootFiles, profilePath, folders), shared, newWorker, result);
    bool anyFinished = false;
    for (const auto& entry : folders)
        anyFinished = anyFinished || entry.second.finished;
    if (!anyFinished) {
        result.AddProblem("no tile folder was converted: no profile written");
    } else if (WriteOSGBS3MBProfile(writer, position, folders, profileOut)) {
        ++result.filesWritten;
        result.profilePath = profileOut.ToStd();
    } else {
        result.AddProblem(profileOut.ToStd() + ": the profile cannot be written");
        KxLogFile::GetInstance().RecordLog(400, -100, u"ToConfigFile failed!!!", u"s3mbtool", __LINE__);
    }
    mProgress = nullptr;
    result.Finish();
    return result;
}
