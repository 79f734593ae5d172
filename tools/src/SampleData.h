// Deterministic pieces shared by the test-data writers: terrain heights, texture
// patterns and folder creation.
#pragma once

#include <osg/Image>
#include <osg/ref_ptr>

#include <string>

namespace testdata {

// Height of the synthetic terrain at a point of the tile set's local frame.
double TerrainHeight(double x, double y);

// A size x size texture whose pixels depend on the seed; 3 or 4 channels.
osg::ref_ptr<osg::Image> MakePatternImage(int size, int channels, int seed);

// A size x size RGB texture of one colour (0xRRGGBB).
osg::ref_ptr<osg::Image> MakePlainImage(int size, unsigned rgb);

// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolder(const std::string& path);

// "folder/name" with exactly one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace testdata
