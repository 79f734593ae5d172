// Helpers shared by the parser tests: temporary folders and reading a model
// through the public parser interface.
#pragma once

#include <fileparser/KxFileParser.h>
#include <fileparser/KxFileParseToolkit.h>
#include <fileparser/KxImageOperator.h>
#include <model/KxModelNode.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using testdata::TempFolder;

struct ParserDeleter {
    void operator()(KxFileParser* parser) const { parser->Release(); }
};
using ParserPtr = std::unique_ptr<KxFileParseModel, ParserDeleter>;

inline ParserPtr MakeParser(int type)
{
    ParserPtr parser(KxFileParseManager::CreateFileParser(type, false));
    if (parser) {
        parser->SetParseModelNode(true);
        parser->SetIgnoreLod(true);
    }
    return parser;
}

// Opens a file with the parser of its extension (or the given type) and hands
// the model over; null when the parser refuses it.
inline std::unique_ptr<KxModelNode> ReadModel(const std::string& path, int type = 0, std::string* error = nullptr)
{
    KxModelImportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(path));
    ParserPtr parser = MakeParser(type ? type : params.GetFileType());
    if (!parser)
        return nullptr;
    if (!parser->Open(params)) {
        if (error)
            *error = parser->GetLastError().ToStd();
        return nullptr;
    }
    return parser->DetachModelNode();
}

inline bool WriteModel(const KxModelNode& node, const std::string& path, std::string* error = nullptr)
{
    KxExportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(path));
    ParserPtr parser = MakeParser(FT_S3MB);
    const bool ok = parser->ExportModelNode(params, &node);
    if (!ok && error)
        *error = parser->GetLastError().ToStd();
    return ok;
}

// Every geode of a model: those of the paged levels in order, then the node's own.
inline std::vector<KxModelGeode*> AllGeodes(KxModelNode& node)
{
    std::vector<KxModelGeode*> geodes;
    for (KxModelPagedLOD* lod : node.GetPagedLODs())
        for (KxModelGeode* g : lod->GetGeodes())
            geodes.push_back(g);
    for (KxModelGeode* g : node.GetGeodes())
        geodes.push_back(g);
    return geodes;
}

// The pixels of a texture, decoded when it keeps its image file.
inline KxTextureData DecodedPixels(const KxTextureData& texture)
{
    KxTextureData pixels;
    EXPECT_TRUE(KxImageOperator::DecodeTexture(texture, pixels));
    return pixels;
}

// Replaces every kept image file of a model by its pixels, for tests that
// change pixels.
inline void DecodeTextures(KxModelNode& node)
{
    KxModelEntityMap<KxModelTexture> textures;
    node.GetMapTextureData(textures);
    for (auto& entry : textures)
        if (KxTextureData* data = entry.second->GetTextureData())
            *data = DecodedPixels(*data);
}
