// A record, kept by the system, of every file opened in one folder while the
// record is held, by whatever code opens it (the program's readers, the
// scene-graph library's plugins, a symbolic link followed on the way): tests
// show with it that a road never opens what lies outside a tile set.
#pragma once

#include <string>
#include <vector>

namespace testdata {

class OpenedFiles
{
public:
    // Starts recording the opens in `folder` (not below it).
    explicit OpenedFiles(const std::string& folder);
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // False when the system could not record (the names are then none).
    bool Recording() const { return mWatch >= 0; }
    // The names of the files opened so far, in order, the folder itself as "."
    // when it was listed.
    std::vector<std::string> Names();

private:
    int mNotify = -1;
    int mWatch = -1;
    std::vector<std::string> mNames;
};

} // namespace testdata
