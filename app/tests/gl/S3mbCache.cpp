// A model cache of S3MB tiles made from a generated OSGB tile set.
#include "S3mbCache.h"

#include <cache/KxS3MBSCP.h>
#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>

#include <testdata/OsgbTileSet.h>

#include <memory>

namespace {

// Parser type codes: kOsgb is used only to create the reader, kS3mb both for the writer and for
// its export parameters.
const int kOsgb = 505;
const int kS3mb = 515;

struct ParserRelease
{
    // Closes the parser before releasing it, on every return path of ConvertTile.
    void operator()(KxFileParseModel* parser) const
    {
        parser->Close();
        parser->Release();
    }
};
using Parser = std::unique_ptr<KxFileParseModel, ParserRelease>;

KxBoundingBox BoxOf(KxModelNode& node)
{
    KxBoundingBox box;
    // Level -1 is merged together with each paged LOD level, so the box covers the patches of all
    // of them.
    for (int level = -1; level < node.GetPagedLODCount(); ++level)
        for (KxModelPagedPatch* patch : node.GetDataPatches(level))
            box.Merge(patch->ComputeBoudingBox());
    return box;
}

// Reads one OSGB tile and writes it as S3MB beside it; its box goes to box.
bool ConvertTile(const std::string& osgb, const std::string& s3mb, KxBoundingBox& box, std::string& error)
{
    KxModelImportParams import;
    import.SetFilePathName(NerqUnicodeString(osgb.c_str()));
    Parser reader(KxFileParseManager::CreateFileParser(kOsgb));
    reader->SetParseModelNode(true);
    reader->SetIgnoreLod(true);
    if (!reader->Open(import)) {
        error = "cannot read " + osgb + ": " + reader->GetLastError().ToStd();
        return false;
    }
    // The box is taken from the node as read, before it is exported.
    box = BoxOf(*reader->GetModelNode());
    std::unique_ptr<KxExportParams> output = KxExchangeParamsManager::MakeExportParams(kS3mb);
    output->SetFilePathName(NerqUnicodeString(s3mb.c_str()));
    Parser writer(KxFileParseManager::CreateFileParser(kS3mb));
    if (!writer->ExportModelNode(*output, reader->GetModelNode())) {
        error = "cannot write " + s3mb + ": " + writer->GetLastError().ToStd();
        return false;
    }
    return true;
}

} // namespace

bool WriteS3mbCache(const std::string& folder, double lon, double lat, std::string& profilePath, std::string& error)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.depth = 0;            // root tiles only: no finer files to link
    options.largeTile = false;
    options.tileSize = 200.0;
    options.position[0] = lon;
    options.position[1] = lat;
    options.position[2] = 0.0;
    testdata::OsgbTileSet tiles;
    if (!testdata::WriteOsgbTileSet(options, tiles, error))
        return false;

    // Initialized before any parser is created in ConvertTile.
    KxFileParseManager::Initialize();
    std::vector<NerqUnicodeString> names;
    std::vector<KxBoundingBox> boxes;
    for (const std::string& root : tiles.rootFiles) {
        // Drops the last four characters and appends the new extension: Tile.osgb becomes
        // Tile.s3mb.
        const std::string s3mb = root.substr(0, root.size() - 4) + "s3mb";
        KxBoundingBox box;
        // The first tile that fails stops the whole cache; tiles already converted stay on disk.
        if (!ConvertTile(root, s3mb, box, error))
            return false;
        // Tile names are stored relative to the folder: with folder /tmp/x, /tmp/x/Data/T.s3mb
        // becomes Data/T.s3mb.
        names.push_back(NerqUnicodeString(s3mb.substr(folder.size() + 1).c_str()));
        boxes.push_back(box);
    }

    KxS3MBSCP profile;
    profile.SetAsset("Dravelin");
    NerqPoint3D position;
    position.x = lon;
    position.y = lat;
    profile.SetPosition(position);
    profile.SetTiles(names, boxes);
    // The profile always goes to Model.scp in the folder, beside the tiles it names.
    profilePath = folder + "/Model.scp";
    if (!profile.SaveToJsonFile(NerqUnicodeString(profilePath.c_str()))) {
        error = "cannot write the cache profile";
        return false;
    }
    return true;
}
