// Every tile the OSGB to S3MB road wrote, reached from the profile's roots.
#include <s3m/OsgbTileReach.h>

#include <common/TileOfSet.h>
#include <stream/KxFile.h>

#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using WrittenTileMap = std::map<fs::path, S3MBWorkShared::WrittenTile>;

struct Reach
{
    std::set<fs::path> tiles;
    std::map<fs::path, std::set<fs::path>> backLinks; // tile -> its links back up the way
};

// Follows the written links from the roots, depth first without recursion
// (a chain of tiles may be long), keeping the way from the root.
Reach FollowLinks(const std::vector<fs::path>& roots, const WrittenTileMap& written)
{
    struct Step
    {
        fs::path tile;
        size_t next = 0;
    };
    Reach reach;
    std::set<fs::path> way;
    for (const fs::path& root : roots) {
        if (written.count(root) == 0 || !reach.tiles.insert(root).second)
            continue;
        std::vector<Step> steps{{root}};
        way.insert(root);
        while (!steps.empty()) {
            Step& step = steps.back();
            const std::vector<fs::path>& links = written.at(step.tile).links;
            if (step.next == links.size()) {
                way.erase(step.tile);
                steps.pop_back();
                continue;
            }
            const fs::path link = links[step.next++];
            if (way.count(link) != 0) {
                reach.backLinks[step.tile].insert(link);
                continue;
            }
            if (written.count(link) == 0 || !reach.tiles.insert(link).second)
                continue;
            way.insert(link);
            steps.push_back({link});
        }
    }
    return reach;
}

// The tile written again without its links back; false when that failed (its
// file is then gone, and the failure named).
bool WriteWithoutBackLinks(const fs::path& source, const NerqUnicodeString& target, const std::set<fs::path>& back,
                           const std::function<std::unique_ptr<S3MBThread>()>& newWorker, ConversionResult& result)
{
    // Its own tally: the tile was counted once already, and its other links were named then.
    S3MBWorkShared alone;
    const std::unique_ptr<S3MBThread> worker = newWorker();
    worker->mShared = &alone;
    worker->mLeftOutLinks = back;
    if (worker->ConvertTile(NerqUnicodeString(source.string().c_str()), target, NerqUnicodeString()))
        return true;
    ConversionResult failed;
    alone.AddTo(failed);
    for (const std::string& why : failed.failures)
        result.AddFailure(why);
    --result.filesWritten;
    return false;
}

} // namespace

void SettleTileLinks(const std::vector<fs::path>& roots, const S3MBWorkShared& shared,
                     const std::function<std::unique_ptr<S3MBThread>()>& newWorker, ConversionResult& result)
{
    WrittenTileMap written = shared.WrittenTiles();
    Reach reach = FollowLinks(roots, written);
    bool rewriteFailed = false;
    for (const auto& [tile, back] : reach.backLinks) {
        for (const fs::path& link : back)
            result.AddProblem(LinkLeftOut(tile.string(), link.string(), kLinkLeadsBack));
        if (!WriteWithoutBackLinks(tile, written.at(tile).target, back, newWorker, result)) {
            written.erase(tile);
            rewriteFailed = true;
        }
    }
    if (rewriteFailed)
        reach = FollowLinks(roots, written);
    for (const auto& [tile, file] : written) {
        if (reach.tiles.count(tile) != 0)
            continue;
        if (KxFile::Delete(file.target))
            --result.filesWritten;
        KxFile::Delete(KxFile::ChangeExt(file.target, u"scvd"));
        result.AddFailure(UnreachedTileLeftOut(tile.string()));
    }
}
