// Whether the bytes of an image file are one a glTF viewer can draw: a PNG or
// a JPEG whose pixels decode, read through OpenSceneGraph's image plugins and
// not through the program's own image code.
#pragma once

#include <string>

namespace testdata {

// False with the reason when the bytes are neither a PNG nor a JPEG file, or
// do not decode to pixels.
bool DecodesAsImage(const std::string& bytes, std::string& error);

} // namespace testdata
