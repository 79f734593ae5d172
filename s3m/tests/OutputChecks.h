// Checks of what a conversion wrote: the files a profile reaches through its
// tiles and their links (followed by the shared link check), and
// the placed vertices of one file (read by the program's S3MB reader).
#pragma once

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelGeode.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelSkeleton.h>
#include <testdata/LinkCheck.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace outputchecks {

namespace fs = std::filesystem;

inline NerqUnicodeString U(const std::string& text)
{
    return NerqUnicodeString().FromStd(text);
}

// Follows every link from a profile with the shared link check: each one
// names a file that was written, every tile file of the profile's folder is
// reached and nothing leaves it. Returns the tile files reached.
inline std::vector<std::string> CheckLinks(const std::string& profile)
{
    const fs::path folder = fs::path(profile).parent_path();
    const testdata::LinkReport report = testdata::CheckLinks(folder.string(), profile);
    EXPECT_TRUE(report.Clean()) << report.Describe();
    std::vector<std::string> reached;
    for (const std::string& name : report.reached)
        if (fs::path(name).extension() != ".scp")
            reached.push_back((folder / name).lexically_normal().string());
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
