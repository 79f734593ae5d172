// .osgb files as older producers write them: a file read by the scene-graph
// library and written again by its own writer at an older file version
// (the writer's "TargetFileVersion"), textures kept as embedded image files.
#pragma once

#include <testdata/OsgbTileSet.h>

#include <string>

namespace testdata {

// The file version the installed scene-graph library writes by default.
int CurrentOsgbFileVersion();

// The versions real producers write (80 and 91), the last of the older forms
// around the library's changes (100, 111), the first with arrays and primitive
// sets as objects (112) and the current one.
const int* OsgbFileVersionsBegin();
const int* OsgbFileVersionsEnd();

// Writes the scene of the .osgb file `from` to `to` (the same path is fine)
// at file `version`. Every texture image is embedded as an image file, JPEG
// as the library encodes it: the files written at two versions from the same
// source hold the same images.
bool RewriteOsgbAtVersion(const std::string& from, const std::string& to, int version, std::string& error);

// Every file of the set rewritten in place at `version`.
bool RewriteOsgbTileSetAtVersion(const OsgbTileSet& set, int version, std::string& error);

} // namespace testdata
