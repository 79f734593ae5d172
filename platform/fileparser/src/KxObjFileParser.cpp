#include "ModelFileParsers.h"

#include "ObjTileReader.h"

#include <model/KxModelNode.h>
#include <stream/KxFile.h>
#include <toolkit/KxLogFile.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// A refused tile is logged as well as returned: a user converting a thousand
// tiles finds the damaged ones in the log after the dialog is gone.
bool KxOBJFileParser::Refuse(const std::string& message)
{
    const NerqUnicodeString text = NerqUnicodeString().FromStd(message);
    KxLogFile::GetInstance().RecordLog(400, -1, text, u"KxOBJFileParser", __LINE__);
    return Fail(text);
}

bool KxOBJFileParser::Open(const KxModelImportParams& params)
{
    Close();
    const std::string path = params.GetFilePathName().ToStd();
    // Opening a named pipe would wait for a writer for ever.
    if (KxFile::IsNoRegularFile(params.GetFilePathName()))
        return Refuse(path + ": is no regular file");
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return Refuse(path + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ObjTileFolderFiles files(path, params.GetSetFolder().ToStd());
    auto node = std::make_unique<KxModelNode>();
    std::string error;
    if (!ReadObjTile(text.data(), text.size(), file.filename().u8string(), files, *node, error))
        return Refuse(path + ": " + error);
    SetModelNode(std::move(node));
    return true;
}
