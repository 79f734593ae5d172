// A model cache of S3MB tiles for the drawing test: a generated OSGB tile set, each tile read
// through the model library and written again as S3MB, with a JSON cache profile.
#pragma once

#include <string>

// Writes the cache into folder and returns its profile's path in profilePath; false with a
// message when a step fails.
bool WriteS3mbCache(const std::string& folder, double lon, double lat, std::string& profilePath, std::string& error);
