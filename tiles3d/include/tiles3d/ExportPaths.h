// Output paths of the export: every name that comes from a profile or a tile
// tree is resolved against the output folder, and one that would leave it is
// refused with a log record.
#pragma once

#include <base/NerqUnicodeString.h>

#include <string>

// Resolves `relative` against `folder`; false (and a log record) when the
// result lies outside `folder`.
bool ResolveOutputPath(const NerqUnicodeString& folder, const NerqUnicodeString& relative,
                       NerqUnicodeString& resolved);

// Adds one record of the export to the program's log.
void RecordExportLog(const std::string& message, const char* source, int line);
