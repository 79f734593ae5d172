// The photogrammetry set the drawing tests of paged tiles look at: two levels of 600 m tiles, each
// level in its own plain colour, whose finest files name finer files never written, and a close
// view of the first quadrant, at a place with no roof whose ground lies 4.4 m below the set.
#pragma once

#include <engine/CameraState.h>
#include <engine/EngineTypes.h>

#include <testdata/OsgbTileSet.h>

#include <algorithm>
#include <cmath>
#include <string>

inline testdata::OsgbTileSetOptions PhotogrammetrySetOptions(const std::string& folder, double longitude,
                                                             double latitude)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.depth = 1;
    options.tileSize = 600.0;
    options.trianglesPerFile = 512;
    options.largeTile = false;
    options.position[0] = longitude;
    options.position[1] = latitude;
    options.position[2] = 0.0;
    options.unwrittenFinerFiles = true;
    options.levelColours = true;
    return options;
}

// The finest file of the first quadrant, where the view looks; empty when there is none.
inline std::string FirstQuadrantFinestFile(const testdata::OsgbTileSet& set)
{
    const std::string suffix = "_L17_0.osgb";
    auto first = std::find_if(set.files.begin(), set.files.end(), [&](const std::string& file) {
        return file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
    return first == set.files.end() ? std::string() : *first;
}

// Looking at the place 36 m east and 160 m north of the set's position from range metres, tilted
// from looking straight down.
inline CameraState FirstQuadrantView(double longitude, double latitude, double range, double tilt)
{
    const double degree = 0.017453292519943295;
    const double east = 36.0, north = 160.0, ground = -4.4;
    CameraState camera;
    camera.longitude = longitude + east / (kGlobeRadius * std::cos(latitude * degree)) / degree;
    camera.latitude = latitude + north / kGlobeRadius / degree;
    camera.height = ground;
    camera.range = range;
    camera.tilt = tilt;
    return camera;
}
