// One small textured .osgb tile whose texture is stored the way the test asks:
// an embedded JPEG or PNG file, DXT1 blocks, raw pixels, or raw pixels in rows
// padded to four bytes.
#pragma once

#include <string>
#include <vector>

namespace testdata {

enum class EmbeddedTexture { Jpeg, Png, Dxt1, Pixels, PaddedRows };

struct TexturedOsgb
{
    std::string path;
    std::vector<unsigned char> imageFile;  // the embedded JPEG or PNG file; empty for the others
    int width = 0, height = 0;
    // Texture coordinates of the quad's four corners, (0,0) (1,0) (1,1) (0,1),
    // positions (0,0,0) (10,0,0) (10,10,0) (0,10,0).
};

// Writes folder/name.osgb; the picture is a gradient that differs from top to
// bottom and left to right, so a flip shows. False with a message on failure.
bool WriteTexturedOsgb(const std::string& folder, const std::string& name, EmbeddedTexture kind,
                       TexturedOsgb& result, std::string& error);

} // namespace testdata
