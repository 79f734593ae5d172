// Reading one b3dm tile into the model node of the S3M/S3MB file being built:
// the container and its feature table (RTC_CENTER), then the embedded glb,
// through the glTF 2.0 road (ReadB3DM) or the glTF 1.0 road (ReadB3DMV1).
#pragma once

#include <base/NerqUnicodeString.h>
#include <gltf/ByteSpan.h>
#include <gltf/ReadReport.h>

class KxModelNode;
class S3MBTool;

struct B3DMReadResult
{
    // True when the file was read and its asset built into the node.
    bool read = false;
    // What was refused, guessed or left out, each line starting with the
    // file's name. Every line is also written to the program's log.
    GLTF::ReadReport report;

    explicit operator bool() const { return read; }
};

// Reads the b3dm at b3dmPath into node: one patch named outputFileName in the
// node's first paged level holding the tile's geometry; for a child's content
// (ownContent false) the patch also links the child's own output file. The
// tileset folder is not needed. A file that cannot be read, is malformed or
// holds glTF 1.0 adds nothing and gives a result that is not read.
B3DMReadResult ReadB3DM(S3MBTool& tool, const NerqUnicodeString& b3dmPath, const NerqUnicodeString& tilesetFolder,
                        const NerqUnicodeString& outputFolder, KxModelNode& node,
                        const NerqUnicodeString& outputFileName, bool ownContent);

// The same for b3dm tiles holding glTF 1.0 (KHR_binary_glTF); glTF 2.0
// content is refused.
B3DMReadResult ReadB3DMV1(S3MBTool& tool, const NerqUnicodeString& b3dmPath, const NerqUnicodeString& tilesetFolder,
                          const NerqUnicodeString& outputFolder, KxModelNode& node,
                          const NerqUnicodeString& outputFileName, bool ownContent);

// The same reading from bytes in memory, b3dmPath naming the file they came
// from; glTFVersion (2 or 1) chooses the road. Also the entry for fuzzing
// the whole road, from the container to the model node.
B3DMReadResult ReadB3DMBytes(S3MBTool& tool, GLTF::ByteSpan bytes, const NerqUnicodeString& b3dmPath,
                             const NerqUnicodeString& outputFolder, KxModelNode& node,
                             const NerqUnicodeString& outputFileName, bool ownContent, int glTFVersion);
