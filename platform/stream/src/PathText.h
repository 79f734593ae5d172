// Path text in the program's form: UTF-8 bytes with '/' as the only
// separator. Separators and dots are ASCII, so splitting UTF-8 text on them
// never cuts a character.
#pragma once

#include <base/NerqUnicodeString.h>

#include <string>
#include <vector>

namespace pathtext {

// UTF-8 bytes of path with every '\\' turned into '/'.
std::string ToProgramForm(const NerqUnicodeString& path);
NerqUnicodeString FromUtf8(const std::string& text);

bool IsAbsolute(const std::string& path);
// Whether path, as written, names a folder: empty, ending in '/', or ending
// in a "." or ".." component.
bool HasFolderForm(const std::string& path);
// The non-empty components of path, with "." dropped and ".." applied
// (never above the root).
std::vector<std::string> Components(const std::string& absolutePath);
// "/" followed by the components, with a trailing '/' for folder form.
std::string Join(const std::vector<std::string>& components, bool folderForm);

std::string CurrentFolder();
// path made absolute (a relative one against folder, itself made absolute
// against the current folder) and folded; keeps or gives folder form.
std::string Absolute(const std::string& folder, const std::string& path, bool folderForm);

} // namespace pathtext
