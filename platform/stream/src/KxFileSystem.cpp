// KxFile: the operations that look at or change the file system.
#include <stream/KxFile.h>

#include "PathText.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace pathtext;

namespace {

// Queries and changes the file system through POSIX calls and std::filesystem, passing every path
// through ToProgramForm so that backslashes act as separators. The stat-based queries follow
// symbolic links, so a link is judged by its target. MkDirEx and ListFiles first make their folder
// absolute with pathtext::Absolute. ListFiles then filters entries with MatchesFilter and by type,
// and returns them sorted. The std::filesystem calls use the error_code overloads, which report
// failure as false instead of throwing.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Wildcard match with '*' and '?', ASCII case folded; the usual greedy scan
// that backs up to the last '*' on a mismatch, linear in practice.
bool MatchesFilter(const std::u16string& name, const std::u16string& filter)
{
    std::size_t n = 0, f = 0;
    std::size_t starAt = std::u16string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (f < filter.size() && (filter[f] == u'?' || FoldAscii(filter[f]) == FoldAscii(name[n]))) {
            ++n;
            ++f;
        } else if (f < filter.size() && filter[f] == u'*') {
            starAt = f++;
            resumeAt = n;
        } else if (starAt != std::u16string::npos) {
            f = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a*" matches "a".
    while (f < filter.size() && filter[f] == u'*')
        ++f;
    return f == filter.size();
}

} // namespace

NerqUnicodeString KxFile::GetTemporaryPath()
{
    const char* tmp = std::getenv("TMPDIR");
    // A relative or nonexistent TMPDIR is ignored; Join in folder form folds the value and gives
    // it a trailing '/'.
    if (tmp != nullptr && IsAbsolute(tmp) && IsFolder(tmp))
        return FromUtf8(Join(Components(tmp), true));
    return u"/tmp/";
}

bool KxFile::IsExist(const NerqUnicodeString& path)
{
    struct stat info;
    return stat(ToProgramForm(path).c_str(), &info) == 0;
}

bool KxFile::IsRegularFile(const NerqUnicodeString& path)
{
    struct stat info;
    return stat(ToProgramForm(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool KxFile::IsNoRegularFile(const NerqUnicodeString& path)
{
    struct stat info;
    // A missing path gives false here as well as in IsRegularFile, so the two calls are not
    // negations of each other.
    return stat(ToProgramForm(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool KxFile::MkDirEx(const NerqUnicodeString& folder)
{
    const std::string text = ToProgramForm(folder);
    if (text.empty())
        return false;
    // A relative folder is made absolute against the current folder, then created one component at
    // a time from the root down.
    const std::vector<std::string> parts = Components(Absolute("", text, true));
    std::string current;
    for (const std::string& part : parts) {
        current += "/" + part;
        // Another thread may create the same folder between our look and our
        // mkdir; EEXIST is then as good as success, and the final check
        // below catches a file standing where a folder should be.
        if (mkdir(current.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // With no components, as for "/", the root itself is checked.
    return IsFolder(current.empty() ? "/" : current);
}

bool KxFile::Delete(const NerqUnicodeString& path)
{
    std::error_code error;
    // remove deletes a file or an empty folder, and returns false when nothing was there.
    return std::filesystem::remove(ToProgramForm(path), error);
}

bool KxFile::Copy(const NerqUnicodeString& from, const NerqUnicodeString& to, bool failIfExists)
{
    std::error_code error;
    const auto options = failIfExists ? std::filesystem::copy_options::none
                                      : std::filesystem::copy_options::overwrite_existing;
    // With copy_options::none an existing target makes copy_file fail and leaves the target
    // untouched.
    return std::filesystem::copy_file(ToProgramForm(from), ToProgramForm(to), options, error) && !error;
}

NerqArray<NerqUnicodeString> KxFile::ListFiles(const NerqUnicodeString& folder, const NerqUnicodeString& filter,
                                               int flags)
{
    const std::string base = Absolute("", ToProgramForm(folder), true);
    const std::u16string pattern = filter.IsEmpty() ? u"*" : filter.Utf16();
    std::vector<NerqUnicodeString> names;
    if (DIR* dir = opendir(base.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const NerqUnicodeString unicodeName = FromUtf8(name);
            if (!MatchesFilter(unicodeName.Utf16(), pattern))
                continue;
            // Any other flags value lists every entry. Entries are typed with stat on base + name,
            // which forms a full path because base ends in '/'.
            if (flags == ListFilesOnly || flags == ListFoldersOnly) {
                const bool isFolder = IsFolder(base + name);
                if (isFolder != (flags == ListFoldersOnly))
                    continue;
            }
            names.push_back(unicodeName);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    NerqArray<NerqUnicodeString> result;
    for (const NerqUnicodeString& name : names)
        result.Add(name);
    return result;
}
