// Small .osgb tiles damaged the ways that hurt the scene-graph library's
// reader: a size field that claims more than the file holds, a null entry
// where a primitive set belongs, a count that makes a loop run on past the end.
#pragma once

#include <string>

namespace testdata {

enum class OsgbDamage {
    ArrayLongerThanFile,    // a vertex array's count claims a gigabyte of vertices
    NullPrimitiveSet,       // a geometry's primitive list holds a null entry
    PixelsOfGigabytes,      // raw pixels whose size field claims four gigabytes
    SidesPastPixels,        // raw pixels whose height claims more rows than they hold
    NameLongerThanFile,     // a node's name claims two gigabytes
    EndlessChildren,        // a group claims two billion children and ends after one
};

// Every kind, for tests that run them all.
constexpr OsgbDamage kAllOsgbDamages[] = {OsgbDamage::ArrayLongerThanFile, OsgbDamage::NullPrimitiveSet,
                                          OsgbDamage::PixelsOfGigabytes, OsgbDamage::SidesPastPixels,
                                          OsgbDamage::NameLongerThanFile,
                                          OsgbDamage::EndlessChildren};
const char* OsgbDamageName(OsgbDamage damage);
// The reason the program's reader gives when it refuses such a tile.
const char* OsgbDamageReason(OsgbDamage damage);

// Writes the damaged tile at `path` (a textured quad, as a tile of a real set
// holds, with the damage); false with a message when it cannot.
bool WriteDamagedOsgb(const std::string& path, OsgbDamage damage, std::string& error);

} // namespace testdata
