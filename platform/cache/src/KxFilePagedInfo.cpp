/*
 * Builds, saves and reloads the patch tree. OpenTile resolves the root file to an absolute path
 * and picks the folder that links must stay within. It then hands the walk to ScanPagedTiles,
 * which returns the model node and fills the back-link list. SaveInfo and OpenXML are inverses
 * over the XML layout below: WritePatch and ReadPatch recurse depth-first, stepping into an
 * element before its children and out after, and both limit depth to MAX_DEPTH. Every call that
 * replaces the tree calls Close first, so a failed open leaves no tree and no back links.
 */
#include <cache/KxFilePagedInfo.h>

#include "PagedTileScan.h"

#include <toolkit/KxMarkup.h>

#include <cmath>

namespace {

// The tree file: <PagedTileInfo version="1"> holding one <Patch> for the root,
// each <Patch file="..." minX=".." ... maxZ=".."> holding its children. A
// patch without a known box has no box attributes.
const char16_t kRootElement[] = u"PagedTileInfo";
const char16_t kPatchElement[] = u"Patch";
// The order matters: WritePatch writes the minimum at k and the maximum at k + 3, and ReadBox
// reads the first three values as the minimum corner.
const char16_t* const kBoxAttributes[6] = {u"minX", u"minY", u"minZ", u"maxX", u"maxY", u"maxZ"};

NerqUnicodeString NumberText(double value)
{
    NerqUnicodeString text;
    text.Format("%.17g", value);
    return text;
}

bool BoxIsFinite(const KxBoundingBox& box)
{
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(box.GetMin()[k]) || !std::isfinite(box.GetMax()[k]))
            return false;
    }
    return true;
}

// Adds patch as the child element after markup's child position, then its
// children inside it.
bool WritePatch(KxMarkup& markup, const KxModelPagedPatch& patch, int depth)
{
    // A tree deeper than MAX_DEPTH makes the whole save return false; elements written before that
    // stay in markup.
    if (depth > KxFilePagedInfo::MAX_DEPTH)
        return false;
    markup.AddChildElem(kPatchElement);
    markup.SetChildAttrib(u"file", patch.GetFileName());
    const KxBoundingBox box = patch.GetBoundingBox();
    // An empty box writes no box attributes, so ReadBox gives an empty box back. A box with an
    // infinite or NaN bound fails the save.
    if (!box.IsEmpty()) {
        if (!BoxIsFinite(box))
            return false;
        for (int k = 0; k < 3; ++k) {
            markup.SetChildAttrib(kBoxAttributes[k], NumberText(box.GetMin()[k]));
            markup.SetChildAttrib(kBoxAttributes[k + 3], NumberText(box.GetMax()[k]));
        }
    }
    if (patch.GetChildren().empty())
        return true;
    // Stepping into the new patch makes the children's elements its own children. OutOfElem
    // restores the position, so the next sibling lands after this patch.
    markup.IntoElem();
    for (const KxModelPagedPatch* child : patch.GetChildren()) {
        if (!WritePatch(markup, *child, depth + 1))
            return false;
    }
    markup.OutOfElem();
    return true;
}

KxBoundingBox ReadBox(const KxMarkup& markup)
{
    double values[6];
    for (int k = 0; k < 6; ++k) {
        const NerqUnicodeString text = markup.GetChildAttrib(kBoxAttributes[k]);
        values[k] = text.ToDouble();
        if (text.IsEmpty() || !std::isfinite(values[k]))
            return KxBoundingBox();
    }
    return KxBoundingBox(KxVector3d(values[0], values[1], values[2]), KxVector3d(values[3], values[4], values[5]));
}

// Reads the patch at markup's child position with its children.
KxModelPagedPatch* ReadPatch(KxMarkup& markup, KxModelNode& node, KxModelPagedLOD* rootLevel, int depth)
{
    // Only the top call passes rootLevel, so the root patch belongs to the paged level and its
    // descendants are created on the node.
    KxModelPagedPatch* patch = rootLevel ? rootLevel->CreatePagedPatch() : node.CreatePatch();
    patch->SetFileName(markup.GetChildAttrib(u"file"));
    patch->SetBoundingBox(ReadBox(markup));
    // At MAX_DEPTH the patch is kept, but its child elements are not read.
    if (depth >= KxFilePagedInfo::MAX_DEPTH)
        return patch;
    markup.IntoElem();
    // FindChildElem moves to the next Patch child each time, and each recursive call reads the
    // patch at that position.
    while (markup.FindChildElem(kPatchElement))
        patch->AddChild(ReadPatch(markup, node, nullptr, depth + 1));
    markup.OutOfElem();
    return patch;
}

} // namespace

KxFilePagedInfo::KxFilePagedInfo() = default;
KxFilePagedInfo::~KxFilePagedInfo() = default;

bool KxFilePagedInfo::OpenTile(const NerqUnicodeString& folder, const NerqUnicodeString& rootFile)
{
    // An empty known map means every file is read from disk.
    return OpenTile(folder, rootFile, TileFiles());
}

bool KxFilePagedInfo::OpenTile(const NerqUnicodeString& folder, const NerqUnicodeString& rootFile,
                               const TileFiles& known, const NerqUnicodeString& reach)
{
    Close();
    std::error_code error;
    // An absolute rootFile replaces folder under the filesystem path operator /.
    const std::filesystem::path path = std::filesystem::absolute(FilePathOf(folder) / FilePathOf(rootFile), error);
    if (error)
        return false;
    // Without reach, links stay inside the root file's own folder after lexical normalising.
    const std::filesystem::path boundary =
        reach.IsEmpty() ? path.lexically_normal().parent_path() : TileFileKey(reach);
    m_pNode = ScanPagedTiles(path, MAX_DEPTH, known, boundary, m_BackLinks);
    return m_pNode != nullptr;
}

std::filesystem::path KxFilePagedInfo::TileFileKey(const NerqUnicodeString& path)
{
    std::error_code error;
    return std::filesystem::absolute(FilePathOf(path), error).lexically_normal();
}

bool KxFilePagedInfo::SaveInfo(KxMarkup& markup) const
{
    const KxModelPagedLOD* level = m_pNode ? m_pNode->GetPagedLOD(0) : nullptr;
    const KxModelPagedPatch* root = level ? level->GetPagedPatch(0) : nullptr;
    // SetDoc creates the root element and FindElem makes it current, so WritePatch adds the root
    // patch as its child.
    if (!root || !markup.SetDoc(u"<PagedTileInfo version=\"1\"/>") || !markup.FindElem(kRootElement))
        return false;
    return WritePatch(markup, *root, 0);
}

bool KxFilePagedInfo::OpenXML(const NerqUnicodeString& path)
{
    KxMarkup markup;
    if (!markup.Load(path)) {
        Close();
        return false;
    }
    return OpenXML(markup);
}

bool KxFilePagedInfo::OpenXML(KxMarkup& markup)
{
    Close();
    markup.ResetPos();
    // A root element without a first Patch child counts as no tree.
    if (!markup.FindElem(kRootElement) || !markup.FindChildElem(kPatchElement))
        return false;
    m_pNode = std::make_unique<KxModelNode>();
    // AddPagedLOD makes paged level 0, which SaveInfo and GetModelNode expect to hold the root
    // patch.
    ReadPatch(markup, *m_pNode, m_pNode->AddPagedLOD(), 0);
    m_pNode->GetDataPatches(-1).clear();
    return true;
}

void KxFilePagedInfo::Close()
{
    m_pNode.reset();
    m_BackLinks.clear();
}
