// The S3M/S3MB container reader over any bytes; whatever it accepts, the writer must be able to
// write again (the two agree on what a valid file is).
#include "ModelContainer.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    std::unique_ptr<KxModelNode> node = ReadModelContainer(data, size, error);
    if (!node)
        return 0;
    std::vector<unsigned char> file;
    if (!WriteModelContainer(*node, file, error)) {
        std::fprintf(stderr, "the reader accepted a container the writer refuses: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
