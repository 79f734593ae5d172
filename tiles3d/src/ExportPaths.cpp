// Output-path confinement and log records of the export.
#include <tiles3d/ExportPaths.h>

#include <stream/KxFile.h>
#include <toolkit/KxLogFile.h>

namespace {

// Level of the export's records: each one is a file or a name the export had
// to leave out.
constexpr int kErrorLevel = 1;

} // namespace

bool ResolveOutputPath(const NerqUnicodeString& folder, const NerqUnicodeString& relative,
                       NerqUnicodeString& resolved)
{
    if (KxFile::ResolveInFolder(folder, relative, resolved))
        return true;
    RecordExportLog("refused output path outside the output folder: " + relative.ToStd(), __FILE__, __LINE__);
    return false;
}

void RecordExportLog(const std::string& message, const char* source, int line)
{
    KxLogFile::GetInstance().RecordLog(kErrorLevel, 0, NerqUnicodeString(message.c_str()), NerqUnicodeString(source),
                                       line);
}
