// The worker of the OSGB to S3MB conversion. Each worker is given root .osgb
// files, one per tile folder, and turns every .osgb file of those folders
// into an .s3mb file below the output folder (the folder layout relative to
// the source profile is kept), re-projected into the local frame of the tile
// set's position when the profile names a coordinate system. It records the
// box of every converted root tile, copies each tile's .scvd side file and
// stops before its next file once the conversion is cancelled.
#pragma once

#include <common/ConversionResult.h>

#include <base/NerqArray.h>
#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>
#include <projection/KxPrjCoordSys.h>
#include <toolkit/KxThread.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class KxModelNode;

// What the workers of one conversion share with each other and with the GUI
// thread; every member function may be called from any thread.
class S3MBWorkShared
{
public:
    // A tile folder whose root tile is converted; `finished` once every file
    // of the folder was handled and the root tile was written.
    struct TileFolder
    {
        KxBoundingBox box;
        bool rootWritten = false;
        bool finished = false;
    };

    explicit S3MBWorkShared(const std::atomic<bool>* cancel = nullptr) : mCancel(cancel) {}

    bool IsCanceled() const { return mCancel && mCancel->load(std::memory_order_relaxed); }

    // Enters a folder under the key of its root tile (an empty box until then).
    void BeginFolder(const NerqUnicodeString& key);
    // Records the written root tile's box; false when key is no root tile.
    bool SetRootBox(const NerqUnicodeString& key, const KxBoundingBox& box);
    void FinishFolder(const NerqUnicodeString& key);
    std::map<NerqUnicodeString, TileFolder> TileFolders() const;

    void AddWritten();
    void AddFailure(const std::string& why);
    // A warning that makes the conversion not ok without failing a file.
    void AddProblem(const std::string& why);
    // Takes the source file for the caller to convert; false when it was
    // taken before (each file is converted once, by one worker).
    bool Claim(const std::filesystem::path& file);
    // Adds what the workers counted to `result`.
    void AddTo(ConversionResult& result) const;

    // A tile written: its .s3mb file and the source files its links name, in
    // KxFilePagedInfo::TileFileKey form, under the key of its source file.
    struct WrittenTile
    {
        NerqUnicodeString target;
        std::vector<std::filesystem::path> links;
    };
    void AddWrittenTile(const std::filesystem::path& source, const WrittenTile& tile);
    std::map<std::filesystem::path, WrittenTile> WrittenTiles() const;

    // Files handled (written, failed or skipped), for the progress dialog.
    int HandledCount() const { return mHandled.load(std::memory_order_relaxed); }
    void AddHandled() { mHandled.fetch_add(1, std::memory_order_relaxed); }

private:
    const std::atomic<bool>* mCancel;
    mutable std::mutex mMutex;
    std::map<NerqUnicodeString, TileFolder> mFolders;
    std::set<std::filesystem::path> mClaimed;
    std::map<std::filesystem::path, WrittenTile> mWrittenTiles;
    ConversionResult mCounts;
    std::atomic<int> mHandled{0};
};

class S3MBThread : public KxThread
{
public:
    S3MBThread() = default;
    ~S3MBThread() override { wait(); }

    int run() override;

    // Converts one .osgb file into the target .s3mb file; false (and a failure
    // counted) when it cannot be read, re-projected or written.
    bool ConvertOSGBFile(const NerqUnicodeString& source, const NerqUnicodeString& target,
                         const NerqUnicodeString& boxKey);

    // ConvertOSGBFile, where an exception thrown on the way fails this tile
    // alone (counted with its reason); a tile that fails leaves no file.
    bool ConvertTile(const NerqUnicodeString& source, const NerqUnicodeString& target,
                     const NerqUnicodeString& boxKey);

    // Re-projects the node's geometry from the projected system into the
    // east-north-up frame of the WGS84 ellipsoid at `position` (longitude and
    // latitude, or a projected point that the system turns into them), the
    // frame of every cache this program writes: every geode's position is
    // folded into its vertices and becomes the identity. A skeleton that
    // geodes share is copied first, so that each is moved once. False when a
    // point lies outside the system's domain.
    static bool TransformModelNode(const NerqPoint3D& position, const KxPrjCoordSys* coordSys, KxModelNode* node);

    // The .osgb files the tiles link to that no tile folder lists (in a
    // subfolder, or in a folder of the set without a root file): each is
    // converted at its own relative place by the worker that met it first,
    // right after the files of the folder it was met in.
    void ConvertLinkedTiles();

    NerqUnicodeString mOutputFolder;   // absolute, folder form
    NerqUnicodeString mProfilePath;    // source profile; folders are taken relative to its folder
    NerqArray<NerqUnicodeString> mRootFiles;
    // This worker's own copy of the source system (null: none), so that
    // workers never wait on one another inside the projection.
    std::unique_ptr<KxPrjCoordSys> mCoordSys;
    NerqPoint3D mPosition;
    S3MBWorkShared* mShared = nullptr;
    // Links (to source files, in KxFilePagedInfo::TileFileKey form) the tiles
    // leave out without a word: the caller has named them.
    std::set<std::filesystem::path> mLeftOutLinks;

private:
    // Makes the links of a converted tile name the .s3mb files this
    // conversion writes; see the definition.
    void LinkWrittenFiles(KxModelNode& node, const NerqUnicodeString& source);
    // Converts one file into `outputFolder`, copies its side file and counts it.
    void ConvertInFolder(const NerqUnicodeString& folder, const NerqUnicodeString& name,
                         const NerqUnicodeString& outputFolder, const NerqUnicodeString& relative);

    std::vector<NerqUnicodeString> mLinkedTiles; // claimed by this worker, not yet converted
    std::vector<std::filesystem::path> mTileLinks; // the source files the links of the tile being converted name
};

// The key a tile folder is known by (S3MBWorkShared::BeginFolder): its root
// tile's .s3mb name relative to the profile's folder.
NerqUnicodeString RootTileKey(const NerqUnicodeString& profileFolder, const NerqUnicodeString& rootFile);

// Starts a worker on its thread (KxThread::start); false when it could not be
// started. Tests put a starter here that fails, as a system out of threads does.
bool StartS3mbWorkerThread(S3MBThread& worker);
extern bool (*StartS3mbWorker)(S3MBThread& worker);
