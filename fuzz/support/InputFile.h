// For harnesses whose reader takes a path: the input is written to one file in a folder of this
// process's own under the system's temporary folder, removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The path of a file named name that now holds the bytes.
std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size);

} // namespace fuzz
