// A record, kept by the system (inotify), of the files opened in the folders
// or files watched, by any thread and any code (the program's readers, the
// scene-graph library's plugins, a symbolic link followed on the way): tests
// show with it that a road never opens what lies outside a tile set.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testdata {

class OpenedFiles
{
public:
    OpenedFiles();
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // Watches a file, or every file in a folder (not below it); false when it cannot.
    bool Watch(const std::string& path);
    // The watched files opened since the last call (or since they were
    // watched), each once, as the watched path and the name; a folder opened
    // to be listed is no file read.
    std::vector<std::string> Opened();

private:
    int mNotify;
    std::map<int, std::string> mWatched;
};

} // namespace testdata
