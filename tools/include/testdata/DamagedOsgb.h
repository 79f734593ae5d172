// Small .osgb tiles damaged the ways that hurt the scene-graph library's
// reader: a size field that claims more than the file holds, a null entry
// where a primitive set belongs, a count that makes a loop run on past the end,
// a scene that no walk of it can finish.
#pragma once

#include <testdata/OsgbTileSet.h>

#include <string>

namespace testdata {

enum class OsgbDamage {
    ArrayLongerThanFile,    // a vertex array's count claims a gigabyte of vertices
    NullPrimitiveSet,       // a geometry's primitive list holds a null entry
    PixelsOfGigabytes,      // raw pixels whose size field claims four gigabytes
    SidesPastPixels,        // raw pixels whose height claims more rows than they hold
    UnknownOrigin,          // raw pixels whose origin is neither bottom left nor top left
    NameLongerThanFile,     // a node's name claims two gigabytes
    UnknownDataVariance,    // a node's data variance is no value of its kind
    EndlessChildren,        // a group claims two billion children and ends after one
    NodeInsideItself,       // the root group is a child of itself
    NestedTooDeep,          // the quad lies 300 groups deep
    ProxyOfObjFile,         // a proxy node names an OBJ file beside the tile that holds "f 1"
    ProxyOfItself,          // a proxy node names the tile's own file
    OldArrayOfMillions,     // a file of version 80 whose vertex array declares 268 M vertices
    InflatesPastBound,      // a compressed file whose stream inflates to 100 MB of mostly zeros
    ReadThrows,             // a node of a class whose read throws std::bad_alloc (a class of the tests)
    OldIndicesOfMillions,   // a file of version 80 whose triangle indices declare 268 M entries
    UnknownClass,           // a node of a class no library of the program holds
    UnknownCompressor,      // the header names a compressor the program does not know
    FontFile,               // a text names a font file, which the library loads while it reads
    UnknownRootClass,       // the first object is of a class no library of the program holds
    UnknownRootClassCompressed, // the same inside a compressed stream
    ReadThrowsError,        // a node of a class whose read throws std::runtime_error (a class of the tests)
    OldUnknownBinding,      // a file of version 80 whose vertex array's binding is no binding
    NestedDeepCompressed,   // the quad lies 100,000 groups deep in a compressed stream
    ChainByUserData,        // 150,000 nodes beside the quad, each the user data of the next, in a compressed stream
    ChainByCallbacks,       // 150,000 nodes beside the quad, each update callback nesting the one before, the same
    InflatesJustUnder64MB,  // a compressed file whose stream inflates to 63 MB, twice the largest tile
    LinkToProxyOfObj,       // a good tile pages to an .osg file whose proxy names an OBJ file holding "f 1"
    LinkToObj,              // a good tile pages to an OBJ file holding "f 1"
    LinkAboveTheSet,        // a good tile pages to a tile outside the set, named by "../"
    LinkByAbsolutePath,     // the same, named by an absolute path
    LinkUnderDatabasePath,  // the same, below a folder its paged level stores
    LinkThroughSymlink,     // the same, through a symbolic link to a folder, in the tile's folder
    SymlinkOutOfTheSet,     // the tile is a symbolic link to a tile outside the set
    ImageJpegOf20000,       // the tile's texture is a JPEG file beside it whose header claims 20000 x 20000
    ImagePngOf20000,        // the same, a PNG file
    ImageCutShort,          // the same, a JPEG file of a few hundred bytes claiming 14000 x 14000, inside the side cap
    ImageFileIsPipe,        // the texture named beside the tile is a named pipe
};

// Every kind, for tests that run them all.
constexpr OsgbDamage kAllOsgbDamages[] = {OsgbDamage::ArrayLongerThanFile, OsgbDamage::NullPrimitiveSet,
                                          OsgbDamage::PixelsOfGigabytes, OsgbDamage::SidesPastPixels,
                                          OsgbDamage::UnknownOrigin, OsgbDamage::NameLongerThanFile,
                                          OsgbDamage::UnknownDataVariance,
                                          OsgbDamage::EndlessChildren, OsgbDamage::NodeInsideItself,
                                          OsgbDamage::NestedTooDeep, OsgbDamage::ProxyOfObjFile,
                                          OsgbDamage::ProxyOfItself, OsgbDamage::OldArrayOfMillions,
                                          OsgbDamage::InflatesPastBound, OsgbDamage::ReadThrows,
                                          OsgbDamage::OldIndicesOfMillions, OsgbDamage::UnknownClass,
                                          OsgbDamage::UnknownCompressor, OsgbDamage::FontFile,
                                          OsgbDamage::UnknownRootClass, OsgbDamage::UnknownRootClassCompressed,
                                          OsgbDamage::ReadThrowsError, OsgbDamage::OldUnknownBinding,
                                          OsgbDamage::NestedDeepCompressed, OsgbDamage::ChainByUserData,
                                          OsgbDamage::ChainByCallbacks, OsgbDamage::InflatesJustUnder64MB,
                                          OsgbDamage::LinkToProxyOfObj, OsgbDamage::LinkToObj,
                                          OsgbDamage::LinkAboveTheSet, OsgbDamage::LinkByAbsolutePath,
                                          OsgbDamage::LinkUnderDatabasePath, OsgbDamage::LinkThroughSymlink,
                                          OsgbDamage::SymlinkOutOfTheSet, OsgbDamage::ImageJpegOf20000,
                                          OsgbDamage::ImagePngOf20000, OsgbDamage::ImageCutShort,
                                          OsgbDamage::ImageFileIsPipe};
const char* OsgbDamageName(OsgbDamage damage);
// The reason the program's reader gives when it refuses such a tile; for a
// damage that lies where the tile leads, the reason a road gives.
const char* OsgbDamageReason(OsgbDamage damage);

// Where a damage lies: in the tile's own bytes (its reader refuses it), in
// where a good tile links (a road converts the tile and leaves the link out,
// unopened), in where the tile's file leads (a road refuses the tile
// unopened; a reader that knows no set reads it), or in the image file a good
// tile names beside it (a reader that takes images reads the tile and leaves
// the image out undecoded, by name; one that takes none never opens it).
enum class OsgbDamagePlace { TileBytes, Link, TilePlace, ImageFile };
OsgbDamagePlace OsgbDamagePlaceOf(OsgbDamage damage);

// Writes the damaged tile at `path` (a textured quad, as a tile of a real set
// holds, with the damage), and the files it names: for ProxyOfObjFile the OBJ
// file beside it; for the damages of an image file, that file beside it named
// after the tile (OsgbDamageImageFile); for the damages where a tile leads, what it leads to, the
// tiles outside the set in `outsideFolder` (by default the folder beside the
// tile's folder named after it with "_outside"). False with a message when it
// cannot.
bool WriteDamagedOsgb(const std::string& path, OsgbDamage damage, std::string& error,
                      const std::string& outsideFolder = std::string());

// The image file beside the tile at `path` that its damage of an image file
// names.
std::string OsgbDamageImageFile(const std::string& path, OsgbDamage damage);

// A small good set of two folders in `folder`, with a tile of every damage kind,
// "Damaged_<kind number>.osgb", added beside the first folder's root tile: one
// damaged tile of each kind among good ones, as a converter meets them. The
// root links to those whose damage lies where they lead; what lies outside the
// set goes into OsgbSetOutsideFolder(folder).
std::string OsgbSetOutsideFolder(const std::string& folder);
bool WriteOsgbSetWithDamagedTiles(const std::string& folder, OsgbTileSet& set, std::string& error);

} // namespace testdata
