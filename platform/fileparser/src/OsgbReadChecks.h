// Damaged .osgb files against the binary scene-graph reader, which trusts the
// sizes a file declares: while a thread reads a tile under KxScopedOsgbChecks,
// every element count, string and image size is checked against the bytes the
// file still holds before the library reserves or loops over it, a geometry's
// primitive list must hold primitive sets only, and a read that keeps going
// after its stream has failed is abandoned. docs/osgb-reading.md says what is
// checked and what is left to the library.
#pragma once

#include <osg/Node>
#include <osgDB/InputStream>

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

// Puts the checking stand-ins in place of every property of every class the
// scene-graph library can read, and the bounded compressors and the guard of
// external files (OsgbCompressors.h, OsgbExternalFiles.h) in place of the
// library's. Call once, before any thread reads, after the image pass-through
// is installed.
void InstallOsgbChecks();

// While one lives, reads on this thread are checked; `file` holds `size` bytes
// and lies in `folder`, inside the tile set's folder `setFolder` (empty: the
// file's own folder is the set's).
class KxScopedOsgbChecks {
public:
    KxScopedOsgbChecks(std::istream& file, std::streamoff size, const std::string& folder,
                       const std::string& setFolder = std::string());
    ~KxScopedOsgbChecks();
    // The first fault the checks found; empty when none.
    const std::string& Reason() const;
    // The images the read left out, a line each: "<image> is left out: <why>".
    const std::vector<std::string>& ImagesLeftOut() const;
    KxScopedOsgbChecks(const KxScopedOsgbChecks&) = delete;
    KxScopedOsgbChecks& operator=(const KxScopedOsgbChecks&) = delete;
};

// Thrown through the library when a read goes on long after its stream failed:
// the only way out of the library's own loops over a damaged count.
class KxOsgbReadAbandoned : public std::runtime_error {
public:
    KxOsgbReadAbandoned() : std::runtime_error("the file is damaged: its records run past its end") {}
};

// The input stream's tables of the objects and old inline arrays read so far
// and its input, which
// osgDB offers serializers no accessor for; a class of ours may name these
// protected members.
struct KxOsgStreamMembers : osgDB::InputStream {
    static IdentifierMap& Identifiers(osgDB::InputStream& is) { return is.*(&KxOsgStreamMembers::_identifierMap); }
    static ArrayMap& Arrays(osgDB::InputStream& is) { return is.*(&KxOsgStreamMembers::_arrayMap); }
    static osgDB::InputIterator* Input(osgDB::InputStream& is) { return (is.*(&KxOsgStreamMembers::_in)).get(); }
};

// Null, or why the scene read from a file cannot be walked: a node that is its
// own ancestor (the file names an object being read as its own child), or
// nesting deeper than any tile's, which would exhaust the stack of whoever
// walks it.
const char* KxOsgbSceneShapeFault(osg::Node& scene);

// Fails the read with `reason`, and its stream with it, so that nothing more
// of the file is parsed; the first reason of a read is the one it reports.
void KxOsgbRefuse(osgDB::InputStream& is, const std::string& reason);

// True when `count` things of at least `bytesEach` bytes fit in what the file
// still holds; otherwise the read fails with `what` as its reason. Always true
// on threads that check nothing.
bool KxOsgbFits(osgDB::InputStream& is, std::uint64_t count, std::uint64_t bytesEach, const char* what);

// Fails the read on this thread with `reason`, for checks that see no stream
// of it (the file reads and the inflating the library asks for on its way);
// the first reason of a read is the one it reports. Nothing on threads that
// check nothing.
void KxOsgbNoteFault(const std::string& reason);

// The folder of the file being read on this thread; null when it checks nothing.
const std::string* KxOsgbCheckedFolder();
// The folder of the tile set that file belongs to; null when it checks nothing.
const std::string* KxOsgbCheckedSetFolder();

// Keeps, for the read on this thread, that an image the file holds or names is
// left out and why; the read goes on. Nothing on threads that check nothing.
void KxOsgbNoteImageLeftOut(const std::string& image, const std::string& why);

// True for "NULL" and the classes of the serializer libraries loaded when the
// checks were installed; for any other class name a file gives, the library
// would look for a library named after it.
bool KxOsgbKnowsClass(const std::string& name);

// The reason a read that names a class of no loaded library fails with.
extern const char* const kOsgbUnknownClass;
