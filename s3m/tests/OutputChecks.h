// Checks of what a conversion wrote: the files a JSON profile reaches through
// its tiles and their links (read by the independent container reader), and
// the placed vertices of one file (read by the program's S3MB reader).
#pragma once

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelGeode.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelSkeleton.h>
#include <testdata/ContainerSummary.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace outputchecks {

namespace fs = std::filesystem;

inline NerqUnicodeString U(const std::string& text)
{
    return NerqUnicodeString().FromStd(text);
}

// Every url of a JSON profile, and every file linked from those files,
// exists; returns the files reached.
inline std::vector<std::string> CheckLinks(const std::string& profile)
{
    std::ifstream in(profile);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    EXPECT_TRUE(doc.IsObject());
    std::vector<std::string> pending, reached;
    for (const auto& tile : doc["tiles"].GetArray())
        pending.push_back((fs::path(profile).parent_path() / tile["url"].GetString()).lexically_normal().string());
    while (!pending.empty()) {
        const std::string file = pending.back();
        pending.pop_back();
        reached.push_back(file);
        testdata::ContainerSummary summary;
        std::string error;
        EXPECT_TRUE(testdata::ReadContainerSummary(file, summary, error)) << file << ": " << error;
        for (const auto& patch : summary.patches)
            if (!patch.file.empty() && patch.geodes == 0 && patch.children.empty())
                pending.push_back((fs::path(file).parent_path() / patch.file).lexically_normal().string());
    }
    return reached;
}

struct Model
{
    std::vector<KxVector3d> positions; // geode positions applied
    std::vector<unsigned int> colors;  // packed, where the skeletons have them
};

inline Model ReadModel(const std::string& path)
{
    Model model;
    KxModelImportParams params;
    params.SetFilePathName(U(path));
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
    EXPECT_NE(parser, nullptr);
    if (parser != nullptr && parser->Open(params)) {
        std::vector<KxModelGeode*> geodes = parser->GetModelNode()->GetGeodes();
        for (KxModelPagedLOD* lod : parser->GetModelNode()->GetPagedLODs())
            for (KxModelGeode* geode : lod->GetGeodes())
                geodes.push_back(geode);
        for (KxModelGeode* geode : geodes)
            for (const NerqUnicodeString& name : geode->GetEntityNames()) {
                KxSharedPtr<KxModelSkeleton> skeleton = geode->GetSkeleton(name);
                const auto& packed = skeleton->GetRenderDataPack().m_VertexDataPackage.m_VertexColor;
                model.colors.insert(model.colors.end(), packed.begin(), packed.end());
                for (unsigned int i = 0; i < skeleton->GetVertexCount(); ++i)
                    model.positions.push_back(skeleton->GetVertex(i).MultiplyMatrix(geode->GetPosition()));
            }
    }
    if (parser != nullptr)
        parser->Release();
    return model;
}

} // namespace outputchecks
