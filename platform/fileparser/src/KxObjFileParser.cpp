#include "ModelFileParsers.h"

#include "ObjTileReader.h"

#include <model/KxModelNode.h>

#include <filesystem>
#include <fstream>
#include <iterator>

bool KxOBJFileParser::Open(const KxModelImportParams& params)
{
    Close();
    const std::string path = params.GetFilePathName().ToStd();
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return Fail(NerqUnicodeString().FromStd(path + ": cannot be read"));
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ObjTileFolderFiles files(path);
    auto node = std::make_unique<KxModelNode>();
    std::string error;
    if (!ReadObjTile(text.data(), text.size(), file.filename().u8string(), files, *node, error))
        return Fail(NerqUnicodeString().FromStd(path + ": " + error));
    SetModelNode(std::move(node));
    return true;
}
