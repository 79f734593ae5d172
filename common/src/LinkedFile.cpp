#include <common/LinkedFile.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The entry of folder named `name` but for letter case; empty when none.
fs::path EntryIgnoringCase(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> matches;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (SameIgnoringCase(entry->path().filename().string(), name))
            matches.push_back(entry->path().filename().string());
    if (matches.empty())
        return {};
    return folder / *std::min_element(matches.begin(), matches.end());
}

// The file `linked` names, as FindLinkedFile without the look beside the linking tile.
fs::path FindLinkedFileAsNamed(const fs::path& base, const fs::path& linked)
{
    // Whatever stands there, a named pipe say, is what the link names: the
    // reader refuses it by name rather than the link vanishing unnoticed.
    std::error_code error;
    if (fs::exists(linked, error))
        return linked;
    const fs::path below = linked.lexically_relative(base);
    if (below.empty() || *below.begin() == "..")
        return {};
    fs::path found = base;
    for (const fs::path& part : below) {
        const fs::path exact = found / part;
        found = fs::exists(exact, error) ? exact : EntryIgnoringCase(found, part.string());
        if (found.empty())
            return {};
    }
    return fs::is_regular_file(found, error) ? found : fs::path();
}

} // namespace

fs::path FindLinkedFile(const fs::path& base, const fs::path& linked, const fs::path& linkingFolder)
{
    const fs::path found = FindLinkedFileAsNamed(base, linked);
    if (!found.empty() || linkingFolder.empty() || !linked.has_filename() || linked.parent_path() == linkingFolder)
        return found;
    return FindLinkedFileAsNamed(base, (linkingFolder / linked.filename()).lexically_normal());
}

bool LinkLostBytesOfItsName(const std::string& link)
{
    return link.find("\xEF\xBF\xBD") != std::string::npos;
}
