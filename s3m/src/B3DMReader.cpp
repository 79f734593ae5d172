// b3dm files into the model node.
#include <s3m/B3DMReader.h>

#include <s3m/S3MBTool.h>

#include <gltf/GLBReader.h>
#include <gltf/TileReaders.h>
#include <model/KxModelNode.h>
#include <stream/KxFile.h>
#include <toolkit/KxLogFile.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Log severities: errors go out at 400, and losses and warnings share 300.
constexpr int kErrorLevel = 400;
constexpr int kWarningLevel = 300;

// The tile transforms that place a content file: its own tile's first, the
// root's last. Tiles are found by their content path; content outside the
// tool's tile trees takes the root transform.
bool FindChain(const GLTFTreeNode* tile, const NerqUnicodeString& path, KxMatrix4d& chain, int depth)
{
    // The search gives up past 256 levels, so a tile tree that deep, or one whose children lead
    // back to an ancestor, ends without a match instead of recursing without end.
    if (depth > 256)
        return false;
    // A tile is matched by comparing its name with the whole content path, so the path passed in
    // must be spelled the way the tile tree stores it.
    if (tile->name == path) {
        chain = tile->transform;
        return true;
    }
    for (std::uint64_t i = 0; i < tile->children.GetSize(); ++i) {
        const GLTFTreeNode* child = tile->children[i];
        if (child != nullptr && FindChain(child, path, chain, depth + 1)) {
            // The chain is built on the way back up. With root → A → B and the content in B, it
            // comes out as B·A·root: the content's own tile first, then each ancestor.
            chain = chain * tile->transform;
            return true;
        }
    }
    return false;
}

KxMatrix4d ContentTransform(const S3MBTool& tool, const NerqUnicodeString& path)
{
    KxMatrix4d chain;
    // The first root tree that holds the path wins. The value in chain counts only after a true
    // return.
    for (const GLTFTreeNode* root : tool.mRootTiles)
        if (root != nullptr && FindChain(root, path, chain, 0))
            return chain;
    // Content that no tile names is placed by the tool's root transform alone.
    return tool.mRootTransform;
}

void Log(const B3DMReadResult& result)
{
    // Errors are recorded with code -1; losses and warnings are recorded with code 0.
    for (const std::string& line : result.report.errors)
        KxLogFile::GetInstance().RecordLog(kErrorLevel, -1, NerqUnicodeString().FromStd(line), "B3DMReader",
                                           __LINE__);
    for (const auto* lines : {&result.report.losses, &result.report.warnings})
        for (const std::string& line : *lines)
            KxLogFile::GetInstance().RecordLog(kWarningLevel, 0, NerqUnicodeString().FromStd(line), "B3DMReader",
                                               __LINE__);
}

B3DMReadResult ReadFile(S3MBTool& tool, const NerqUnicodeString& b3dmPath, const NerqUnicodeString& outputFolder,
                        KxModelNode& node, const NerqUnicodeString& outputFileName, bool ownContent, int version)
{
    B3DMReadResult result;
    // A named pipe would block the read until some writer came.
    if (KxFile::IsNoRegularFile(b3dmPath)) {
        result.report.error(KxFile::GetName(b3dmPath).ToStd() + ": is no regular file");
        Log(result);
        return result;
    }
    std::ifstream in(b3dmPath.ToStd(), std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the file's size. A stream that failed to
    // open gives -1, which the check below refuses.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    // A b3dm states its length in 32 bits; anything longer is not one.
    if (size < 0 || static_cast<std::uint64_t>(size) > UINT32_MAX) {
        result.report.error(KxFile::GetName(b3dmPath).ToStd() + ": cannot be read");
        Log(result);
        return result;
    }
    // The size is at most UINT32_MAX here, so it fits the vector's size type.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // Opening with ate left the read position at the end; reading starts again from byte 0.
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        result.report.error(KxFile::GetName(b3dmPath).ToStd() + ": cannot be read");
        Log(result);
        return result;
    }
    // The parsed result replaces the empty one. Log runs once on each return path, so no report is
    // logged twice.
    result = ReadB3DMBytes(tool, GLTF::ByteSpan(bytes.data(), bytes.size()), b3dmPath, outputFolder, node,
                           outputFileName, ownContent, version);
    Log(result);
    return result;
}

} // namespace

