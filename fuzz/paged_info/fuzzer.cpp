// The saved level-of-detail tree of a tile folder (info.xml).
#include <cache/KxFilePagedInfo.h>
#include <toolkit/KxMarkup.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KxMarkup markup;
    if (!markup.LoadBytes(data, size))
        return 0;
    KxFilePagedInfo info;
    info.OpenXML(markup);
    return 0;
}
