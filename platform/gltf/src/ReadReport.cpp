// Merging reader reports.
#include <gltf/ReadReport.h>

namespace GLTF {

// Appends the other report's errors, losses and warnings in order, each prefixed with context
// exactly as given, with no separator added.
void ReadReport::merge(const ReadReport& other, const std::string& context) {
  for (const std::string& text : other.errors) errors.push_back(context + text);
  for (const std::string& text : other.losses) losses.push_back(context + text);
  for (const std::string& text : other.warnings) warnings.push_back(context + text);
}

}  // namespace GLTF
