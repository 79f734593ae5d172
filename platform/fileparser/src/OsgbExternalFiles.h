// What a tile may make the scene-graph library read besides itself. Records
// of a tile can name other files that the library loads while it reads the
// tile: a proxy node's files, an image kept in a file of its own, a font, a
// texture of an effect. While a thread reads a tile under KxScopedOsgbChecks,
// an image file is read only from inside the tile set's folder, only when it
// is a regular file (a pipe would block the read), and taken as an image the
// tile holds is, sized from its header before anything decodes it
// (KxKeepImageFile); another is left out, and noted for the read. A read that
// takes no images opens none. Any other file fails the tile's read: such a
// file could be any file, of any kind, even the tile itself.
#pragma once

#include <osgDB/Callbacks>

#include <string>

// The reason a tile that names another file to read fails with.
extern const char* const kOsgbNamesAnotherFile;

// True for the extensions (any case) of the image files a tile may hold or
// name, each read by its image plugin alone: no node plugin is chosen by an
// extension a file gives.
bool OsgbIsImageFileExtension(const std::string& extension);

// Puts the guard in front of the library's file reads. Call once, before any
// thread reads; reads on threads that check nothing go on as before.
void InstallOsgbExternalFileGuard();

// The guard, for the options of a checked read, which the library asks
// before its registry.
osgDB::ReadFileCallback* OsgbExternalFileGuard();
