// Follows every link of a converted output the way a viewer would, from its
// cache profile (.scp, JSON or XML) or its tileset.json, and reports what a
// user would miss: links to files that were not written, tile files that
// nothing reaches, names that leave the output folder or are absolute, files
// that cannot be read, and an output that holds no tile at all. A tileset must
// be sound 3D Tiles (an asset, a bounding volume and a geometric error that
// are not negative on every tile, no cycle of nested tilesets), an S3M/S3MB
// tile links to no tile on the way from the profile to it, and an image
// kept beside a model must decode. It reads S3M/S3MB files through the
// independent container reader and b3dm, pnts and glb files through the
// independent content reader, never the program's own.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace testdata {

struct LinkReport
{
    std::vector<std::string> unresolved; // "linking file -> link": no such file was written
    std::vector<std::string> unreached;  // tile files of the output that no link reaches
    std::vector<std::string> outside;    // "linking file -> link": names a place outside the output folder
    std::vector<std::string> absolute;   // "linking file -> link": an absolute path, even one inside the output
    std::vector<std::string> broken;     // reached files that cannot be read as what they claim to be, and
                                         // "start: reaches no tile" for an output that holds nothing
    std::set<std::string> reached;       // every file reached, relative to the output folder, '/'-separated

    bool Clean() const
    {
        return unresolved.empty() && unreached.empty() && outside.empty() && absolute.empty() && broken.empty();
    }
    // Every finding, one per line, for a test's failure message.
    std::string Describe() const;
    // Number of reached files with this extension (with its dot, compared without case).
    std::size_t ReachedWithExtension(const std::string& extension) const;
};

// Follows every link from start (a path inside outputFolder, or relative to
// it): profile tiles, nested tilesets, tile contents, S3M/S3MB paged links.
// Tile files are the files with the extensions .s3m, .s3mb, .b3dm, .pnts,
// .i3dm, .cmpt, .glb and, below a tileset, .json.
LinkReport CheckLinks(const std::string& outputFolder, const std::string& start);

// The other half of the check: the tile files (`tileExtension`, such as
// ".osgb") a user finds below `sourceFolder` that are neither reached in the
// output, at the same relative place with `outputExtension`, nor named by a
// line of `failures` (by their absolute path or their path relative to
// `sourceFolder`; bytes of a name that are no UTF-8 text read as U+FFFD each,
// as a converter's messages show them). Relative paths, sorted.
std::vector<std::string> SilentlyMissingTiles(const std::string& sourceFolder, const std::string& tileExtension,
                                              const std::string& outputExtension, const LinkReport& report,
                                              const std::vector<std::string>& failures);

} // namespace testdata
