// Lexical path work shared by the path helpers and the confinement check.
#include "PathText.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace pathtext {

// Implements the lexical path helpers: conversion to and from the '/'-separated UTF-8 form, and
// folding into absolute form. The folding works on text only, so links and missing folders play no
// part in it. Absolute feeds Components into Join, and the KxFile path, file-system and stream
// sources shown call these helpers.
std::string ToProgramForm(const NerqUnicodeString& path)
{
    std::string text = path.ToStd();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

NerqUnicodeString FromUtf8(const std::string& text)
{
    NerqUnicodeString result;
    result.FromStd(text);
    return result;
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

bool HasFolderForm(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return true;
    const std::string::size_type slash = path.rfind('/');
    const std::string last = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return last == "." || last == "..";
}

std::vector<std::string> Components(const std::string& absolutePath)
{
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    // The <= lets the text after the last '/' be read; begin then passes the end and the loop
    // stops. Empty parts from "//" or a leading '/' are skipped.
    while (begin <= absolutePath.size()) {
        std::string::size_type end = absolutePath.find('/', begin);
        if (end == std::string::npos)
            end = absolutePath.size();
        const std::string part = absolutePath.substr(begin, end - begin);
        if (part == "..") {
            // A ".." at the root is dropped, so "/../../a" folds to "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& components, bool folderForm)
{
    std::string result = "/";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            result += '/';
        result += components[i];
    }
    // The root is already "/", so no second slash is added when there are no components.
    if (folderForm && !components.empty())
        result += '/';
    return result;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    // If getcwd fails, relative paths are resolved against the root.
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return "/";
    return buffer;
}

std::string Absolute(const std::string& folder, const std::string& path, bool folderForm)
{
    std::string joined;
    if (IsAbsolute(path)) {
        joined = path;
    } else {
        joined = IsAbsolute(folder) ? folder : CurrentFolder() + "/" + folder;
        joined += "/" + path;
    }
    return Join(Components(joined), folderForm);
}

} // namespace pathtext
