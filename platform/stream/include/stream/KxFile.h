// Path and file helpers. Paths use '/' inside the program; a '\\' in a path
// that comes in is read as a separator too, and every path handed back uses
// '/'. A folder path ends with '/'.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqUnicodeString.h>

class KxFile {
public:
    // Which entries ListFiles returns.
    enum ListFlags {
        ListAll = 0,        // files and folders
        ListFilesOnly = 1,  // everything that is not a folder
        ListFoldersOnly = 2,
    };

    // The folder part, up to and with the last separator: "a/b/c.osgb" gives
    // "a/b/", a folder path gives itself, a bare name gives "".
    static NerqUnicodeString GetDir(const NerqUnicodeString& path);
    // The part after the last separator: "a/b/c.osgb" gives "c.osgb".
    static NerqUnicodeString GetName(const NerqUnicodeString& path);
    // The name without its extension: "a/b/c.d.osgb" gives "c.d".
    static NerqUnicodeString GetTitle(const NerqUnicodeString& path);
    // The extension with its dot ("a/b.OSGB" gives ".OSGB"), or "" when the
    // name has none. A name that starts with its only dot (".hidden") has none.
    static NerqUnicodeString GetExt(const NerqUnicodeString& path);
    // The path with its extension replaced, or added when it has none. The
    // new extension may be given with or without its dot ("b3dm", ".b3dm");
    // an empty one removes the extension. A folder path comes back unchanged.
    static NerqUnicodeString ChangeExt(const NerqUnicodeString& path, const NerqUnicodeString& ext);
    // GetDir, GetTitle and GetExt in one call; any output may be null.
    static void SplitPath(const NerqUnicodeString& path, NerqUnicodeString* dir, NerqUnicodeString* title,
                          NerqUnicodeString* ext);

    // path made absolute against folder (a relative folder against the
    // current directory; an absolute path stands for itself), with ".",
    // ".." and repeated separators folded away. The result keeps folder
    // form when path has it or names a folder: ("/out", "./") gives "/out/",
    // ("/out", "") gives "/out/", ("/out/", "a/b.json") gives "/out/a/b.json".
    static NerqUnicodeString GetAbsolutePath(const NerqUnicodeString& folder, const NerqUnicodeString& path);
    // path relative to folder, both made absolute (against the current
    // folder) first, in folder form with a trailing '/' so that a name can be
    // appended directly:
    // ("/in", "/in/Data/Tile_1/") gives "Data/Tile_1/", ("/in", "/in/a/b.b3dm")
    // gives "a/b.b3dm/", ("/in/x", "/in/y") gives "../y/"; the folder
    // itself gives "".
    static NerqUnicodeString GetRelativePath(const NerqUnicodeString& folder, const NerqUnicodeString& path);
    // The system's temporary folder ($TMPDIR when it names one, else /tmp),
    // in folder form.
    static NerqUnicodeString GetTemporaryPath();

    // Whether a file or folder exists at path.
    static bool IsExist(const NerqUnicodeString& path);
    // Whether path, after symbolic links, is a regular file. Readers ask this
    // before they open a file named by input data: opening a named pipe blocks
    // until a writer comes, and a device or a folder is no file to read.
    static bool IsRegularFile(const NerqUnicodeString& path);
    // Whether something stands at path, after symbolic links, that is no
    // regular file (a pipe, a device, a folder): a reader names it so rather
    // than as missing.
    static bool IsNoRegularFile(const NerqUnicodeString& path);
    // Creates the folder and every missing parent. A folder that exists
    // already, or that another thread creates at the same time, is success.
    static bool MkDirEx(const NerqUnicodeString& folder);
    // Removes a file or an empty folder; false when nothing was removed.
    static bool Delete(const NerqUnicodeString& path);
    // Copies the file from to the file to. With failIfExists an existing
    // target is left alone and the call fails; without, it is overwritten.
    static bool Copy(const NerqUnicodeString& from, const NerqUnicodeString& to, bool failIfExists);
    // The names (not paths) of the entries of folder that match the filter,
    // sorted by code unit, never "." or "..". The filter is a wildcard
    // pattern ('*' any run, '?' one character) matched without regard to
    // ASCII case, so "*.osgb" also finds "Tile.OSGB"; flags is a ListFlags
    // value. A missing folder lists nothing.
    static NerqArray<NerqUnicodeString> ListFiles(const NerqUnicodeString& folder,
                                                  const NerqUnicodeString& filter = u"*", int flags = ListAll);

    // Resolves path, which comes from input data (a profile's file name, a
    // tileset's content uri), against folder and tells whether the result
    // stays inside folder (the folder itself counts as inside). Backslashes
    // are separators, "." and ".." and repeated separators are folded, an
    // absolute path stands for itself, and links in the part that exists
    // already are followed, both in folder and in the result. resolved gets
    // the absolute result in any case; a path holding a NUL character is
    // never inside. Writers call this before they create anything named by
    // their input.
    static bool ResolveInFolder(const NerqUnicodeString& folder, const NerqUnicodeString& path,
                                NerqUnicodeString& resolved);
};
