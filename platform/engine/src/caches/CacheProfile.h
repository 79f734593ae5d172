// Reads a model cache profile (".scp"): JSON first, and XML when the file is not JSON.
// Only what placing and paging the cache needs is kept: the position and the root tiles.
#pragma once

#include <osg/BoundingBox>

#include <string>
#include <vector>

struct ProfileTile
{
    std::string file;          // as written in the profile, '/' separated
    bool hasBox = false;
    osg::BoundingBoxd box;     // in the cache's local east-north-up frame
};

struct CacheProfile
{
    bool isXml = false;
    double x = 0.0, y = 0.0, z = 0.0;   // insert position
    std::string coordinateSystem;        // XML: the qrl:CoordinateReferenceSystem element, as text
    std::vector<ProfileTile> tiles;
};

// The bytes of a cache profile file; false with a reason when it cannot be read.
bool ReadProfileBytes(const std::string& path, std::string& bytes, std::string& error);
// False with a reason when the bytes are neither a JSON nor an XML profile.
bool ParseCacheProfile(const std::string& bytes, CacheProfile& profile, std::string& error);
