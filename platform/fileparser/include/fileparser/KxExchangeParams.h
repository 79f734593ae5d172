// Parameters handed to the model-file parsers: the file to read or write, the
// import mode, and the export type (S3MB, PNG, JPEG ...).
#pragma once

#include <base/NerqUnicodeString.h>

#include <memory>

class KxExchangeParams {
public:
    virtual ~KxExchangeParams() = default;

    void SetFilePathName(const NerqUnicodeString& path) { m_strFilePathName = path; }
    const NerqUnicodeString& GetFilePathName() const { return m_strFilePathName; }

private:
    NerqUnicodeString m_strFilePathName;
};

class KxModelImportParams : public KxExchangeParams {
public:
    // How a file is taken in; 5 for OSGB tiles, 0 for OBJ tiles. Informational:
    // every parser reads the whole model whatever the mode.
    void SetImportMode(int mode) { m_nImportMode = mode; }
    int GetImportMode() const { return m_nImportMode; }

    // The file type of the path's extension (KxFileParseToolkit::GetFileTypeByExtName).
    int GetFileType() const;

    // The folder of the tile set the file belongs to: the image files an OSGB
    // tile names are read from anywhere inside it. Empty: the file's own folder.
    void SetSetFolder(const NerqUnicodeString& folder) { m_strSetFolder = folder; }
    const NerqUnicodeString& GetSetFolder() const { return m_strSetFolder; }

private:
    int m_nImportMode = 0;
    NerqUnicodeString m_strSetFolder;
};

class KxExportParams : public KxExchangeParams {
public:
    // The type of file to write: a model type (511, 515) or an image type (122, 123).
    void SetFileType(int type) { m_nFileType = type; }
    int GetFileType() const { return m_nFileType; }

private:
    int m_nFileType = 0;
};

class KxExchangeParamsManager {
public:
    // Export parameters for a file type; never null.
    static std::unique_ptr<KxExportParams> MakeExportParams(int type);
};
