// Lists the files of a folder that match wildcard name filters.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqUnicodeString.h>

// Appends to output (never clearing it) the names of the entries of folder
// that are no folders and match any of the filters (Qt wildcards such as
// "*.osgb", case-insensitive; no filters match every file), sorted by name in
// code-unit order. Named pipes, devices, sockets and broken links are
// listed with the plain files, for the readers to refuse by name. Hidden files and folders are left out. With fullPaths each entry is
// the folder text followed directly by the name, so folder should end with
// '/'. A missing or unreadable folder adds nothing.
void ListDirectoryFiles(NerqArray<NerqUnicodeString>& output, NerqUnicodeString folder,
                        NerqArray<NerqUnicodeString> filters, bool fullPaths);
