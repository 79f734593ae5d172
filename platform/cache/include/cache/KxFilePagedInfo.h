// The level-of-detail tree of one tile folder, read from its tile files:
// one patch per file, the root patch for the root file, below each patch the
// files its paged levels of detail name. Every patch carries its file name
// relative to the root file's folder and a box that holds its own geometry
// and its children's boxes. The tree is kept as a model node and can be
// saved to and read back from a small XML file.
#pragma once

#include <model/KxModelNode.h>

#include <base/NerqUnicodeString.h>

#include <memory>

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
    // missing or cannot be read, or that lies outside the root file's folder,
    // ends that branch; a file met a second time (a cycle or a shared child)
    // keeps its first place only. False when the root file cannot be read;
    // the tree is then empty.
    bool OpenTile(const NerqUnicodeString& folder, const NerqUnicodeString& rootFile);

    // Writes the tree as the document of markup (replacing what it held).
    // False when there is no tree or a box is not finite.
    bool SaveInfo(KxMarkup& markup) const;
    // Reads a tree saved by SaveInfo; false (and an empty tree) when the file
    // cannot be read or holds no tree.
    bool OpenXML(const NerqUnicodeString& path);

    // Drops the tree.
    void Close();

    // The tree: paged level 0 holds the root patch; null when there is none.
    // Owned by this object.
    KxModelNode* GetModelNode() const { return m_pNode.get(); }

private:
    std::unique_ptr<KxModelNode> m_pNode;
};
