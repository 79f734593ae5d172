// The b3dm worker: thread body and the conversion of one model file.
#include <tiles3d/B3DMThread.h>

#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ExportPaths.h>
#include <tiles3d/GltfBuild.h>
#include <tiles3d/TileContainers.h>

#include <common/TileRead.h>
#include <gltf/COLLADA2GLTFOptions.h>
#include <gltf/GLB.h>
#include <gltf/GLTFAsset.h>
#include <gltf/GLTFMaterial.h>
#include <stream/KxFile.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// The thread is joined before its tables are cleared, so the tables are never emptied while the
// worker still reads them.
B3DMThread::~B3DMThread()
{
    wait();
    ClearFileTables();
    mFiles.RemoveAll();
}

// Empties the per-tile tables by name and the tile's batch table, so names met in one model file
// never match entries left by the previous one.
void B3DMThread::ClearFileTables()
{
    mMaterialsByName.clear();
    mTexturesByName.clear();
    mImagesByName.clear();
    mTileBatch = TileBatchTable();
}

std::string UnicodeToStdString(const NerqUnicodeString& text)
{
    return text.ToStd();
}

// The output path keeps the source's folder relative to `inputFolder`, followed by the source's
// name with `extension` in place of its own. False when ResolveOutputPath finds the result outside
// `outputFolder`.
bool B3dmOutputPath(const NerqUnicodeString& source, const NerqUnicodeString& inputFolder,
                    const NerqUnicodeString& outputFolder, const NerqUnicodeString& extension,
                    NerqUnicodeString& outputPath)
{
    const NerqUnicodeString relativeFolder = KxFile::GetRelativePath(inputFolder, KxFile::GetDir(source));
    const NerqUnicodeString name = KxFile::ChangeExt(KxFile::GetName(source), extension);
    return ResolveOutputPath(outputFolder, relativeFolder + name, outputPath);
}

// Takes written files, empty tiles and failures together as the count of files the run reached,
// and returns the rest in order. Example: 10 files with 3 written, 1 empty and 2 failures returns
// files 6 to 9.
std::vector<NerqUnicodeString> B3DMThread::UnreachedFiles() const
{
    std::vector<NerqUnicodeString> files;
    for (uint64_t k = uint64_t(mFilesWritten) + uint64_t(mEmptyTiles) + mFailures.size(); k < mFiles.GetSize(); ++k)
        files.push_back(mFiles[k]);
    return files;
}

bool StartB3dmWorkerThread(B3DMThread& worker)
{
    return worker.start(0);
}

// Workers are started through this pointer, so another starter can be put in place of the default.
bool (*StartB3dmWorker)(B3DMThread& worker) = StartB3dmWorkerThread;

// Gives an empty list for each of this worker's files that is a root in the table. Give ignores a
// root that has already given, so ids given earlier stay, and threads waiting on the missing roots
// are released.
void B3DMThread::GiveRootsLeft()
{
    if (!mRootBatchIds)
        return;
    for (uint64_t i = 0; i < mFiles.GetSize(); ++i) {
        const long root = mRootBatchIds->IndexOf(KxFilePagedInfo::TileFileKey(mFiles[i]));
        if (root >= 0)
            mRootBatchIds->Give(size_t(root), {});
    }
}

namespace {

// Gives the roots a worker's run did not reach, however the run ends.
class RootsGivenOnExit
{
public:
    explicit RootsGivenOnExit(B3DMThread& worker) : mWorker(worker) {}
    // Runs on every way out of run(): the end of the loop, a cancel, or an exception.
    ~RootsGivenOnExit() { mWorker.GiveRootsLeft(); }

private:
    B3DMThread& mWorker;
};

} // namespace

int B3DMThread::run()
{
    const RootsGivenOnExit rootsGiven(*this);
    for (uint64_t i = 0; i < mFiles.GetSize(); ++i) {
        // Cancel is checked only between files, so a started file is always finished; files after
        // the stop are left to UnreachedFiles.
        if (mCancel && mCancel->load())
            break;
        if (ConvertFile(mFiles[i]))
            ++mFilesWritten;
        else
            mFailedFiles.push_back(mFiles[i]);
        // Failed files are counted too, so the counter advances once per file the loop handles.
        ConvertedFileCount.fetch_add(1);
    }
    return 0;
}

