// Lets OpenSceneGraph read S3MB and S3M tiles (from files, or from streams such as HTTP downloads)
// through the model library, so that paged levels of detail page them like OSGB tiles.
#pragma once

#include <osgDB/ReaderWriter>

// The reader of S3MB and S3M tiles.
osgDB::ReaderWriter& S3mbTileReader();

// Registers the readers once; safe to call from any thread, any number of times.
void RegisterModelReaders();
