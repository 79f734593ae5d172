#include "PagedTileScan.h"

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TileFile = KxFilePagedInfo::TileFile;

void AddLinks(const std::vector<KxModelPagedPatch*>& patches, const fs::path& folder, std::vector<fs::path>& links)
{
    for (const KxModelPagedPatch* patch : patches) {
        for (const KxModelPagedPatch* child : patch->GetChildren()) {
            if (!child->GetFileName().IsEmpty())
                links.push_back((folder / FilePathOf(child->GetFileName())).lexically_normal());
        }
    }
}

std::string LowerExtension(const fs::path& file)
{
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// False when the file is missing or no parser reads it.
bool ReadTileFile(const fs::path& file, TileFile& tile)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    KxModelImportParams params;
    params.SetFilePathName(NerqUnicodeString(file.string().c_str()));
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
    if (!parser)
        return false;
    parser->SetParseModelNode(true);
    parser->SetIgnoreLod(true);
    const bool read = parser->Open(params) && parser->GetModelNode();
    if (read)
        tile = KxFilePagedInfo::DescribeTileFile(*parser->GetModelNode(), file);
    parser->Close();
    parser->Release();
    return read;
}

class Scan {
public:
    Scan(KxModelNode& node, const fs::path& rootFile, const fs::path& reach, int maxDepth,
         const KxFilePagedInfo::TileFiles& known, std::vector<KxFilePagedInfo::BackLink>& backLinks)
        : m_Node(node), m_RootFolder(rootFile.parent_path()), m_Reach(reach), m_Kind(LowerExtension(rootFile)),
          m_nMaxDepth(maxDepth), m_Known(known), m_BackLinks(backLinks)
    {
        std::error_code error;
        m_CanonicalRoot = fs::weakly_canonical(reach, error);
    }

    // The patch of file with its subtree, or null when the file is not read.
    KxModelPagedPatch* Visit(const fs::path& file, int depth, KxModelPagedLOD* rootLevel)
    {
        // One patch per file: a second link to a file ends there (the caller
        // has left out and kept a link back up the way, a cycle).
        // A link out of the folder links may reach (the root file's, unless
        // told otherwise) ends there too, the root file's own when it leads
        // out: the names the tree gives are where converters put their
        // output, and nothing outside is opened. So does a link to a file of
        // another kind than the root file: it is no tile of the set, and the
        // readers of other kinds read what such a file names unchecked.
        const fs::path name = file.lexically_relative(m_RootFolder);
        const fs::path inReach = file.lexically_relative(m_Reach);
        if (depth > m_nMaxDepth || name.empty() || inReach.empty() || *inReach.begin() == ".." ||
            LowerExtension(file) != m_Kind || !Inside(file) || !m_Seen.insert(file).second)
            return nullptr;
        const auto found = m_Known.find(file);
        TileFile tile;
        if (found != m_Known.end())
            tile = found->second;
        else if (!ReadTileFile(file, tile))
            return nullptr;
        KxModelPagedPatch* patch = rootLevel ? rootLevel->CreatePagedPatch() : m_Node.CreatePatch();
        patch->SetFileName(NerqUnicodeString(name.generic_string().c_str()));
        m_Way.insert(file);
        for (const fs::path& link : tile.links) {
            // A viewer following it would page the same files without end.
            if (m_Way.count(link) != 0) {
                m_BackLinks.push_back({file, link});
                continue;
            }
            if (KxModelPagedPatch* child = Visit(link, depth + 1, nullptr)) {
                tile.box.Merge(child->GetBoundingBox());
                patch->AddChild(child);
            }
        }
        m_Way.erase(file);
        patch->SetBoundingBox(tile.box);
        return patch;
    }

private:
    // The text of a link can stay inside the folder while a symbolic link on
    // its way leads out: the resolved path must stay inside as well.
    bool Inside(const fs::path& file) const
    {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(file, error);
        if (error || m_CanonicalRoot.empty())
            return false;
        const fs::path name = resolved.lexically_relative(m_CanonicalRoot);
        return !name.empty() && *name.begin() != "..";
    }

    KxModelNode& m_Node;
    fs::path m_RootFolder;
    fs::path m_Reach;
    fs::path m_CanonicalRoot;
    std::string m_Kind;
    int m_nMaxDepth;
    const KxFilePagedInfo::TileFiles& m_Known;
    std::vector<KxFilePagedInfo::BackLink>& m_BackLinks;
    std::set<fs::path> m_Seen;
    std::set<fs::path> m_Way; // the files from the root down to the one being visited
};

} // namespace

fs::path FilePathOf(const NerqUnicodeString& text)
{
    std::string utf8 = text.ToStd();
    for (char& c : utf8) {
        if (c == '\\')
            c = '/';
    }
    return fs::path(utf8);
}

KxFilePagedInfo::TileFile KxFilePagedInfo::DescribeTileFile(KxModelNode& model, const fs::path& file)
{
    TileFile tile;
    const fs::path folder = file.parent_path();
    for (int level = -1; level < model.GetPagedLODCount(); ++level) {
        for (KxModelPagedPatch* patch : model.GetDataPatches(level))
            tile.box.Merge(patch->ComputeBoudingBox());
        AddLinks(model.GetDataPatches(level), folder, tile.links);
    }
    return tile;
}

std::unique_ptr<KxModelNode> ScanPagedTiles(const fs::path& rootFile, int maxDepth,
                                            const KxFilePagedInfo::TileFiles& known, const fs::path& reach,
                                            std::vector<KxFilePagedInfo::BackLink>& backLinks)
{
    auto node = std::make_unique<KxModelNode>();
    const fs::path root = rootFile.lexically_normal();
    fs::path folder = reach.lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    Scan scan(*node, root, folder, maxDepth, known, backLinks);
    if (!scan.Visit(root, 0, node->AddPagedLOD()))
        return nullptr;
    // Children hang below their parents; the node's own list stays empty.
    node->GetDataPatches(-1).clear();
    return node;
}
