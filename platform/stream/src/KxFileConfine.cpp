// KxFile::ResolveInFolder: keeps paths named by input data inside the folder
// a converter was told to write into.
#include <stream/KxFile.h>

#include "PathText.h"

#include <filesystem>

using namespace pathtext;

namespace {

// Follows the links of the part of path that exists (as the system would
// when the path is opened) and folds the rest lexically. On an error the
// lexical form is all we have; the caller refuses it then.
bool Canonical(const std::string& path, std::vector<std::string>& components)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    components = Components(real.string());
    return true;
}

} // namespace

bool KxFile::ResolveInFolder(const NerqUnicodeString& folder, const NerqUnicodeString& path,
                             NerqUnicodeString& resolved)
{
    const std::string folderText = ToProgramForm(folder);
    const std::string pathText = ToProgramForm(path);
    const std::string base = Absolute(folderText, "", true);
    const std::string target = Absolute(folderText, pathText, HasFolderForm(pathText));
    resolved = FromUtf8(target);

    // The system stops reading a path at a NUL, so the part checked here
    // would not be the part written to.
    if (folderText.find('\0') != std::string::npos || pathText.find('\0') != std::string::npos)
        return false;

    // Check the lexical form first: ".." must not climb out even where the
    // folders named on the way do not exist yet.
    const std::vector<std::string> baseParts = Components(base);
    const std::vector<std::string> targetParts = Components(target);
    if (targetParts.size() < baseParts.size() ||
        !std::equal(baseParts.begin(), baseParts.end(), targetParts.begin()))
        return false;

    // The raw join is canonicalised, not the folded one: "link/.." means the
    // parent of the link's target to the system, not the folder itself.
    const std::string raw = IsAbsolute(pathText) ? pathText : base + pathText;
    std::vector<std::string> realBase, realTarget;
    if (!Canonical(base, realBase) || !Canonical(raw, realTarget))
        return false;
    return realTarget.size() >= realBase.size() &&
           std::equal(realBase.begin(), realBase.end(), realTarget.begin());
}
