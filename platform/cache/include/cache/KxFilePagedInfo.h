// The level-of-detail tree of one tile folder, read from its tile files:
// one patch per file, the root patch for the root file, below each patch the
// files its paged levels of detail name. Every patch carries its file name
// relative to the root file's folder and a box that holds its own geometry
// and its children's boxes. The tree is kept as a model node and can be
// saved to and read back from a small XML file.
#pragma once

#include <model/KxModelNode.h>

#include <base/NerqUnicodeString.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

class KxMarkup;

class KxFilePagedInfo {
public:
    // Deepest level below the root that is read; links below it are left out.
    static constexpr int MAX_DEPTH = 64;

    KxFilePagedInfo();
    ~KxFilePagedInfo();
    KxFilePagedInfo(const KxFilePagedInfo&) = delete;
    KxFilePagedInfo& operator=(const KxFilePagedInfo&) = delete;

    // Reads the tree of rootFile (relative to folder, or absolute): OSGB,
    // S3M or S3MB files through the model parsers. A link to a file that is
    // missing or cannot be read, that is of another kind than the root file,
    // or whose resolved path (after "..", symbolic links) lies outside the
    // root file's folder, ends that branch unopened; a file met a second time
    // (a shared child) keeps its first place only. A link back to the linking
    // file or to a file above it (a cycle) is left out of the tree and kept
    // among GetBackLinks. False when the root file cannot be read or itself
    // leads outside; the tree is then empty.
    bool OpenTile(const NerqUnicodeString& folder, const NerqUnicodeString& rootFile);

    // What one tile file gives the tree: the box of its own geometry and the
    // files its paged levels of detail link to (absolute, lexically normal).
    struct TileFile {
        KxBoundingBox box;
        std::vector<std::filesystem::path> links;
    };
    // Tile files already read, by TileFileKey of their path.
    using TileFiles = std::map<std::filesystem::path, TileFile>;
    // The absolute, lexically normal path of a tile file ('\\' counts as a
    // separator), as the tree names the files it meets.
    static std::filesystem::path TileFileKey(const NerqUnicodeString& path);
    // The part of the tree a file read by the model parsers (with its levels
    // of detail kept as links) gives; computes the boxes of model's patches.
    static TileFile DescribeTileFile(KxModelNode& model, const std::filesystem::path& file);
    // OpenTile, taking the files that `known` holds from there instead of
    // reading them again; files it lacks are read as OpenTile reads them.
    // With `reach` (a folder holding the root file, such as the tile set's
    // folder), links are followed anywhere inside it instead of only inside
    // the root file's folder; names stay relative to the root file's folder.
    bool OpenTile(const NerqUnicodeString& folder, const NerqUnicodeString& rootFile, const TileFiles& known,
                  const NerqUnicodeString& reach = NerqUnicodeString());

    // Writes the tree as the document of markup (replacing what it held).
    // False when there is no tree or a box is not finite.
    bool SaveInfo(KxMarkup& markup) const;
    // Reads a tree saved by SaveInfo; false (and an empty tree) when the file
    // cannot be read or holds no tree.
    bool OpenXML(const NerqUnicodeString& path);
    // The same for a document already loaded into markup (its cursor is moved).
    bool OpenXML(KxMarkup& markup);

    // Drops the tree.
    void Close();

    // A link of `file` that leads back to it or to a file on the way from the
    // root file down to it, both in TileFileKey form.
    struct BackLink {
        std::filesystem::path file;
        std::filesystem::path link;
    };
    // The links OpenTile left out as cycles, in the order met.
    const std::vector<BackLink>& GetBackLinks() const { return m_BackLinks; }

    // The tree: paged level 0 holds the root patch; null when there is none.
    // Owned by this object.
    KxModelNode* GetModelNode() const { return m_pNode.get(); }

private:
    std::unique_ptr<KxModelNode> m_pNode;
    std::vector<BackLink> m_BackLinks;
};
