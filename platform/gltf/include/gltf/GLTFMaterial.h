// Materials, textures, images and samplers.
//
// A MaterialCommon holds the classic Phong-style values; it is written as a
// metallic-roughness material: base colour from the diffuse colour and
// texture, metallic 0, emissive from the emission colour, "BLEND" when
// transparent. Ambient, specular and shininess have no place in that model
// and are not written.
#pragma once

#include <gltf/GLTFBuffer.h>
#include <gltf/GLTFConstants.h>
#include <gltf/GLTFObject.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace GLTF {

class Sampler : public Object {
 public:
  Constants::WebGL magFilter = Constants::WebGL::LINEAR;
  Constants::WebGL minFilter = Constants::WebGL::NEAREST_MIPMAP_LINEAR;
  Constants::WebGL wrapS = Constants::WebGL::REPEAT;
  Constants::WebGL wrapT = Constants::WebGL::REPEAT;
};

// An image embedded in the asset's buffer: the bytes of a PNG or JPEG file.
class Image : public Object {
 public:
  // The MIME type is taken from the bytes' signature; bytes that are
  // neither PNG nor JPEG leave it empty and make the asset fail to write.
  explicit Image(std::vector<unsigned char> data);

  std::vector<unsigned char> data;
  std::string mimeType;
  // Set by Asset::packImages.
  BufferView* bufferView = nullptr;
};

class Texture : public Object {
 public:
  Image* source = nullptr;
  Sampler* sampler = nullptr;
};

class MaterialCommon : public Object {
 public:
  enum class Technique { BLINN = 0, PHONG = 1, LAMBERT = 2, CONSTANT = 3 };
  using Color = std::array<float, 4>;  // red, green, blue, alpha in [0, 1]

  struct Values {
    std::optional<Color> ambient;
    std::optional<Color> diffuse;
    Texture* diffuseTexture = nullptr;
    std::optional<Color> emission;
    std::optional<Color> specular;
    std::optional<float> shininess;
  };

  Technique technique = Technique::PHONG;
  bool transparent = false;
  bool doubleSided = false;
  Values values;
};

}  // namespace GLTF
