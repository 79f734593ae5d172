#include "InputFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

struct InputFolder
{
    InputFolder()
    {
        // Memory-backed where the system has it: inputs are written thousands of times a second.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "velmor-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern + "/";
    }
    ~InputFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

} // namespace

std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    static InputFolder folder;
    const std::string path = folder.path + name;
    // A new file each time: rewriting a file in place makes some file systems flush it to disk on
    // close, which costs milliseconds per input.
    std::remove(path.c_str());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out)
        std::abort();
    return path;
}

} // namespace fuzz
