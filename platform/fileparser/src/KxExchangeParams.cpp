/*
 * Import parameters take their file type from the path's extension; export parameters are created
 * already carrying the requested type.
 */
#include <fileparser/KxExchangeParams.h>

#include <fileparser/KxFileParseToolkit.h>

int KxModelImportParams::GetFileType() const
{
    return KxFileParseToolkit::GetFileTypeByExtName(GetFilePathName());
}

std::unique_ptr<KxExportParams> KxExchangeParamsManager::MakeExportParams(int type)
{
    auto params = std::make_unique<KxExportParams>();
    params->SetFileType(type);
    return params;
}
