// Worker of the 3D Tiles export: converts its own list of model files, one
// after the other, into .b3dm tiles (or OSGB tiles into .pnts point clouds). The driver fills the fields, starts it and
// polls it; the per-file tables are shared by the glTF builders of one file.
#pragma once

#include <tiles3d/BatchIdTables.h>

#include <base/NerqArray.h>
#include <cache/KxFilePagedInfo.h>
#include <base/NerqUnicodeString.h>
#include <model/KxModelMaterial.h>
#include <model/KxModelTexture.h>
#include <model/KxSharedPtr.h>
#include <toolkit/KxThread.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace GLTF {
class Image;
}

class B3DMThread : public KxThread
{
public:
    B3DMThread() = default;
    ~B3DMThread() override;

    // Set by the driver before start.
    NerqArray<NerqUnicodeString> mFiles; // absolute paths of the model files
    NerqUnicodeString mInputFolder;      // folder of the source profile
    NerqUnicodeString mOutputFolder;     // output folder of the conversion
    NerqUnicodeString mExtension;        // "b3dm", or "pnts" for point clouds
    // Set from the GUI thread; the worker stops after its current file.
    const std::atomic<bool>* mCancel = nullptr;
    // When set, tiles' ids are numbered by the OSGB root tiles: the worker
    // gives the ids of every root file it reads, and gives an empty list for
    // each of its root files it does not reach.
    RootBatchIds* mRootBatchIds = nullptr;
    // The root index of the file being converted; -1 for the others.
    long mRootIndex = -1;

    // Per-file tables, emptied at the start of every file.
    std::map<NerqUnicodeString, KxSharedPtr<KxModelMaterial>> mMaterialsByName;
    std::map<NerqUnicodeString, KxSharedPtr<KxModelTexture>> mTexturesByName;
    std::map<NerqUnicodeString, GLTF::Image*> mImagesByName;
    TileBatchTable mTileBatch;

    // Outcome, read by the driver once the worker has ended.
    int mFilesWritten = 0;
    std::vector<std::string> mFailures;
    // Tiles read that held nothing to write (a pnts tile without points):
    // no output, and no failure.
    int mEmptyTiles = 0;
    // The files handled that gave no output, in order.
    std::vector<NerqUnicodeString> mFailedFiles;
    // What every file read gives its folder's level-of-detail tree, so the
    // folder JSON needs no second reading of the files.
    KxFilePagedInfo::TileFiles mTileFiles;

    // The files of mFiles this worker never reached once it has ended (it
    // could not start, was cancelled, or its run ended by an exception): every
    // file it handled gave one output or one failure, in order.
    std::vector<NerqUnicodeString> UnreachedFiles() const;

    // Gives an empty id list for each root file of mFiles whose ids were not
    // given yet, so that no worker waits for a root this one will not read.
    void GiveRootsLeft();

    // Converts one file of mFiles into its output; false (with a reason in
    // mFailures, and no output file) when it could not. An exception thrown
    // on the way fails this file alone.
    bool ConvertFile(const NerqUnicodeString& sourcePath);
    // Converts one model file into one .b3dm; false (with a reason in
    // mFailures) when the file could not be read or written.
    bool ConvertModelFileToB3DM(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputPath);
    // Converts one OSGB tile into one .pnts, read once for its points and its
    // part of the folder's tree; false (with a reason in mFailures) as above,
    // and false without a reason (counted in mEmptyTiles) for a tile holding
    // no point.
    bool ConvertTileToPnts(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputPath);

    // The thread body: converts every file of mFiles; returns 0.
    int run() override;

private:
    void ClearFileTables();
};

// Starts a worker on its thread (KxThread::start); false when it could not be
// started. Tests put a starter here that fails, as a system out of threads does.
bool StartB3dmWorkerThread(B3DMThread& worker);
extern bool (*StartB3dmWorker)(B3DMThread& worker);

// Text handed to the glTF layer: UTF-8.
std::string UnicodeToStdString(const NerqUnicodeString& text);

// The output path of a source file: the output folder, the source's folder
// relative to the input folder, and the source's title with `extension`.
// False when the result would lie outside the output folder.
bool B3dmOutputPath(const NerqUnicodeString& source, const NerqUnicodeString& inputFolder,
                    const NerqUnicodeString& outputFolder, const NerqUnicodeString& extension,
                    NerqUnicodeString& outputPath);
