// Records which files any thread of this process opens, as the system reports it (inotify): a
// read through any reader and by any path, a symbolic link's too, counts.
#pragma once

#include <map>
#include <string>
#include <vector>

class OpenedFiles
{
public:
    OpenedFiles();
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // Watches a file, or every file in a folder; false when it cannot.
    bool Watch(const std::string& path);
    // The watched files opened since the last call (or since they were watched), each once.
    std::vector<std::string> Opened();

private:
    int mNotify;
    std::map<int, std::string> mWatched;
};
