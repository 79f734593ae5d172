// Helpers shared by the parser tests: temporary folders and reading a model
// through the public parser interface.
#pragma once

#include <fileparser/KxFileParser.h>
#include <fileparser/KxFileParseToolkit.h>
#include <fileparser/KxImageOperator.h>
#include <model/KxModelNode.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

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

// The bytes of an image saved by Qt as a file of format ("PNG", "JPEG" ...).
inline std::vector<unsigned char> ImageFileBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(image.save(&buffer, format));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// Makes the baseline frame header of the JPEG file that starts at bytes[start]
// claim width × height; false when there is none.
inline bool ClaimJpegSize(std::vector<unsigned char>& bytes, size_t start, unsigned width, unsigned height)
{
    for (size_t at = start + 2; at + 9 < bytes.size() && bytes[at] == 0xFF;
         at += 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3])) {
        if (bytes[at + 1] == 0xC0) {
            const unsigned char size[4] = {static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width)};
            std::copy(size, size + 4, bytes.begin() + at + 5);
            return true;
        }
    }
    return false;
}
