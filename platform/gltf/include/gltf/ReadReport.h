// What a reader of outside bytes found: errors (the content was refused or
// left out), losses (the content was read without a part a user must hear
// of, such as an image that does not decode) and warnings (something was
// guessed or skipped). Callers merge the reports of the pieces they read
// into their own.
#pragma once

#include <string>
#include <vector>

namespace GLTF {

struct ReadReport {
  std::vector<std::string> errors;
  std::vector<std::string> losses;
  std::vector<std::string> warnings;

  bool ok() const { return errors.empty(); }
  void error(std::string text) { errors.push_back(std::move(text)); }
  void loss(std::string text) { losses.push_back(std::move(text)); }
  void warning(std::string text) { warnings.push_back(std::move(text)); }
  // Appends the other report's entries, each prefixed with `context` (for
  // instance a file name and ": ").
  void merge(const ReadReport& other, const std::string& context = std::string());
};

}  // namespace GLTF