B3DMReadResult ReadB3DMBytes(S3MBTool& tool, GLTF::ByteSpan bytes, const NerqUnicodeString& b3dmPath,
                             const NerqUnicodeString& outputFolder, KxModelNode& node,
                             const NerqUnicodeString& outputFileName, bool ownContent, int glTFVersion)
{
    B3DMReadResult result;
    GLTF::ReadReport report;
    // The b3dm wrapper is checked first. The embedded glb is parsed only when the wrapper read
    // cleanly, so a broken header does not pile glb errors on top.
    const GLTF::B3DMContent b3dm = GLTF::readB3DM(bytes);
    report.merge(b3dm.report);
    GLTF::GLBContent glb;
    if (b3dm.report.ok()) {
        glb = GLTF::readGLB(b3dm.glb);
        report.merge(glb.report);
    }
    // A tile whose glTF version is not the one the caller asked for is refused, for example glTF
    // 1.0 content given to ReadB3DM, which asks for 2.
    if (report.ok() && glb.version != glTFVersion)
        report.error("holds glTF " + std::to_string(glb.version) + ".0; this conversion reads glTF " +
                     std::to_string(glTFVersion) + ".0 tiles");
    if (report.ok()) {
        GLTFContent content;
        // The output tile keeps the b3dm's file name inside the output folder. The b3dm's own
        // folder becomes sourceFolder, where images named by uri are looked for.
        content.tilePath = KxFile::GetAbsolutePath(outputFolder, KxFile::GetName(b3dmPath));
        content.patchName = outputFileName;
        content.sourceFolder = KxFile::GetDir(b3dmPath);
        // The b3dm's RTC centre is passed on unchanged as a three-component point.
        content.rtcCenter = NerqPoint3D(b3dm.rtcCenter[0], b3dm.rtcCenter[1], b3dm.rtcCenter[2]);
        content.tileMatrix = ContentTransform(tool, b3dmPath);
        content.ownContent = ownContent;
        // glb.version equals glTFVersion here, and the callers pass only 1 or 2, so every other
        // version has already been refused.
        result.read = glb.version == 2 ? tool.ReadGLTF(glb.json, glb.bin, content, node, report)
                                       : tool.ReadGLTFV1(glb.json, glb.bin, content, node, report);
    }
    // Every report line gains the b3dm's file name as a prefix, for example "tile.b3dm: holds glTF
    // 1.0; …".
    result.report.merge(report, KxFile::GetName(b3dmPath).ToStd() + ": ");
    return result;
}

// The unnamed string parameter is not read.
B3DMReadResult ReadB3DM(S3MBTool& tool, const NerqUnicodeString& b3dmPath, const NerqUnicodeString&,
                        const NerqUnicodeString& outputFolder, KxModelNode& node,
                        const NerqUnicodeString& outputFileName, bool ownContent)
{
    // Passing 2 makes ReadFile demand glTF 2.0 content; ReadB3DMV1 below passes 1.
    return ReadFile(tool, b3dmPath, outputFolder, node, outputFileName, ownContent, 2);
}

B3DMReadResult ReadB3DMV1(S3MBTool& tool, const NerqUnicodeString& b3dmPath, const NerqUnicodeString&,
                          const NerqUnicodeString& outputFolder, KxModelNode& node,
                          const NerqUnicodeString& outputFileName, bool ownContent)
{
    return ReadFile(tool, b3dmPath, outputFolder, node, outputFileName, ownContent, 1);
}