bool B3DMThread::ConvertFile(const NerqUnicodeString& sourcePath)
{
    NerqUnicodeString outputPath;
    // A refused path is counted as a failure without reading the source.
    if (!B3dmOutputPath(sourcePath, mInputFolder, mOutputFolder, mExtension, outputPath)) {
        mFailures.push_back("output outside the output folder for " + sourcePath.ToStd());
        return false;
    }
    bool converted = false;
    std::string thrown;
    const bool handled = HandleTileCaught(
        sourcePath.ToStd(),
        [&] {
            // The "pnts" extension selects point-cloud output; any other extension builds a b3dm.
            converted = mExtension == NerqUnicodeString(u"pnts") ? ConvertTileToPnts(sourcePath, outputPath)
                                                                 : ConvertModelFileToB3DM(sourcePath, outputPath);
        },
        thrown);
    if (!handled) {
        // The conversion threw, so tables filled part of the way through are emptied before the
        // next file.
        ClearFileTables();
        // A root file that threw gives no ids, so that no worker waits for them.
        const long root =
            mRootBatchIds ? mRootBatchIds->IndexOf(KxFilePagedInfo::TileFileKey(sourcePath)) : -1;
        if (root >= 0)
            mRootBatchIds->Give(size_t(root), {});
        mFailures.push_back(thrown);
        RecordExportLog(thrown, __FILE__, __LINE__);
    }
    // A tile that failed leaves no file, not even one begun before the failure.
    if (!converted)
        KxFile::Delete(outputPath);
    return converted;
}

bool B3DMThread::ConvertModelFileToB3DM(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputPath)
{
    // The tables start empty, and the glb is binary glTF 2.0 whose global sampler minifies
    // linearly.
    ClearFileTables();
    GLTF::Asset asset;
    asset.globalSampler->minFilter = GLTF::Constants::WebGL::LINEAR;
    COLLADA2GLTF::Options options;
    options.name = (KxFile::GetDir(outputPath) + KxFile::GetName(sourcePath)).ToStd();
    options.outputPath = outputPath.ToStd();
    options.version = "2.0";
    options.binary = true;
    options.doubleSided = true;
    COLLADA2GLTF::Writer writer(&asset, &options);

    std::string readError;
    const bool read = ReadModelFile(*this, sourcePath, &asset, &writer, &readError);
    // A root file that gave no ids on the way (it was refused before its
    // reading) gives none now: the workers numbering by it go on.
    if (mRootBatchIds && mRootIndex >= 0)
        mRootBatchIds->Give(size_t(mRootIndex), {});
    if (!read) {
        ClearFileTables();
        mFailures.push_back(readError);
        RecordExportLog(readError, __FILE__, __LINE__);
        return false;
    }

    std::string error;
    // The tile's batch ids were filled while the model was read.
    const bool written = WriteAssetB3dm(asset, options, mTileBatch.Ids(), &error);
    // Cleared whether or not the write succeeded, so no tile's materials or ids reach the next.
    ClearFileTables();
    if (!written) {
        mFailures.push_back(sourcePath.ToStd() + ": " + error);
        RecordExportLog("no b3dm for " + sourcePath.ToStd() + ": " + error, __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool WriteAssetB3dm(GLTF::Asset& asset, const COLLADA2GLTF::Options& options, const std::vector<uint32_t>& batchIds,
                    std::string* error)
{
    GLTF::Buffer* buffer = asset.packAccessors();
    asset.packImages();
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> json(text);
    json.StartObject();
    // writeJSON runs inside the object opened here and sets `error` when the asset is not valid
    // glTF.
    const bool valid = asset.writeJSON(json, options, error);
    json.EndObject();
    if (!valid)
        return false;
    // The glb and its b3dm go to the file in pieces: the buffer (textures
    // and vertex data) is written from where it lies, never copied again.
    const GLTF::GLBFrame glb = GLTF::frameGLB(text.GetString(), buffer);
    if (glb.total == 0) {
        if (error)
            *error = "the tile is too large for a glb";
        return false;
    }
    static const char kZeros[16] = {};
    // The header is sized from glb.total, so its lengths cover the glb pieces that follow.
    const std::string head = B3dmHead(glb.total, batchIds);
    const std::vector<FilePiece> pieces{{head.data(), head.size()},
                                        {glb.head.data(), glb.head.size()},
                                        {buffer->data.data(), buffer->data.size()},
                                        {kZeros, glb.tail + PaddingTo8(glb.total)}};
    if (!WriteFilePieces(options.outputPath, pieces)) {
        if (error)
            *error = "cannot write " + options.outputPath;
        return false;
    }
    return true;
}
