/*
 * Reads S3MB models by loading the whole file into memory and decoding it with ReadModelContainer,
 * and writes them by encoding with WriteModelContainer and saving the bytes. A render-operation
 * group is first turned into a temporary model node and then exported the same way.
 */
#include "ModelFileParsers.h"

#include "ModelContainer.h"
#include "RenderOperationModel.h"

#include <model/KxModelNode.h>
#include <stream/KxFile.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// An empty file gives empty bytes and true; only a failed open or a read error gives false.
bool ReadWholeFile(const NerqUnicodeString& path, std::vector<unsigned char>& bytes)
{
    std::ifstream file(std::filesystem::u8path(path.ToStd()), std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reaching the end of the file is expected, so only badbit counts as a failure.
    return !file.bad();
}

bool WriteWholeFile(const NerqUnicodeString& path, const std::vector<unsigned char>& bytes)
{
    const std::filesystem::path target = std::filesystem::u8path(path.ToStd());
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream is closed before it is tested, so a failure while flushing the last bytes counts
    // as a failed write.
    file.close();
    if (file)
        return true;
    // Leave no half-written model behind.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    return false;
}

} // namespace

bool KxS3MBFileParser::Open(const KxModelImportParams& params)
{
    Close();
    // A named pipe would block the read until some writer came.
    if (KxFile::IsNoRegularFile(params.GetFilePathName()))
        return Fail(NerqUnicodeString().FromStd("cannot read " + params.GetFilePathName().ToStd() +
                                                ": the file is no regular file"));
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(params.GetFilePathName(), bytes))
        return Fail(NerqUnicodeString("cannot read ") += params.GetFilePathName());
    std::string error;
    // The container reader checks the whole byte range itself; the node is kept only when it
    // returns one.
    std::unique_ptr<KxModelNode> node = ReadModelContainer(bytes.data(), bytes.size(), error);
    if (!node)
        return Fail(NerqUnicodeString().FromStd(params.GetFilePathName().ToStd() + ": " + error));
    SetModelNode(std::move(node));
    return true;
}

bool KxS3MBFileParser::ExportModelNode(const KxExportParams& params, const KxModelNode* pNode)
{
    if (!pNode)
        return Fail("no model to write");
    std::vector<unsigned char> bytes;
    std::string error;
    // The writer only reads the node; the tree hands out its lists without const.
    if (!WriteModelContainer(const_cast<KxModelNode&>(*pNode), bytes, error))
        return Fail(NerqUnicodeString().FromStd(params.GetFilePathName().ToStd() + ": " + error));
    if (!WriteWholeFile(params.GetFilePathName(), bytes))
        return Fail(NerqUnicodeString("cannot write ") += params.GetFilePathName());
    return true;
}

bool KxS3MBFileParser::ExportRenderOperationGroup(const KxExportParams& params, const KxRenderOperationGroup* pGroup)
{
    if (!pGroup)
        return Fail("no render-operation group to write");
    // The node exists only for this call; ExportModelNode reads it and nothing keeps it
    // afterwards.
    KxModelNode node;
    RenderOperationGroupToModel(*pGroup, node);
    return ExportModelNode(params, &node);
}
