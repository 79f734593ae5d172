// KxFile: the pure text operations on paths (no file system access).
#include <stream/KxFile.h>

#include "PathText.h"

using namespace pathtext;

namespace {

// Splits and rebuilds path text without touching the disk. Each method first turns its input into
// '/'-separated UTF-8 with ToProgramForm. It then cuts that text at the name start, just after the
// last '/', and at the extension start found by ExtStart, and converts the piece back with
// FromUtf8. GetDir keeps its trailing '/', so GetDir plus GetName gives back the converted input.
// GetAbsolutePath and GetRelativePath leave the folding of "." and ".." to pathtext::Absolute and
// Components.
std::string::size_type NameStart(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the extension's dot, or npos. "." and ".." and a name whose only
// dot is its first character have no extension.
std::string::size_type ExtStart(const std::string& path)
{
    const std::string::size_type nameStart = NameStart(path);
    const std::string name = path.substr(nameStart);
    if (name == "." || name == "..")
        return std::string::npos;
    // rfind takes the last dot, so "b.c.d" has the extension ".d"; a trailing dot, as in "name.",
    // gives the extension ".".
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string::npos;
    return nameStart + dot;
}

} // namespace

NerqUnicodeString KxFile::GetDir(const NerqUnicodeString& path)
{
    const std::string text = ToProgramForm(path);
    return FromUtf8(text.substr(0, NameStart(text)));
}

NerqUnicodeString KxFile::GetName(const NerqUnicodeString& path)
{
    const std::string text = ToProgramForm(path);
    return FromUtf8(text.substr(NameStart(text)));
}

NerqUnicodeString KxFile::GetTitle(const NerqUnicodeString& path)
{
    const std::string text = ToProgramForm(path);
    const std::string::size_type nameStart = NameStart(text);
    const std::string::size_type extStart = ExtStart(text);
    // Without an extension the title runs to the end of the text, so ".hidden" stays whole.
    const std::string::size_type end = extStart == std::string::npos ? text.size() : extStart;
    return FromUtf8(text.substr(nameStart, end - nameStart));
}

NerqUnicodeString KxFile::GetExt(const NerqUnicodeString& path)
{
    const std::string text = ToProgramForm(path);
    const std::string::size_type extStart = ExtStart(text);
    return FromUtf8(extStart == std::string::npos ? std::string() : text.substr(extStart));
}

NerqUnicodeString KxFile::ChangeExt(const NerqUnicodeString& path, const NerqUnicodeString& ext)
{
    std::string text = ToProgramForm(path);
    // A path ending in '/' names a folder and has no file name to extend, so it comes back
    // unchanged apart from backslashes.
    if (NameStart(text) == text.size())
        return FromUtf8(text);
    const std::string::size_type extStart = ExtStart(text);
    if (extStart != std::string::npos)
        text.erase(extStart);
    std::string newExt = ext.ToStd();
    // Only one leading dot is dropped, so ".b3dm" and "b3dm" both give "Tile_1.b3dm"; an empty ext
    // just strips the old extension.
    if (!newExt.empty() && newExt[0] == '.')
        newExt.erase(0, 1);
    if (!newExt.empty())
        text += "." + newExt;
    return FromUtf8(text);
}

void KxFile::SplitPath(const NerqUnicodeString& path, NerqUnicodeString* dir, NerqUnicodeString* title,
                       NerqUnicodeString* ext)
{
    if (dir)
        *dir = GetDir(path);
    if (title)
        *title = GetTitle(path);
    if (ext)
        *ext = GetExt(path);
}

NerqUnicodeString KxFile::GetAbsolutePath(const NerqUnicodeString& folder, const NerqUnicodeString& path)
{
    const std::string text = ToProgramForm(path);
    // The folder form of path alone decides the trailing '/': "Data/Tile_1/" keeps it and
    // "./tileset.json" gets none.
    return FromUtf8(Absolute(ToProgramForm(folder), text, HasFolderForm(text)));
}

NerqUnicodeString KxFile::GetRelativePath(const NerqUnicodeString& folder, const NerqUnicodeString& path)
{
    // Both sides are folded in folder form, and each component appended below ends in '/', file
    // names included. From /in/x to /in/y/z the common prefix is "in", which gives "../" and then
    // "y/z/".
    const std::vector<std::string> from = Components(Absolute(ToProgramForm(folder), "", true));
    const std::vector<std::string> to = Components(Absolute("", ToProgramForm(path), true));
    std::size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    std::string result;
    for (std::size_t i = common; i < from.size(); ++i)
        result += "../";
    for (std::size_t i = common; i < to.size(); ++i)
        result += to[i] + "/";
    return FromUtf8(result);
}
