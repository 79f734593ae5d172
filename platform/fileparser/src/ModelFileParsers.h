// The concrete parsers behind KxFileParseManager::CreateFileParser.
#pragma once

#include <fileparser/KxFileParseToolkit.h>
#include <fileparser/KxFileParser.h>

#include <string>

// OSGB tiles (type 505), read through OpenSceneGraph.
class KxOSGBFileParser : public KxFileParseModel {
public:
    bool Open(const KxModelImportParams& params) override;
    int GetFileType() const override { return FT_OSGB; }
};

// OBJ tiles (type 520), read by tinyobjloader with the coordinates as
// written (ObjTileReader.h); the whole tile becomes the first patch of paged
// level 0.
class KxOBJFileParser : public KxFileParseModel {
public:
    bool Open(const KxModelImportParams& params) override;
    int GetFileType() const override { return FT_OBJ; }

private:
    bool Refuse(const std::string& message);
};

// S3M and S3MB files (types 511 and 515): the model container, read and written.
class KxS3MBFileParser : public KxFileParseModel {
public:
    explicit KxS3MBFileParser(int type) : m_nType(type) {}
    bool Open(const KxModelImportParams& params) override;
    bool ExportModelNode(const KxExportParams& params, const KxModelNode* pNode) override;
    bool ExportRenderOperationGroup(const KxExportParams& params, const KxRenderOperationGroup* pGroup) override;
    int GetFileType() const override { return m_nType; }

private:
    int m_nType;
};
